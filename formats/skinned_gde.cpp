/*
 * Turns a skinned GDE asset into bones and weighted triangle meshes. decode_skinned_gde checks the
 * tables, reads the bones and materials, then walks a display list of 32-bit words. Some words set
 * the material, part or bone palette kept in Decoder; others pass a range of VIF data to
 * Decoder::packet, which notes where each vertex attribute lies and calls emit to build a mesh
 * with the state set so far. State words must therefore come before the packets they apply to. The
 * result moves into out only at the end word, so a failed decode leaves it empty.
 */
#include "formats/skinned_gde.h"

#include <cmath>
#include <utility>

#include "formats/decode_error.h"
#include "formats/fixed_string.h"

namespace pel {
namespace {

constexpr std::uint32_t kSkeletonMagic = 0x44444444u;
constexpr std::uint64_t kBindRow = 80;
constexpr std::uint64_t kRestRow = 48;
constexpr std::uint64_t kPacketRow = 16;
constexpr std::uint32_t kMaxPackets = 100000;
// The display list carries no length, so this cap ends the walk when no end word turns up.
constexpr std::uint32_t kMaxDisplayWords = 100000;
constexpr const char* kTooLarge = "Skinned model too large";

// Attribute targets of a strip, by VU address.
enum Attribute { kWeights, kNormals, kUvs, kPositions, kAttributeCount };

struct Loaded {
    bool present = false;
    std::uint64_t at = 0;      // data position in the asset
    std::uint32_t count = 0;   // elements it was unpacked with
};

// One strip being gathered inside a packet. clear_attributes leaves the count and primitive alone,
// so a following strip may go without a new tag if it has the same vertex count.
struct SkinnedStrip {
    std::uint32_t vertex_count = 0;
    std::uint32_t primitive = 0;
    Loaded attributes[kAttributeCount];

    void clear_attributes() {
        for (Loaded& a : attributes) a = Loaded{};
    }
};

// Material, part, palette and the running totals last across packets, while the strip is local to
// one packet. The starting values are usable because the tables must hold at least one material
// and one bone.
struct Decoder {
    ByteSpan in;
    std::uint32_t bone_count = 0;
    std::vector<GdeMesh> materials;
    std::vector<SkinMesh> meshes;
    std::uint32_t material = 0;
    std::uint8_t part = 0;
    std::uint8_t palette[6] = {0, 0, 0, 0, 0, 0};
    std::uint64_t vertices = 0;
    std::uint64_t read_budget = 0;
    bool too_large = false;

