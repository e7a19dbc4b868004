/*
 * Serialises a skinned model front to back into one ByteWriter, noting in a SkinnedGdeLayout where
 * each table lands. Fields that point forward, such as header offsets and packet sizes, go out as
 * zeros and are patched once their targets exist. Packets are reached in two hops: the display
 * list sets material, part and palette, then names a packet table row, and that row holds the size
 * and start of the VIF data. Each strip becomes a run of VIF codes written by write_strip.
 */
#include "authoring/skinned_gde_writer.h"

#include <algorithm>
#include <cmath>

#include "authoring/byte_writer.h"

namespace pel::authoring {
namespace {

// The offset is added before scaling, and out-of-range values saturate instead of wrapping.
// Positions use scale 2048 and offset 8, so 0 becomes 16384, -24 becomes -32768 and anything from
// just under 8 upward sticks at 32767.
std::int16_t q16(float v, float scale, float offset = 0.0f) {
    return static_cast<std::int16_t>(std::lround(std::clamp((v + offset) * scale, -32768.0f, 32767.0f)));
}

// Scales by 127, so -1 becomes -127 (byte 0x81) and -128 is never produced.
std::uint8_t s8(float v) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f))); }

void vif_code(ByteWriter& w, std::uint16_t immediate, std::uint32_t num, std::uint8_t command) {
    w.u16(immediate);
    w.u8(static_cast<std::uint8_t>(num & 0xFF));  // 256 is written as 0
    w.u8(command);
}

// Expects 1 to 256 vertices: the count in each unpack code is eight bits wide, with 0 standing for
// 256, while the loops write every vertex. Each attribute block must end on a 4-byte boundary,
// because the next VIF code is read as a whole word.
void write_strip(ByteWriter& w, const SkinStripSource& strip) {
    const auto n = static_cast<std::uint32_t>(strip.vertices.size());
    if (strip.header) {
        vif_code(w, 0, 1, 0x6C);
        // The low 15 bits carry the vertex count and bits 47 to 49 the primitive. Three vertices
        // with primitive 4 give 0x0002400000008003.
        w.u64(std::uint64_t{n & 0x7FFF} | (std::uint64_t{1} << 15) | (std::uint64_t{1} << 46) |
              (std::uint64_t{strip.primitive & 7} << 47));
        w.u64(0x412);
    }
    if (strip.attributes & kSkinWeights) {
        vif_code(w, 0x4001, n, 0x6E);  // weights of slots 0 to 3
        for (const SkinVertexSource& v : strip.vertices)
            for (int k = 0; k < 4; ++k) w.u8(v.weights[k]);
    }
    if (strip.attributes & kSkinNormals) {
        vif_code(w, 0x0002, n, 0x6E);
        for (const SkinVertexSource& v : strip.vertices) {
            for (float c : v.normal) w.u8(s8(c));
            // Pads the three components to four bytes, which keeps the data word-aligned for any
            // vertex count.
            w.u8(0);
        }
    }
    if (strip.attributes & kSkinUvs) {
        vif_code(w, 0x0003, n, 0x6D);  // u, v and the weights of slots 4 and 5
        for (const SkinVertexSource& v : strip.vertices) {
            w.i16(q16(v.uv[0], 1024.0f));
            w.i16(q16(v.uv[1], 1024.0f));
            w.u16(v.weights[4]);
            w.u16(v.weights[5]);
        }
    }
    if (strip.attributes & kSkinPositions) {
        vif_code(w, 0x0005, n, 0x69);
        for (const SkinVertexSource& v : strip.vertices)
            for (float c : v.position) w.i16(q16(c, 2048.0f, 8.0f));
        // A position takes 6 bytes, so an odd vertex count ends mid-word: 3 vertices fill 18 bytes
        // and are padded to 20.
        w.align(4);
    }
    if (strip.close) vif_code(w, 0, 0, 0x17);
}

std::uint32_t at(const ByteWriter& w) { return static_cast<std::uint32_t>(w.size()); }

}  // namespace

