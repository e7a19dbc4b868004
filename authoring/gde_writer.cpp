/*
 * Builds model files in two stages: strips of vertices become VIF streams, then write_gde wraps
 * finished streams in headers and tables. Table offsets are written as zero and patched once their
 * targets exist. Stream offsets are collected as patch sites and resolved in one last pass, which
 * is shared by the static, shrub and rigid layouts.
 */
#include "authoring/gde_writer.h"

namespace pel::authoring {

// One code is four bytes, with the immediate in the low half and the command in the top byte.
// Everything a stream holds keeps this four-byte step.
void VifWriter::code(std::uint16_t immediate, std::uint8_t num, std::uint8_t command) {
    w.u16(immediate);
    w.u8(num);
    w.u8(command);
}

// Bit 0x4000 of the immediate asks for zero extension instead of sign extension. The count field
// has eight bits, so 256 elements are stored as 0. Three V3-16 positions take 18 bytes and are
// padded to 20, which keeps the next code aligned.
void VifWriter::unpack(std::uint32_t format, std::uint16_t address, bool is_unsigned, std::uint32_t num,
                       const std::vector<std::uint8_t>& data) {
    code(static_cast<std::uint16_t>(address | (is_unsigned ? 0x4000 : 0)), static_cast<std::uint8_t>(num & 0xFF),
         static_cast<std::uint8_t>(0x60 | (format & 0x0F)));
    w.raw(data);
    w.align(4);
}

// The tag travels as a single V4-32 element at address 0. A blended triangle strip (primitive
// 0x44) of five vertices gives 0x8005 in the first word and 0x224000 in the second.
void VifWriter::gif_tag(std::uint32_t vertex_count, std::uint32_t primitive) {
    ByteWriter tag;
    tag.u32((vertex_count & 0x7FFF) | 0x8000);     // NLOOP, EOP
    tag.u32((1u << 14) | ((primitive & 0x7FF) << 15));  // PRE, PRIM
    tag.u32(0x412);  // registers (not read)
    tag.u32(0);
    unpack(12, 0, false, 1, tag.bytes);
}

// Attributes are gathered into separate buffers because each goes out as its own UNPACK. The
// addresses are fixed per attribute, 1 for UVs up to 4 for positions, so leaving one out does not
// move the others.
void VifWriter::strip(const GdeStrip& s) {
    const std::uint32_t n = static_cast<std::uint32_t>(s.vertices.size());
    gif_tag(n, s.primitive | (s.alpha_blend ? 0x40 : 0));
    ByteWriter uv, color, normal, position;
    for (const GdeVertex& v : s.vertices) {
        uv.i16(v.u);
        uv.i16(v.v);
        color.raw(v.color, 4);
        for (std::int8_t c : v.normal) normal.u8(static_cast<std::uint8_t>(c));
        // Normals use the four-component byte format, so a fourth byte fills each element.
        normal.u8(0);
        position.i16(v.x);
        position.i16(v.y);
        position.i16(v.z);
        if (s.v4_positions) position.i16(0);
    }
    if (s.uvs) unpack(5, 1, false, n, uv.bytes);
    // Colours are unpacked unsigned because values from 128 up would otherwise turn negative;
    // normals need the sign.
    if (s.colors) unpack(14, 2, true, n, color.bytes);
    if (s.normals) unpack(14, 3, false, n, normal.bytes);
    unpack(s.v4_positions ? 13 : 9, 4, false, n, position.bytes);
    // The start code comes after the tag and all the data, as it sets off the work on what was
    // unpacked.
    code(0, 0, 0x14);  // MSCAL
}

// Ends only because the size is already a multiple of four: 20 bytes take three NOPs to reach 32.
void VifWriter::pad16() {
    while (w.size() % 16) code(0, 0, 0x00);
}

// The cycle setting is written once and holds for all the strips. The final padding matters to
// static models, which store a stream's length in units of 16 bytes.
std::vector<std::uint8_t> vif_strips(const std::vector<GdeStrip>& strips) {
    VifWriter v;
    v.stcycl(1, 1);
    for (const GdeStrip& s : strips) v.strip(s);
    v.pad16();
    return v.w.bytes;
}

namespace {

constexpr std::uint32_t kStatic = 0x10000000;
constexpr std::uint32_t kShrub = 0x10000003;

// A row is 248 bytes. The pads are counted from the row's start, placing kind at 108, the texture
// slot at 116 and the alpha mode at 165.
void material_row(ByteWriter& w, const GdeMaterialSpec& m) {
    const std::size_t row = w.size();
    w.fixed_string(m.name, 32);
    w.pad_to(row + 108);
    w.u32(m.kind);
    w.u16(m.textured ? 1 : 0);
    w.u16(0);
    w.u16(m.texture_slot);
    w.pad_to(row + 165);
    w.u8(m.alpha_mode);
    w.pad_to(row + 248);
}

}  // namespace

GdeFile write_gde(const GdeSpec& def) {
    GdeFile f;
    ByteWriter w;
    w.u32(0x00010001);
    w.u32(def.type);
    w.u32(static_cast<std::uint32_t>(def.materials.size()));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(def.texture_ids.size()));
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.pad_to(64);