    bool emit(SkinnedStrip& strip);
    bool packet(std::uint64_t offset, std::uint64_t length, std::string* error);
};

// Builds one mesh from the noted positions. False means either a malformed strip or a full model;
// packet picks its message by too_large. The totals change only once the strip is complete.
bool Decoder::emit(SkinnedStrip& strip) {
    for (const Loaded& a : strip.attributes)
        // Every attribute must have been unpacked for exactly this strip's vertices.
        if (!a.present || a.count != strip.vertex_count) return false;
    // 4 is the GS code for a triangle strip, the layout the index loop below expects.
    if (strip.primitive != 4) return false;
    for (std::uint8_t b : palette)
        if (b >= bone_count) return false;
    const std::uint32_t n = strip.vertex_count;
    if (n > kSkinMaxVertices - vertices || meshes.size() >= kSkinMaxMeshes) {
        too_large = true;
        return false;
    }
    const std::uint64_t w = strip.attributes[kWeights].at, nr = strip.attributes[kNormals].at;
    const std::uint64_t uv = strip.attributes[kUvs].at, pos = strip.attributes[kPositions].at;

    SkinMesh mesh;
    mesh.material = materials[material];
    mesh.part = part;
    mesh.vertices.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        SkinVertex& v = mesh.vertices[i];
        // Four weights come from the weight stream; the fifth and sixth sit behind u and v in the
        // 8-byte UV element.
        std::uint32_t raw[6] = {in.u8_at(w + 4 * i), in.u8_at(w + 4 * i + 1), in.u8_at(w + 4 * i + 2),
                                in.u8_at(w + 4 * i + 3), in.u16_at(uv + 8 * i + 4), in.u16_at(uv + 8 * i + 6)};
        std::uint32_t sum = 0;
        for (std::uint32_t r : raw) {
            if (r > 127) return false;
            sum += r;
        }
        // A zero sum would divide by zero below. Dividing by the sum makes the weights add up to
        // 1: raw 96 and 32 become 0.75 and 0.25.
        if (sum < 1) return false;
        for (int k = 0; k < 6; ++k) v.weights[k] = static_cast<float>(raw[k]) / static_cast<float>(sum);
        for (int k = 0; k < 3; ++k) {
            // Signed 16-bit values cover -24 to just under 8; raw 16384 gives 0.
            v.position[k] = static_cast<float>(in.i16_at(pos + 6 * i + 2 * k)) / 2048.0f - 8.0f;
            v.normal[k] = static_cast<float>(static_cast<std::int8_t>(in.u8_at(nr + 4 * i + k))) / 127.0f;
        }
        v.uv[0] = static_cast<float>(in.i16_at(uv + 8 * i)) / 1024.0f;
        v.uv[1] = static_cast<float>(in.i16_at(uv + 8 * i + 2)) / 1024.0f;
        for (int k = 0; k < 6; ++k) v.bones[k] = palette[k];
    }
    // For a single vertex n - 2 would wrap. A strip of one or two vertices still becomes a mesh,
    // without indices.
    if (n >= 3) mesh.indices.reserve(3 * (n - 2));
    // Every second triangle of a strip runs the other way, so odd ones swap two corners to keep
    // one winding: four vertices give (0, 1, 2) and (1, 3, 2).
    for (std::uint32_t i = 2; i < n; ++i) {
        if (i % 2 == 0) mesh.indices.insert(mesh.indices.end(), {i - 2, i - 1, i});
        else mesh.indices.insert(mesh.indices.end(), {i - 2, i, i - 1});
    }
    vertices += n;
    meshes.push_back(std::move(mesh));
    strip.clear_attributes();
    return true;
}

// Walks VIF codes, each a 4-byte word with optional data. The budget is charged on every call, so
// a packet named many times counts each time.
bool Decoder::packet(std::uint64_t offset, std::uint64_t length, std::string* error) {
    if (length > read_budget) return decode_fail(error, kTooLarge);
    read_budget -= length;
    const std::uint64_t end = offset + length;
    SkinnedStrip strip;
    std::uint64_t p = offset;
    while (p < end) {
        if (end - p < 4) return decode_fail(error, "Truncated skin VIF");
        const std::uint32_t immediate = in.u16_at(p);
        const std::uint32_t num = in.u8_at(p + 2) == 0 ? 256 : in.u8_at(p + 2);
        const std::uint32_t command = in.u8_at(p + 3) & 0x7F;
        p += 4;
        if (command == 0x00 || command == 0x05 || command == 0x10) continue;
        if (command == 0x01) {
            // The low byte is the cycle length and the high byte the write length; writing more
            // than a cycle holds means filling, for which the data size worked out below would be
            // wrong.
            if ((immediate & 0xFF) < (immediate >> 8)) return decode_fail(error, "Filling skin VIF unsupported");
            continue;
        }
        // These codes start the VU program on the console, which marks a strip as complete here.
        if (command == 0x14 || command == 0x17) {
            if (!emit(strip)) return decode_fail(error, too_large ? kTooLarge : "Incomplete or malformed skin strip");
            continue;
        }
        if (command < 0x60) return decode_fail(error, "Unsupported skin VIF command");
        if (command & 0x10) return decode_fail(error, "Masked skin VIF unsupported");
        const std::uint32_t vl = command & 3, vn = (command >> 2) & 3;
        // Bits per component times components times elements, rounded up to whole words: five
        // elements of three 16-bit values take 30 bytes, stored as 32.
        const std::uint64_t bytes = ((32u >> vl) * (vn + 1) * std::uint64_t{num} / 8 + 3) / 4 * 4;
        if (bytes > end - p) return decode_fail(error, "Truncated skin attributes");
        const std::uint32_t format = command & 0x0F, address = immediate & 0x3FF;
        // A single element of four 32-bit words at address 0 is a GIF tag, with the vertex count
        // in its low 15 bits and the primitive type from bit 47.
        if (format == 0x0C && address == 0 && num == 1) {
            const std::uint32_t first = in.u32_at(p);
            const std::uint64_t tag = first | (std::uint64_t{in.u32_at(p + 4)} << 32);
            strip.vertex_count = first & 0x7FFF;
            strip.primitive = static_cast<std::uint32_t>((tag >> 47) & 7);
            if (strip.vertex_count < 1 || strip.vertex_count > 256)
                return decode_fail(error, "Invalid skin strip count");
        } else {
            // The count starts at 0 and num is at least 1, so attributes ahead of the first tag
            // fail here.
            if (num != strip.vertex_count) return decode_fail(error, "Inconsistent skin vertex count");
            int target = -1;
            if (format == 0x0E && address == 1) target = kWeights;
            else if (format == 0x0E && address == 2) target = kNormals;
            else if (format == 0x0D && address == 3) target = kUvs;
            else if (format == 0x09 && address == 5) target = kPositions;
            if (target < 0) return decode_fail(error, "Unsupported skin attributes");
            // Only the position is kept; the extent check above covers the reads that emit makes
            // later.
            strip.attributes[target] = {true, p, num};
        }
        p += bytes;
    }
    // The last strip may end with the packet instead of a start code.
    if (strip.attributes[kPositions].present && !emit(strip))
        return decode_fail(error, too_large ? kTooLarge : "Incomplete final skin strip");
    return true;
}

bool finite_all(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool read_bones(ByteSpan in, std::uint64_t skeleton, std::vector<Bone>& bones, std::string* error) {
    const std::uint64_t count = in.u32_at(skeleton + 4);
    const std::uint64_t bind = in.u32_at(skeleton + 8), rest = in.u32_at(skeleton + 12);
    const std::uint64_t ids = in.u32_at(skeleton + 16);
    // A byte holds each parent, and 255 means none, so at most 255 bones can be numbered.
    if (count < 1 || count > 255 || !in.has_range(bind, count, kBindRow) || !in.has_range(rest, count, kRestRow))
        return decode_fail(error, "Invalid skeleton");
    const bool has_ids = ids != 0 && in.has_range(ids, count);
    bones.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        Bone& b = bones[i];
        const std::uint64_t row = bind + i * kBindRow;
        b.parent = in.u8_at(row + 68);
        // Parents must come earlier, so one forward pass can build each bone on a finished parent.
        if (b.parent != kRootBone && b.parent >= i) return decode_fail(error, "Invalid skeleton hierarchy");
        b.id = has_ids ? in.u8_at(ids + i) : static_cast<std::uint8_t>(i);
        for (int e = 0; e < 16; ++e) b.inverse_bind[e] = in.f32_at(row + 4 * e);
        if (!finite_all(b.inverse_bind.data(), 16)) return decode_fail(error, "Invalid bind matrix");
        for (int e = 12; e < 15; ++e) b.inverse_bind[e] *= 8.0f;
        // Checked again because the multiplication may overflow to infinity.
        if (!finite_all(b.inverse_bind.data() + 12, 3)) return decode_fail(error, "Invalid bind matrix");

        const std::uint64_t r = rest + i * kRestRow;
        for (int k = 0; k < 4; ++k) b.rest.rotation[k] = in.f32_at(r + 4 * k);
        if (!finite_all(b.rest.rotation, 4)) return decode_fail(error, "Invalid bone rotation");
        for (int k = 0; k < 3; ++k) {
            b.rest.scale[k] = in.f32_at(r + 16 + 4 * k);
            b.rest.translation[k] = in.f32_at(r + 32 + 4 * k) * 0.01f;
        }
        if (!finite_all(b.rest.scale, 3) || !finite_all(b.rest.translation, 3))
            return decode_fail(error, "Invalid bone components");
    }
    return true;
}

// The caller must have checked both table ranges. A material with no passes or no textured flag
// keeps its default texture id.
bool read_materials(ByteSpan in, std::uint64_t table, std::uint32_t count, std::uint64_t textures,
                    std::uint32_t texture_count, std::vector<GdeMesh>& out, std::string* error) {
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t row = table + std::uint64_t{i} * kGdeMaterialRowSize;
        GdeMesh& m = out[i];
        m.material_name = read_fixed_string(in, row, 32);
        const std::uint32_t kind = in.u32_at(row + 108);
        if (kind > 2) return decode_fail(error, "Unsupported skin material passes");
        // The textured flag is a u16, as in every GDE material row.
        if (kind != 0 && in.u16_at(row + 112) != 0) {
            const std::uint32_t slot = in.u16_at(row + 116);
            if (slot >= texture_count) return decode_fail(error, "Skin texture index out of range");
            m.texture_id = in.u32_at(textures + std::uint64_t{slot} * kGdeTextureRowSize);
        }
    }
    return true;
}

}  // namespace

