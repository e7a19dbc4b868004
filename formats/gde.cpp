/*
 * Turns a static, rigid or shrub GDE asset into one mesh per material. decode_gde_asset checks the
 * header and hands over to decode_gde_model, which reads the material rows first and then runs the
 * decoder for the type word. Each decoder sets the position scale in the shared GdeDecodeContext
 * before it sends packets through unpack_rigid_stream, which appends them to the material's mesh.
 * The context also carries the byte budget and the vertex total, so both limits hold across the
 * whole model.
 */
#include "formats/gde.h"

#include <cmath>
#include <utility>
#include <vector>

#include "formats/decode_error.h"
#include "formats/gde_strips.h"

namespace pel {

namespace {

constexpr float kStaticScale = 0.01f;
// Equals 0.01 / 32768, so a stored multiplier of 32768 gives the same 0.01 that a static model
// gets from 1.0.
constexpr float kRigidScale = 3.0517577e-7f;  // nearest to 1 / 3,276,800
constexpr std::uint64_t kMaterialKindAt = 108;

bool usable_multiplier(float m) { return std::isfinite(m) && m > 0.0f; }

// Three nested tables lead to the packets: 8-byte group rows name a material and its clusters,
// 16-byte cluster rows their packets, 24-byte packet rows a length and offset. Reads from the
// render header need no check here, since read_gde_header found 44 bytes there.
bool decode_static(GdeDecodeContext& ctx, const GdeHeader& h, std::string* error) {
    const ByteSpan a = ctx.asset;
    const std::uint64_t r = h.render_header;
    if (a.u32_at(r) != 3) return decode_fail(error, "unsupported static render version");
    ctx.multiplier = a.f32_at(r + 4) * kStaticScale;
    const std::uint64_t groups = a.u32_at(r + 16), group_table = a.u32_at(r + 20);
    if (!usable_multiplier(ctx.multiplier) || !a.has_range(group_table, groups, 8))
        return decode_fail(error, "invalid static group table");
    for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint64_t row = group_table + g * 8;
        const std::uint32_t material = a.u16_at(row);
        const std::uint64_t clusters = a.u16_at(row + 2), cluster_table = a.u32_at(row + 4);
        // Rows may share one table, so its bytes are charged again on each visit; a row with 3
        // clusters costs 8 + 3 * 16 = 56.
        if (material >= h.material_count || !a.has_range(cluster_table, clusters, 16) || !ctx.spend(8 + clusters * 16))
            return decode_fail(error, "invalid static cluster table");
        for (std::uint64_t c = 0; c < clusters; ++c) {
            const std::uint64_t crow = cluster_table + c * 16;
            const std::uint64_t packets = a.u16_at(crow + 2), packet_table = a.u32_at(crow + 4);
            if (!a.has_range(packet_table, packets, 24) || !ctx.spend(packets * 24))
                return decode_fail(error, "invalid static packet table");
            for (std::uint64_t p = 0; p < packets; ++p) {
                const std::uint64_t prow = packet_table + p * 24;
                // The top 12 bits count 16-byte units: 0x00300000 gives 3, or 48 bytes.
                const std::uint64_t length = std::uint64_t{a.u32_at(prow) >> 20} * 16;
                const std::uint64_t offset = a.u32_at(prow + 4);
                if (!a.has_range(offset, length) || !unpack_rigid_stream(ctx, material, offset, length))
                    return decode_fail(error, "invalid static VIF packet");
            }
        }
    }
    return true;
}

bool decode_rigid(GdeDecodeContext& ctx, const GdeHeader& h, std::uint32_t lod, std::string* error) {
    const ByteSpan a = ctx.asset;
    const std::uint64_t r = h.render_header;
    const std::uint64_t lods = a.u32_at(r + 4);
    if (a.u32_at(r) != 3 || lods < 1 || !a.has_range(r + 8, lods, 36))
        return decode_fail(error, "invalid rigid LOD table");
    if (lod >= lods) return decode_fail(error, "rigid LOD index out of range");
    const std::uint64_t row = r + 8 + std::uint64_t{lod} * 36;
    ctx.multiplier = a.f32_at(row + 4) * kRigidScale;
    const std::uint64_t streams = a.u32_at(row + 12), stream_table = a.u32_at(row + 16);
    if (!usable_multiplier(ctx.multiplier) || !a.has_range(stream_table, streams, 12))
        return decode_fail(error, "invalid rigid material streams");
    for (std::uint64_t s = 0; s < streams; ++s) {
        const std::uint64_t srow = stream_table + s * 12;
        // Streams with this bit set are passed over before their range is looked at, so they can't
        // fail the model.
        if (a.u8_at(srow + 3) & 0x10) continue;
        // The row keeps the length at +4 and the offset at +8, the reverse of the argument order.
        if (!unpack_rigid_stream(ctx, a.u8_at(srow + 2), a.u32_at(srow + 8), a.u32_at(srow + 4)))
            return decode_fail(error, "invalid rigid VIF packet");
    }
    return true;
}

// A shrub has one stream, which goes to material 0, hence the need for at least one material. Its
// offset at +40 is the last word of the 44 bytes read_gde_header checked.
bool decode_shrub(GdeDecodeContext& ctx, const GdeHeader& h, std::string* error) {
    const ByteSpan a = ctx.asset;
    const std::uint64_t r = h.render_header;
    if (a.u32_at(r) != 2 || h.material_count < 1) return decode_fail(error, "unsupported shrub render header");
    ctx.multiplier = a.f32_at(r + 8) * kRigidScale;
    if (!usable_multiplier(ctx.multiplier) || !unpack_rigid_stream(ctx, 0, a.u32_at(r + 40), a.u32_at(r + 36)))
        return decode_fail(error, "invalid shrub VIF packet");
    return true;
}

}  // namespace