std::vector<std::uint8_t> write_skinned_gde(const SkinnedGdeSource& src, SkinnedGdeLayout* layout_out) {
    SkinnedGdeLayout layout;
    ByteWriter w;
    w.u32(0x00010001);
    w.u32(0x10000001);
    w.zeros(56);  // counts and offsets below

    layout.material_table = at(w);
    for (const SkinMaterialSource& m : src.materials) {
        // Field positions count from the row's own start, since pad_to takes an offset in the
        // whole buffer. A row is 248 bytes, with kind at +108, the flag at +112 and the slot at
        // +116.
        const std::size_t row = w.size();
        w.fixed_string(m.name, 32);
        w.pad_to(row + 108);
        w.u32(m.kind);
        w.u16(m.textured);
        w.u16(0);
        w.u16(m.texture_slot);
        w.pad_to(row + 165);
        w.u8(1);  // alpha mode: not read for skinned models
        w.pad_to(row + 248);
    }
    w.align(16);
    layout.texture_table = at(w);
    for (std::uint32_t id : src.textures) {
        w.u32(id);
        w.zeros(16);
    }

    w.align(16);
    layout.render_header = at(w);
    w.zeros(64);
    w.align(16);
    layout.packet_table = at(w);
    // One 16-byte row per packet, reserved here because the display list needs the row offsets
    // before the VIF data is written.
    w.zeros(16 * src.packets.size());

    w.align(16);
    layout.skeleton = at(w);
    w.u32(0x44444444);
    w.u32(static_cast<std::uint32_t>(src.bones.size()));
    w.zeros(24);
    layout.bind_table = at(w);
    for (const SkinBoneSource& b : src.bones) {
        const std::size_t row = w.size();
        // Only elements 12 to 14, the translation, are scaled: 16 is stored as 2. Element 15 is
        // written unchanged.
        for (int e = 0; e < 16; ++e) w.f32(e >= 12 && e < 15 ? b.inverse_bind[e] / 8.0f : b.inverse_bind[e]);
        w.u32(0);
        w.u8(b.parent);
        w.pad_to(row + 80);
    }
    layout.rest_table = at(w);
    for (const SkinBoneSource& b : src.bones) {
        for (float c : b.rest.rotation) w.f32(c);
        for (float c : b.rest.scale) w.f32(c);
        w.u32(0);
        // Stored a hundredfold, so 1.5 becomes 150.
        for (float c : b.rest.translation) w.f32(c * 100.0f);
        w.u32(0);
    }
    // Without the table layout.bone_ids stays 0, and that 0 is what the skeleton header receives.
    if (src.bone_ids) {
        layout.bone_ids = at(w);
        for (const SkinBoneSource& b : src.bones) w.u8(b.id);
    }

    w.align(4);
    layout.display_list = at(w);
    w.u32(0x12000000);  // an ignored word
    for (std::size_t p = 0; p < src.packets.size(); ++p) {
        const SkinPacketSource& packet = src.packets[p];
        // The top byte of each word selects the command and the rest is its operand. Palette slots
        // 0 to 2 use 0xFA and slots 3 to 5 use 0xFB, so slot 4 holding 9 is written as 0xFB040009.
        w.u32(0xFC000000u | packet.material);
        w.u32(0xF9000000u | packet.part);
        for (std::uint32_t slot = 0; slot < 6; ++slot)
            w.u32((slot < 3 ? 0xFA000000u : 0xFB000000u) | (slot << 16) | packet.palette[slot]);
        // Points at the packet's table row, not at its data. The offset shares the word with the
        // command, so it has to fit in 24 bits.
        w.u32(0x01000000u | (layout.packet_table + 16 * static_cast<std::uint32_t>(p)));
    }
    layout.display_end = at(w);
    w.u32(0xFE000000u);

    for (std::size_t p = 0; p < src.packets.size(); ++p) {
        w.align(16);
        const std::uint32_t start = at(w);
        layout.packets.push_back(start);
        vif_code(w, 0x0404, 0, 0x01);  // STCYCL 4, 4
        vif_code(w, 0, 0, 0x00);
        for (const SkinStripSource& strip : src.packets[p].strips) write_strip(w, strip);
        // The size is taken before the next packet's alignment, so it leaves out the padding
        // between packets.
        w.put_u32(layout.packet_table + 16 * p + 8, at(w) - start);
        w.put_u32(layout.packet_table + 16 * p + 12, start);
    }
    w.align(16);

    w.put_u32(8, static_cast<std::uint32_t>(src.materials.size()));
    w.put_u32(12, layout.material_table);
    w.put_u32(16, static_cast<std::uint32_t>(src.textures.size()));
    w.put_u32(20, layout.texture_table);
    w.put_u32(28, layout.render_header);
    w.put_u32(32, layout.skeleton);
    w.put_u32(layout.render_header, 2);
    w.put_u32(layout.render_header + 4, static_cast<std::uint32_t>(src.packets.size()));
    w.put_u32(layout.render_header + 20, layout.packet_table);
    w.put_u32(layout.render_header + 24, layout.display_list);
    w.put_u32(layout.skeleton + 8, layout.bind_table);
    w.put_u32(layout.skeleton + 12, layout.rest_table);
    w.put_u32(layout.skeleton + 16, layout.bone_ids);
    // Moved out last, since the patches above still read the offsets from it.
    if (layout_out) *layout_out = std::move(layout);
    // The explicit move matters: a member of a local is not moved implicitly on return.
    return std::move(w.bytes);
}

}  // namespace pel::authoring