bool decode_skinned_gde(ByteSpan in, SkinnedModel& out, std::string* error) {
    out = SkinnedModel{};
    if (in.size < 60 || in.u32_at(0) != kGdeMagic || in.u32_at(4) != kGdeSkinned)
        return decode_fail(error, "Unsupported skinned GDE");
    const std::uint32_t material_count = in.u32_at(8), texture_count = in.u32_at(16);
    const std::uint64_t material_table = in.u32_at(12), texture_table = in.u32_at(20);
    const std::uint64_t render = in.u32_at(28), skeleton = in.u32_at(32);
    if (material_count < 1 || material_count > 64 || texture_count > 256 ||
        !in.has_range(material_table, material_count, kGdeMaterialRowSize) ||
        !in.has_range(texture_table, texture_count, kGdeTextureRowSize) || !in.has_range(render, 56) ||
        in.u32_at(render) != 2 || !in.has_range(skeleton, 32) || in.u32_at(skeleton) != kSkeletonMagic)
        return decode_fail(error, "Invalid skinned tables");

    std::vector<Bone> bones;
    if (!read_bones(in, skeleton, bones, error)) return false;

    Decoder d;
    d.in = in;
    d.bone_count = static_cast<std::uint32_t>(bones.size());
    if (!read_materials(in, material_table, material_count, texture_table, texture_count, d.materials, error))
        return false;

    const std::uint64_t packet_count = in.u32_at(render + 4), packet_table = in.u32_at(render + 20);
    if (packet_count < 1 || packet_count > kMaxPackets || !in.has_range(packet_table, packet_count, kPacketRow))
        return decode_fail(error, "Invalid skin packet table");
    // A 1 MiB asset may have 16 MiB of packet data walked in all.
    d.read_budget = in.size * kSkinReadFactor;

    std::uint64_t at = in.u32_at(render + 24);
    for (std::uint32_t n = 0; n < kMaxDisplayWords && in.has_range(at, 4); ++n, at += 4) {
        const std::uint32_t word = in.u32_at(at);
        const std::uint32_t op = word >> 24, operand = word & 0xFFFFFF;
        switch (op) {
            case 0x01: {
                const std::uint64_t row = operand;
                // The operand is the row's offset in the asset and has to hit a row start: with
                // the table at 0x200, 0x230 is row 3.
                if (row < packet_table || (row - packet_table) % kPacketRow != 0 ||
                    (row - packet_table) / kPacketRow >= packet_count)
                    return decode_fail(error, "Invalid display packet reference");
                const std::uint64_t length = in.u32_at(row + 8), offset = in.u32_at(row + 12);
                if (length == 0 || !in.has_range(offset, length)) return decode_fail(error, "Invalid skin VIF extent");
                if (!d.packet(offset, length, error)) return false;
                break;
            }
            case 0xF9: d.part = operand & 0xF; break;
            case 0xFA:
            case 0xFB: {
                // 0xFA020007 puts bone 7 in slot 2; later strips use it until the slot is set
                // again.
                const std::uint32_t slot = (operand >> 16) & 0xF, bone = operand & 0xFFFF;
                if (slot >= 6 || bone >= d.bone_count) return decode_fail(error, "Invalid skin palette");
                d.palette[slot] = static_cast<std::uint8_t>(bone);
                break;
            }
            case 0xFC:
                if ((operand & 0xF) >= material_count) return decode_fail(error, "Invalid skin material");
                d.material = operand & 0xF;
                break;
            case 0xFE:
                if (d.meshes.empty()) return decode_fail(error, "Unterminated or empty skin display list");
                out.bones = std::move(bones);
                out.meshes = std::move(d.meshes);
                return decode_ok(error);
            case 0x00: case 0x12: case 0x1D: case 0x9B: case 0xFD: break;
            default: return decode_fail(error, "Unsupported skin display command");
        }
    }
    return decode_fail(error, "Unterminated or empty skin display list");
}

}  // namespace pel