bool GdeDecodeContext::spend(std::uint64_t bytes) {
    // Compared before subtracting, as the unsigned budget would wrap; a refused charge leaves it
    // unchanged.
    if (bytes > budget) return false;
    budget -= bytes;
    return true;
}

bool unpack_rigid_stream(GdeDecodeContext& ctx, std::uint32_t material, std::uint64_t offset, std::uint64_t length) {
    if (material >= ctx.meshes.size() || !ctx.spend(length)) return false;
    if (length != 0 && !ctx.asset.has_range(offset, length)) return false;
    const ByteSpan stream = length == 0 ? ByteSpan{} : ctx.asset.slice(offset, length);
    GdeMesh& mesh = ctx.meshes[material];
    const std::uint64_t before = mesh.vertex_count();
    // The limit passed is what the whole model has left, not this mesh alone. The subtraction
    // can't wrap, because a stream that would exceed the limit is refused before ctx.vertices
    // grows.
    if (!unpack_vif_streams(stream, mesh, ctx.multiplier, ctx.uv_divisor, kGdeMaxVertices - ctx.vertices))
        return false;
    ctx.vertices += mesh.vertex_count() - before;
    return true;
}

bool read_gde_header(ByteSpan asset, GdeHeader& out) {
    out = GdeHeader{};
    // Masking the low four bits lets 0x10000000 to 0x1000000F through, so callers must still pick
    // the types they can decode.
    if (asset.size < 60 || asset.u32_at(0) != kGdeMagic || (asset.u32_at(4) & ~0xFu) != kGdeStatic) return false;
    GdeHeader h;
    h.type = asset.u32_at(4);
    h.material_count = asset.u32_at(8);
    h.material_table = asset.u32_at(12);
    h.texture_count = asset.u32_at(16);
    h.texture_table = asset.u32_at(20);
    h.render_header = asset.u32_at(28);
    if (!asset.has_range(h.material_table, h.material_count, kGdeMaterialRowSize) ||
        !asset.has_range(h.texture_table, h.texture_count, kGdeTextureRowSize) ||
        !asset.has_range(h.render_header, 44))
        return false;
    out = h;
    return true;
}

std::uint32_t gde_type(ByteSpan asset) {
    GdeHeader h;
    return read_gde_header(asset, h) ? h.type : 0;
}

bool read_gde_material(ByteSpan asset, const GdeHeader& header, std::uint32_t index, GdeMesh& mesh) {
    if (index >= header.material_count) return false;
    const std::uint64_t row = header.material_table + std::uint64_t{index} * kGdeMaterialRowSize;
    mesh.material_name = read_printable_name(asset, row, 32);
    if (mesh.material_name.empty()) mesh.material_name = "mat" + std::to_string(index);
    if (!asset.has_range(row + kMaterialKindAt, 4)) return true;
    const std::uint32_t kind = asset.u32_at(row + 108);
    if (kind > 2) return false;
    // Kind 0 leaves the mesh with its default texture id and alpha reference, both 0.
    if (kind == 0) return true;
    if (asset.u16_at(row + 112) != 0) {
        const std::uint32_t slot = asset.u16_at(row + 116);
        if (slot >= header.texture_count) return false;
        mesh.texture_id = asset.u32_at(header.texture_table + std::uint64_t{slot} * kGdeTextureRowSize);
    }
    const std::uint8_t alpha = asset.u8_at(row + 165);
    mesh.alpha_ref = alpha == 1 ? 0.5f : alpha == 0 ? 1.0f / 255.0f : 0.0f;
    return true;
}

bool decode_gde_model(ByteSpan asset, const GdeHeader& header, GdeModel& model, std::string* error,
                      std::uint32_t lod) {
    // Indexed by material number, so the decoders can use a row's material directly. The context
    // keeps a reference to this vector, which must not change size while decoding.
    std::vector<GdeMesh> meshes(header.material_count);
    for (std::uint32_t i = 0; i < header.material_count; ++i)
        if (!read_gde_material(asset, header, i, meshes[i])) return decode_fail(error, "invalid material table");

    GdeDecodeContext ctx{asset, meshes};
    ctx.uv_divisor = header.type == kGdeStatic ? 256.0f : 1024.0f;
    ctx.budget = asset.size * kGdeReadFactor;
    bool ok = false;
    switch (header.type) {
        case kGdeStatic: ok = decode_static(ctx, header, error); break;
        case kGdeRigid: ok = decode_rigid(ctx, header, lod, error); break;
        case kGdeShrub: ok = decode_shrub(ctx, header, error); break;
        default: return decode_fail(error, "unsupported GDE model type");
    }
    if (!ok) return false;
    // Materials without triangles are dropped, so positions in model.meshes needn't match material
    // numbers. The model is first touched here, after the decoder has succeeded.
    for (GdeMesh& m : meshes)
        if (!m.indices.empty()) model.meshes.push_back(std::move(m));
    return decode_ok(error);
}

bool decode_gde_asset(ByteSpan asset, GdeModel& out, std::string* error) {
    out = GdeModel{};
    GdeHeader header;
    if (!read_gde_header(asset, header)) return decode_fail(error, "invalid GDE tables");
    if (header.type != kGdeStatic && header.type != kGdeShrub && header.type != kGdeRigid)
        return decode_fail(error, "not a static, rigid or shrub GDE");
    // Built aside so that out stays empty on failure.
    GdeModel model;
    if (!decode_gde_model(asset, header, model, error, 0)) return false;
    if (model.meshes.empty()) return decode_fail(error, "no drawable material streams");
    model.is_static = header.type == kGdeStatic;
    model.category = header.type == kGdeShrub ? "shrub" : "prop";
    out = std::move(model);
    return decode_ok(error);
}

}  // namespace pel