    f.material_table = w.size();
    for (const GdeMaterialSpec& m : def.materials) material_row(w, m);
    f.texture_table = w.size();
    for (std::uint32_t id : def.texture_ids) {
        w.u32(id);
        w.zeros(16);
    }
    // The header's table offsets at 12, 20 and 28 can be filled in only now that the tables before
    // them have been laid out.
    w.put_u32(12, static_cast<std::uint32_t>(f.material_table));
    w.put_u32(20, static_cast<std::uint32_t>(f.texture_table));
    w.align(16);
    f.render_header = w.size();
    w.put_u32(28, static_cast<std::uint32_t>(f.render_header));

    // A named local, so that the reference below stays valid when the model has no LODs.
    const GdeLodSpec empty_lod;
    const GdeLodSpec& lod0 = def.lods.empty() ? empty_lod : def.lods[0];
    // Patch sites of the stream offsets, per LOD 0 stream; then the data.
    std::vector<std::size_t> patches;
    // Entry i belongs to patch site i, so both lists must be filled in the same order. The
    // pointers refer to the caller's spec, which outlives the call.
    std::vector<const GdeStreamSpec*> data;

    if (def.type == kStatic) {
        w.u32(3);
        w.f32(lod0.scale);
        w.zeros(8);
        w.u32(static_cast<std::uint32_t>(lod0.streams.size()));
        w.u32(0);
        w.pad_to(f.render_header + 48);
        f.group_table = w.size();
        w.put_u32(f.render_header + 20, static_cast<std::uint32_t>(f.group_table));
        for (const GdeStreamSpec& s : lod0.streams) {
            w.u16(s.material);
            w.u16(1);
            w.u32(0);
        }
        // Each group gets 40 bytes here: a 16-byte cluster pointing at the packet directly behind
        // it, then the 24-byte packet.
        for (std::size_t g = 0; g < lod0.streams.size(); ++g) {
            const std::size_t cluster = w.size();
            if (g == 0) f.cluster_table = cluster;
            w.put_u32(f.group_table + g * 8 + 4, static_cast<std::uint32_t>(cluster));
            w.u16(0);
            w.u16(1);
            w.u32(static_cast<std::uint32_t>(cluster + 16));
            w.zeros(8);
            if (g == 0) f.packet_table = w.size();
            // The length counts 16-byte units above bit 20: a 320-byte stream stores 20, or
            // 0x01400000. A size that is not a multiple of 16 would lose its tail in the division.
            w.u32(static_cast<std::uint32_t>(lod0.streams[g].vif.size() / 16) << 20);
            patches.push_back(w.size());
            w.u32(0);
            w.zeros(16);
            data.push_back(&lod0.streams[g]);
        }
    } else if (def.type == kShrub) {
        w.u32(2);
        w.u32(0);
        w.f32(lod0.scale);
        w.pad_to(f.render_header + 36);
        const GdeStreamSpec* s = lod0.streams.empty() ? nullptr : &lod0.streams[0];
        w.u32(s ? static_cast<std::uint32_t>(s->vif.size()) : 0);
        // Without a stream this site is still recorded but has no data entry, so the offset stays
        // zero.
        patches.push_back(w.size());
        w.u32(0);
        w.pad_to(f.render_header + 48);
        if (s) data.push_back(s);
    } else {
        w.u32(3);
        w.u32(static_cast<std::uint32_t>(def.lods.size()));
        for (const GdeLodSpec& l : def.lods) {
            w.u32(0);
            w.f32(l.scale);
            w.u32(0);
            w.u32(static_cast<std::uint32_t>(l.streams.size()));
            w.u32(0);
            w.zeros(16);
        }
        w.pad_to(f.render_header + 48);
        for (std::size_t li = 0; li < def.lods.size(); ++li) {
            const std::size_t table = w.size();
            if (li == 0) f.stream_table = table;
            // LOD records are 36 bytes each from offset 8 of the render header, with the table
            // offset at byte 16 of the record; LOD 1's is therefore at 60.
            w.put_u32(f.render_header + 8 + li * 36 + 16, static_cast<std::uint32_t>(table));
            for (const GdeStreamSpec& s : def.lods[li].streams) {
                w.u16(0);
                w.u8(s.material);
                w.u8(s.flags);
                w.u32(static_cast<std::uint32_t>(s.vif.size()));
                patches.push_back(w.size());
                w.u32(0);
                data.push_back(&s);
            }
        }
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        w.align(16);
        const std::size_t at = w.size();
        // LOD 0's streams are queued first, so the lowest indices are the ones reported to the
        // caller.
        if (i < lod0.streams.size()) f.streams.push_back(at);
        w.put_u32(patches[i], static_cast<std::uint32_t>(at));
        w.raw(data[i]->vif);
    }
    w.align(16);
    f.bytes = std::move(w.bytes);
    return f;
}

}  // namespace pel::authoring
