/*
 * Checks pel::decode_skinned_gde and pel::scan_gde_assets on assets built in memory by the
 * authoring writers. sample_source describes a small model, write_skinned_gde turns it into bytes
 * and fills a SkinnedGdeLayout with table offsets, and the tests patch bytes or words at those
 * offsets before decoding. An offset holds only for the asset it was returned with, so a changed
 * source needs a fresh layout. strip_at carries the layout further down, to the unpack commands
 * inside a packet. Good input is judged by the decoded model, malformed input by the exact error
 * text and by a model left empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "authoring/asset_container_writer.h"
#include "authoring/byte_writer.h"
#include "authoring/skinned_gde_writer.h"
#include "formats/gde_scan.h"
#include "formats/skinned_gde.h"
#include "tests/formats/byte_span_of.h"

namespace {

using namespace pel::authoring;
using pel::SkinnedModel;
using Bytes = std::vector<std::uint8_t>;

// The uv is derived from the position, so a decoded vertex can be checked from x and y alone: x
// 1.5 and y 0.25 give uv 0.75, -0.25. The default weights put 127, which decodes to 1.0, on slot
// 0. A vertex whose six weights are zero, or one with a weight of 128, is refused by the decoder.
SkinVertexSource vertex(float x, float y, float z, std::array<std::uint8_t, 6> weights = {127, 0, 0, 0, 0, 0}) {
    SkinVertexSource v;
    v.position = {x, y, z};
    v.normal = {0.0f, 1.0f, -1.0f};
    v.uv = {x * 0.5f, -y};
    v.weights = weights;
    return v;
}

// From x0, x grows by 0.5 per vertex while y alternates between 0 and 0.25, a zigzag that gives
// triangles with area. The steps are exact in binary floating point, which lets the tests compare
// positions with EXPECT_EQ. Keep n at 256 or below: the decoder rejects a strip count of 257.
SkinStripSource strip_of(int n, float x0) {
    SkinStripSource s;
    for (int i = 0; i < n; ++i) s.vertices.push_back(vertex(x0 + 0.5f * i, 0.25f * (i % 2), -8.0f));
    return s;
}

// Three bones (0 <- 1, and a second root 2), two materials, two textures.
// Packet 0: material 1, part 3, a strip of 4 and a strip of 3 vertices, each
// closed by MSCNT. Packet 1: material 0, part 15, a strip of 5 vertices with
// slot weights spread over all six slots, closed by the packet's end.
SkinnedGdeSource sample_source() {
    SkinnedGdeSource src;
    // The last member is the texture slot, and the two slots cross over: skin takes slot 1 and
    // cloth slot 0. A decoder that used the material's index as the slot would therefore return
    // the wrong texture id.
    src.materials = {{"skin", 1, 1, 1}, {"cloth", 2, 1, 0}};
    src.textures = {0xAAAA0001u, 0xBBBB0002u};
    src.bones.resize(3);
    src.bones[0].id = 40;
    src.bones[0].inverse_bind[12] = 8.0f;  // stored as 1, 2, 3
    src.bones[0].inverse_bind[13] = 16.0f;
    src.bones[0].inverse_bind[14] = 24.0f;
    src.bones[0].rest.translation[0] = 1.0f;  // stored as 100, 0, -50
    src.bones[0].rest.translation[2] = -0.5f;
    // Bones 0 and 2 keep the default parent, which decodes as kRootBone. A bone that names itself
    // as parent is an invalid hierarchy.
    src.bones[1].parent = 0;
    src.bones[1].id = 41;
    // With the 0.8 below this makes a unit quaternion, since 0.36 + 0.64 = 1.
    src.bones[1].rest.rotation[1] = 0.6f;
    src.bones[1].rest.rotation[3] = 0.8f;
    src.bones[1].rest.scale[2] = 2.0f;
    src.bones[2].id = 7;

    SkinPacketSource first;
    first.material = 1;
    first.part = 3;
    // Maps the six weight slots to bone indices. Both palettes repeat bones, and the decoded
    // vertex must still list the six entries in slot order, without merging the repeats.
    first.palette = {2, 1, 0, 0, 1, 2};
    first.strips = {strip_of(4, 0.0f), strip_of(3, -3.0f)};
    SkinPacketSource second;
    second.material = 0;
    second.part = 15;
    second.palette = {0, 1, 2, 2, 1, 0};
    SkinStripSource s = strip_of(5, 1.0f);
    // Adds up to 127 and uses slots 4 and 5, which are stored beside the uv and not with the first
    // four weights. A decoder that read only the first four would lose 27 of the 127.
    s.vertices[0].weights = {60, 40, 0, 0, 20, 7};
    s.close = false;
    second.strips = {s};
    src.packets = {first, second};
    return src;
}

Bytes sample_asset(SkinnedGdeLayout* layout = nullptr) { return write_skinned_gde(sample_source(), layout); }

// Offsets inside a packet of strips written with headers: STCYCL and NOP come first.
struct StripAt {
    // Each member is the offset of a 4-byte command word, with its data starting 4 bytes later.
    // That is why the tests add 4 to reach the data, and 2 or 3 to reach the command's count or
    // opcode byte.
    std::uint32_t header, weights, normals, uvs, positions, close;
};
// Rebuilds the offsets from the vertex count n: the header takes 4 + 16 bytes, weights and normals
// 4 bytes per vertex, uvs 8 and positions 6, the last rounded up to a multiple of 4. For n = 4 the
// members lie 0, 20, 40, 60, 96 and 124 bytes from start; for n = 5 the 30 position bytes take 32.
// It must match the order in which the writer emits attributes, or the patches below hit the wrong
// command.
StripAt strip_at(std::uint32_t start, std::uint32_t n) {
    StripAt s;
    s.header = start;
    s.weights = start + 20;
    s.normals = s.weights + 4 + 4 * n;
    s.uvs = s.normals + 4 + 4 * n;
    s.positions = s.uvs + 4 + 8 * n;
    s.close = s.positions + 4 + (6 * n + 3) / 4 * 4;
    return s;
}
// The 8 skips the two 4-byte words STCYCL and NOP. The 4 is the vertex count of the sample's first
// strip and must follow any change to sample_source.
StripAt first_strip(const SkinnedGdeLayout& l) { return strip_at(l.packets[0] + 8, 4); }

// Lends the buffer to a ByteWriter by moving it in and out, so the bytes are not copied. Some
// tests pass the current size as the offset to append a word, so put_u32 has to grow the buffer
// there.
void put_word(Bytes& b, std::size_t at, std::uint32_t v) {
    ByteWriter w{std::move(b)};
    w.put_u32(at, v);
    b = std::move(w.bytes);
}
void put_f32(Bytes& b, std::size_t at, float v) {
    ByteWriter w{std::move(b)};
    w.put_f32(at, v);
    b = std::move(w.bytes);
}
std::uint32_t get_u32(const Bytes& b, std::size_t at) { return span(b).u32_at(at); }

}  // namespace

TEST(SkinnedGde, RoundTripsSkeletonMaterialsAndStrips) {
    SkinnedGdeLayout layout;
    const Bytes bytes = sample_asset(&layout);
    SkinnedModel model;
    // Starts out filled so that the check for an empty string shows that a successful decode
    // clears an earlier message.
    std::string err = "stale";
    ASSERT_TRUE(pel::decode_skinned_gde(span(bytes), model, &err)) << err;
    EXPECT_EQ(err, "");

    // Bones: parents, ids, bind translation x 8 and rest translation x 0.01.
    ASSERT_EQ(model.bones.size(), 3u);
    EXPECT_EQ(span(bytes).f32_at(layout.bind_table + 48), 1.0f);
    EXPECT_EQ(span(bytes).f32_at(layout.bind_table + 56), 3.0f);
    EXPECT_EQ(span(bytes).f32_at(layout.rest_table + 32), 100.0f);
    EXPECT_EQ(span(bytes).f32_at(layout.rest_table + 40), -50.0f);
    const pel::Bone& b0 = model.bones[0];
    EXPECT_EQ(b0.parent, pel::kRootBone);
    EXPECT_EQ(b0.id, 40);
    EXPECT_EQ(b0.inverse_bind[12], 8.0f);
    EXPECT_EQ(b0.inverse_bind[13], 16.0f);
    EXPECT_EQ(b0.inverse_bind[14], 24.0f);
    EXPECT_EQ(b0.inverse_bind[15], 1.0f);
    EXPECT_FLOAT_EQ(b0.rest.translation[0], 1.0f);
    EXPECT_FLOAT_EQ(b0.rest.translation[2], -0.5f);
    EXPECT_EQ(model.bones[1].parent, 0);
    EXPECT_EQ(model.bones[1].rest.rotation[1], 0.6f);
    EXPECT_EQ(model.bones[1].rest.scale[2], 2.0f);
    EXPECT_EQ(model.bones[2].parent, pel::kRootBone);
    EXPECT_EQ(model.bones[2].id, 7);

    // One mesh comes out per strip, not per packet: two from packet 0 and one from packet 1, in
    // display list order. Material and part belong to the packet, so meshes 0 and 1 share them.
    ASSERT_EQ(model.meshes.size(), 3u);
    const pel::SkinMesh& a = model.meshes[0];
    EXPECT_EQ(a.material.material_name, "cloth");
    EXPECT_EQ(a.material.texture_id, 0xAAAA0001u);
    EXPECT_EQ(a.material.texture_index, -1);
    EXPECT_EQ(a.material.alpha_ref, 0.0f);  // the alpha byte is not read
    EXPECT_EQ(a.part, 3);
    // The second triangle of a strip runs opposite to the first, so its last two indices are
    // swapped to keep one winding: 1, 3, 2 instead of 1, 2, 3. The five-vertex strip further down
    // shows the third triangle back in plain order, 2, 3, 4.
    EXPECT_EQ(a.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(model.meshes[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(model.meshes[1].part, 3);
    const pel::SkinMesh& c = model.meshes[2];
    EXPECT_EQ(c.material.material_name, "skin");
    EXPECT_EQ(c.material.texture_id, 0xBBBB0002u);
    EXPECT_EQ(c.part, 15);
    EXPECT_EQ(c.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4}));

    const pel::SkinVertex& v = a.vertices[3];
    EXPECT_EQ(v.position[0], 1.5f);
    EXPECT_EQ(v.position[1], 0.25f);
    EXPECT_EQ(v.position[2], -8.0f);  // raw 0
    EXPECT_EQ(v.normal[0], 0.0f);
    EXPECT_EQ(v.normal[1], 1.0f);
    EXPECT_EQ(v.normal[2], -1.0f);
    EXPECT_EQ(v.uv[0], 0.75f);
    EXPECT_EQ(v.uv[1], -0.25f);
    EXPECT_EQ(std::vector<std::uint8_t>(v.bones, v.bones + 6), (std::vector<std::uint8_t>{2, 1, 0, 0, 1, 2}));
    EXPECT_EQ(v.weights[0], 1.0f);
    EXPECT_EQ(std::vector<std::uint8_t>(c.vertices[0].bones, c.vertices[0].bones + 6),
              (std::vector<std::uint8_t>{0, 1, 2, 2, 1, 0}));
    // Stored weights are divided by 127, so 60 becomes about 0.472 and the six together come to 1.
    const float expected[6] = {60 / 127.0f, 40 / 127.0f, 0, 0, 20 / 127.0f, 7 / 127.0f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(c.vertices[0].weights[k], expected[k]);
}

TEST(SkinnedGde, MaterialRowsAndBoneIds) {
    // The textured flag is the u16 at +112: bytes at +114 do not make a material textured.
    SkinnedGdeSource src = sample_source();
    // Material 1 is used by mesh 0 and material 0 by mesh 2, so each of the two ways to end up
    // with texture id 0 has its own mesh below.
    src.materials[1].textured = 0;
    src.materials[0].kind = 0;  // kind 0 keeps texture id 0 whatever the slot holds
    // Far outside the two textures. The decode still succeeds, because the slot of a kind 0
    // material is not checked, while slot 2 on the unchanged sample is an error.
    src.materials[0].texture_slot = 200;
    // Without an id table each bone's id falls back to its index, which the loop below checks.
    src.bone_ids = false;
    SkinnedGdeLayout layout;
    Bytes bytes = write_skinned_gde(src, &layout);
    // Material rows are 248 bytes long, so this is byte 114 of row 1, just after the two flag
    // bytes at 112 and 113. A decoder that read the flag as 32 bits would see 0x00010000 and take
    // the row as textured.
    bytes[layout.material_table + 248 + 114] = 1;
    SkinnedModel model;
    ASSERT_TRUE(pel::decode_skinned_gde(span(bytes), model));
    EXPECT_EQ(model.meshes[0].material.texture_id, 0u);
    EXPECT_EQ(model.meshes[2].material.texture_id, 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(model.bones[i].id, i);

    // An id table that does not fit counts as none.
    put_word(bytes, layout.skeleton + 16, static_cast<std::uint32_t>(bytes.size() - 2));
    ASSERT_TRUE(pel::decode_skinned_gde(span(bytes), model));
    EXPECT_EQ(model.bones[2].id, 2);
}

// Each case damages a fresh copy of the sample and names the message that must result. The decoder
// stops at its first error, so a mutation has to leave the fields checked earlier intact or a
// different message appears.
TEST(SkinnedGde, ReportsEachMalformedField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using L = const SkinnedGdeLayout&;
    struct Case { const char* error; std::function<void(Bytes&, L)> mutate; };
    // Many values sit right at a limit of the sample. Packet rows are 16 bytes and there are two,
    // so packet_table + 32 is one past the last, + 8 falls inside a row and - 16 lies before the
    // table. 0xFA060000 names palette slot 6 of slots 0 to 5, 0xFA000003 names bone 3 of 0 to 2,
    // and 0xFC000002 names material 2 of 0 to 1. Bind records are 80 bytes and rest records 48,
    // which gives the multiples used to reach bones 1 and 2.
    const Case cases[] = {
        {"Unsupported skinned GDE", [](Bytes& b, L) { b.resize(59); }},
        {"Unsupported skinned GDE", [](Bytes& b, L) { b[0] = 2; }},
        {"Unsupported skinned GDE", [](Bytes& b, L) { put_word(b, 4, 0x10000000u); }},
        {"Invalid skinned tables", [](Bytes& b, L) { put_word(b, 8, 0); }},
        {"Invalid skinned tables", [](Bytes& b, L) { put_word(b, 8, 65); }},
        {"Invalid skinned tables", [](Bytes& b, L) { put_word(b, 16, 257); }},
        {"Invalid skinned tables", [](Bytes& b, L) { put_word(b, 12, static_cast<std::uint32_t>(b.size() - 400)); }},
        {"Invalid skinned tables", [](Bytes& b, L) { put_word(b, 20, 0xFFFFFFF0u); }},
        {"Invalid skinned tables", [](Bytes& b, L l) { put_word(b, l.render_header, 3); }},
        {"Invalid skinned tables", [](Bytes& b, L) { put_word(b, 28, static_cast<std::uint32_t>(b.size() - 40)); }},
        {"Invalid skinned tables", [](Bytes& b, L l) { b[l.skeleton] = 0x45; }},
        {"Invalid skeleton", [](Bytes& b, L l) { put_word(b, l.skeleton + 4, 0); }},
        {"Invalid skeleton", [](Bytes& b, L l) { put_word(b, l.skeleton + 4, 256); }},
        {"Invalid skeleton", [](Bytes& b, L l) { put_word(b, l.skeleton + 12, static_cast<std::uint32_t>(b.size() - 100)); }},
        {"Invalid skeleton hierarchy", [](Bytes& b, L l) { b[l.bind_table + 68] = 0; }},
        {"Invalid skeleton hierarchy", [](Bytes& b, L l) { b[l.bind_table + 80 + 68] = 1; }},
        {"Invalid bind matrix", [nan](Bytes& b, L l) { put_f32(b, l.bind_table + 80 * 2 + 20, nan); }},
        {"Invalid bind matrix", [](Bytes& b, L l) { put_f32(b, l.bind_table + 52, 3e38f); }},  // x 8 overflows
        {"Invalid bone rotation", [inf](Bytes& b, L l) { put_f32(b, l.rest_table + 48 + 8, inf); }},
        {"Invalid bone components", [nan](Bytes& b, L l) { put_f32(b, l.rest_table + 20, nan); }},
        {"Invalid bone components", [inf](Bytes& b, L l) { put_f32(b, l.rest_table + 48 * 2 + 40, -inf); }},
        {"Unsupported skin material passes", [](Bytes& b, L l) { put_word(b, l.material_table + 108, 3); }},
        {"Skin texture index out of range", [](Bytes& b, L l) { b[l.material_table + 116] = 2; }},
        {"Invalid skin packet table", [](Bytes& b, L l) { put_word(b, l.render_header + 4, 0); }},
        {"Invalid skin packet table", [](Bytes& b, L l) { put_word(b, l.render_header + 4, 100001); }},
        {"Invalid skin packet table", [](Bytes& b, L l) { put_word(b, l.render_header + 20, static_cast<std::uint32_t>(b.size() - 8)); }},
        {"Invalid display packet reference", [](Bytes& b, L l) { put_word(b, l.display_end - 4, 0x01000000u | (l.packet_table + 8)); }},
        {"Invalid display packet reference", [](Bytes& b, L l) { put_word(b, l.display_end - 4, 0x01000000u | (l.packet_table - 16)); }},
        {"Invalid display packet reference", [](Bytes& b, L l) { put_word(b, l.display_end - 4, 0x01000000u | (l.packet_table + 32)); }},
        {"Invalid skin VIF extent", [](Bytes& b, L l) { put_word(b, l.packet_table + 8, 0); }},
        {"Invalid skin VIF extent", [](Bytes& b, L l) { put_word(b, l.packet_table + 12, static_cast<std::uint32_t>(b.size() - 16)); }},
        {"Truncated skin VIF", [](Bytes& b, L l) { put_word(b, l.packet_table + 8, get_u32(b, l.packet_table + 8) + 2); }},
        {"Masked skin VIF unsupported", [](Bytes& b, L l) { b[first_strip(l).weights + 3] = 0x7E; }},
        {"Truncated skin attributes", [](Bytes& b, L l) { put_word(b, l.packet_table + 8, first_strip(l).positions + 8 - l.packets[0]); }},
        {"Invalid skin strip count", [](Bytes& b, L l) { put_word(b, first_strip(l).header + 4, 0x8000u); }},
        {"Invalid skin strip count", [](Bytes& b, L l) { put_word(b, first_strip(l).header + 4, 0x8000u | 257); }},
        {"Inconsistent skin vertex count", [](Bytes& b, L l) { b[first_strip(l).normals + 2] = 5; }},
        {"Unsupported skin attributes", [](Bytes& b, L l) { b[first_strip(l).weights] = 4; }},
        {"Unsupported skin attributes", [](Bytes& b, L l) { b[first_strip(l).uvs + 3] = 0x6C; }},
        {"Filling skin VIF unsupported", [](Bytes& b, L l) { b[l.packets[0] + 1] = 5; }},
        {"Incomplete or malformed skin strip", [](Bytes& b, L l) { b[first_strip(l).weights + 4] = 0; }},
        {"Incomplete or malformed skin strip", [](Bytes& b, L l) { b[first_strip(l).weights + 5] = 128; }},
        {"Incomplete or malformed skin strip", [](Bytes& b, L l) { b[first_strip(l).header + 4 + 5] = 0x80; }},  // primitive 3
        {"Unsupported skin VIF command", [](Bytes& b, L l) { b[l.packets[0] + 7] = 0x50; }},
        {"Incomplete final skin strip", [](Bytes& b, L l) { put_word(b, strip_at(l.packets[1] + 8, 5).weights + 8, 0); }},
        {"Invalid skin palette", [](Bytes& b, L l) { put_word(b, l.display_list + 4 * 3, 0xFA060000u); }},
        {"Invalid skin palette", [](Bytes& b, L l) { put_word(b, l.display_list + 4 * 3, 0xFA000003u); }},
        {"Invalid skin material", [](Bytes& b, L l) { put_word(b, l.display_list + 4, 0xFC000002u); }},
        {"Unsupported skin display command", [](Bytes& b, L l) { put_word(b, l.display_list, 0x02000000u); }},
        {"Unterminated or empty skin display list", [](Bytes& b, L l) { put_word(b, l.render_header + 24, l.display_end); }},
        {"Unterminated or empty skin display list", [](Bytes& b, L l) {
             // Starts the list on the last word of the bytes. The next statement makes that word
             // 0, which is ignored, so the walk runs out of input without meeting an end word.
             put_word(b, l.render_header + 24, static_cast<std::uint32_t>(b.size() - 4));
             put_word(b, b.size() - 4, 0);
         }},
    };
    SkinnedGdeLayout layout;
    const Bytes good = sample_asset(&layout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Bytes bytes = good;
        c.mutate(bytes, layout);
        SkinnedModel model;
        // Gives the model old content, so the emptiness check after the failure shows that the
        // decoder cleared it.
        model.bones.resize(2);
        std::string err;
        EXPECT_FALSE(pel::decode_skinned_gde(span(bytes), model, &err));
        EXPECT_EQ(err, c.error);
        EXPECT_TRUE(model.bones.empty() && model.meshes.empty());
    }
}

// Pins the display list limit from both sides: an end word in position 100,000 is accepted and one
// in position 100,001 is not.
TEST(SkinnedGde, DisplayListEndsByItsHundredThousandthWord) {
    SkinnedGdeLayout layout;
    Bytes base = sample_asset(&layout);
    // The list has 9 + fillers + 1 words. With 99,990 fillers the end word is the 100,000th and
    // decoding succeeds; with 99,991 it is the 100,001st and decoding fails.
    for (std::uint32_t fillers : {100000u - 10, 100000u - 9}) {
        // The list: packet 0's nine words, fillers ignored words, then the end word.
        Bytes bytes = base;
        const auto list = static_cast<std::uint32_t>(bytes.size());
        bytes.insert(bytes.end(), bytes.begin() + layout.display_list + 4, bytes.begin() + layout.display_list + 40);
        bytes.resize(bytes.size() + 4 * std::size_t{fillers}, 0);
        put_word(bytes, bytes.size(), 0xFE000000u);
        // Redirects the render header to the appended list. The original list stays in the bytes
        // but is no longer walked.
        put_word(bytes, layout.render_header + 24, list);
        SkinnedModel model;
        std::string err;
        EXPECT_EQ(pel::decode_skinned_gde(span(bytes), model, &err), fillers == 100000u - 10) << err;
    }
}

TEST(SkinnedGde, StripHeaderRulesAndEmittedAttributes) {
    // A strip without its own header reuses the previous one.
    SkinnedGdeSource src = sample_source();
    // The replacement has 4 vertices where the sample's second strip has 3, because the count now
    // comes from the first strip's header and the attributes must agree with it.
    src.packets[0].strips[1] = strip_of(4, -3.0f);
    src.packets[0].strips[1].header = false;
    SkinnedModel model;
    ASSERT_TRUE(pel::decode_skinned_gde(span(write_skinned_gde(src)), model));
    EXPECT_EQ(model.meshes[1].vertices.size(), 4u);

    // A new header with a larger count while the old strip's attributes are
    // loaded: emitting must not read them past what they were unpacked with.
    // The bytes that follow each attribute are chosen so that reading on
    // would still give weights that pass.
    {
        SkinnedGdeLayout layout;
        Bytes bytes = sample_asset(&layout);
        ByteWriter vif;
        // Writes one VIF command word: a 16-bit immediate, the count and the opcode, lowest byte
        // first. For the unpacks below the immediate is the destination slot: 0 header, 1 weights,
        // 2 normals, 3 uvs, 5 positions.
        auto code = [&vif](std::uint16_t imm, std::uint8_t num, std::uint8_t cmd) {
            vif.u16(imm);
            vif.u8(num);
            vif.u8(cmd);
        };
        // Unpacks one 16-byte tag that holds the vertex count in its low bits and the primitive
        // from bit 47 up, where 4 is a triangle strip.
        auto header = [&](std::uint32_t n) {
            code(0, 1, 0x6C);
            vif.u64(n | (std::uint64_t{4} << 47));  // no end-of-packet bit
            vif.u64(0);
        };
        header(3);
        // Three rows of 8 bytes. A fourth row would run into the normals command and the first
        // normal, whose bytes 64, 0, 64, 0 read as 64 and 64 for weights 4 and 5, both within
        // range.
        code(3, 3, 0x6D);  // u, v, weights 4 and 5
        for (int i = 0; i < 3; ++i) vif.zeros(8);
        code(2, 3, 0x6E);  // normals (64, 0, 64)
        for (int i = 0; i < 3; ++i) vif.raw(std::vector<std::uint8_t>{64, 0, 64, 0});
        // A fourth row here would take the bytes 0, 0, 1, 0x6C of the next header's command word,
        // each below 128. Weight checks alone would let it through, so the decoder must compare
        // row counts.
        code(1, 3, 0x6E);  // weights
        for (int i = 0; i < 3; ++i) vif.raw(std::vector<std::uint8_t>{127, 0, 0, 0});
        // Raises the count to 5 while weights, normals and uvs still hold 3 rows. Only the
        // positions that follow match the new count.
        header(5);
        code(5, 5, 0x69);
        vif.zeros(32);
        code(0, 0, 0x17);
        const auto at = static_cast<std::uint32_t>(bytes.size());
        bytes.insert(bytes.end(), vif.bytes.begin(), vif.bytes.end());
        // Packet 0's row now gives the size and offset of the hand-made commands appended at the
        // end. Its old data stays where it was, and packet 1 is untouched.
        put_word(bytes, layout.packet_table + 8, static_cast<std::uint32_t>(vif.size()));
        put_word(bytes, layout.packet_table + 12, at);
        std::string err;
        EXPECT_FALSE(pel::decode_skinned_gde(span(bytes), model, &err));
        EXPECT_EQ(err, "Incomplete or malformed skin strip");
    }

    // Emitted attributes are cleared: a second MSCNT with only positions fails.
    src = sample_source();
    std::string err;
    SkinStripSource positions_only = strip_of(4, 0.0f);
    // The header does carry over, as the first part of this test shows, so the failure must come
    // from the attributes cleared after the first strip.
    positions_only.header = false;
    positions_only.attributes = kSkinPositions;
    src.packets[0].strips = {strip_of(4, 0.0f), positions_only};
    EXPECT_FALSE(pel::decode_skinned_gde(span(write_skinned_gde(src)), model, &err));
    EXPECT_EQ(err, "Incomplete or malformed skin strip");
}

// A few bytes of display list can ask for a lot of output, so the decoder limits both the data it
// walks, in proportion to the asset's size, and the total number of vertices. Both limits give the
// same message, and the padding argument decides which one is reached.
TEST(SkinnedGde, RepeatedPacketReferencesAreBounded) {
    // One packet named again and again by the display list.
    auto repeated = [](std::uint32_t times, std::size_t padding) {
        SkinnedGdeSource src = sample_source();
        src.packets.resize(1);
        // 256 is the largest strip count the decoder takes, so each reference adds as many
        // vertices as one strip can.
        src.packets[0].strips = {strip_of(256, -8.0f)};
        SkinnedGdeLayout layout;
        Bytes bytes = write_skinned_gde(src, &layout);
        const auto list = static_cast<std::uint32_t>(bytes.size());
        // The word just before the end word is the sample's packet reference. The new list repeats
        // it with no material or palette words in front, which the decoder accepts.
        const std::uint32_t word = get_u32(bytes, layout.display_end - 4);
        for (std::uint32_t i = 0; i < times; ++i) put_word(bytes, bytes.size(), word);
        put_word(bytes, bytes.size(), 0xFE000000u);
        // The zeros come after the end word and are never walked as list words. They only enlarge
        // the asset, and with it the amount of data the decoder may read.
        bytes.resize(bytes.size() + padding, 0);
        put_word(bytes, layout.render_header + 24, list);
        return bytes;
    };
    SkinnedModel model;
    std::string err;
    EXPECT_TRUE(pel::decode_skinned_gde(span(repeated(10, 0)), model, &err)) << err;
    EXPECT_EQ(model.meshes.size(), 10u);
    // Walking the packet far more often than the asset's size allows.
    EXPECT_FALSE(pel::decode_skinned_gde(span(repeated(200, 0)), model, &err));
    EXPECT_EQ(err, "Skinned model too large");
    // Enough room to walk it, but more vertices than any model may have.
    const std::uint32_t times = pel::kSkinMaxVertices / 256 + 1;
    // One walk of the packet reads about 5,680 bytes: 8 before the strip, 5,668 up to its closing
    // command and 4 for that. Allowing 6,000 per reference and dividing by the read factor pads
    // the asset enough for the vertex limit to be met first.
    EXPECT_FALSE(pel::decode_skinned_gde(span(repeated(times, times * 6000ull / pel::kSkinReadFactor)), model, &err));
    EXPECT_EQ(err, "Skinned model too large");
}

// Covers which headers the scan accepts and that it carries on after a rejected one: asset 15 lies
// behind both an empty and an oversized asset and is still found.
TEST(GdeScan, WalksAlignedHeaders) {
    ByteWriter w;
    w.zeros(16);  // the first header sits 16 bytes in
    append_asset(w, {11, "C:\\a\\first.mb.ps2.gde", Bytes(37, 0xEE)});
    // The next header begins at the next multiple of 16. The first asset ends at 16 + 192 + 37 =
    // 245, so 11 bytes of padding lead to 256.
    const std::size_t second = w.size() + (16 - w.size() % 16) % 16;
    EXPECT_EQ(second, 16u + 192 + 48);  // 37 bytes round up to 48
    append_asset(w, {12, "C:\\b", Bytes(16, 1)});
    append_asset(w, {13, "C:\\empty", {}});                 // size 0: skipped
    // Taken before the append so that it is the offset of asset 14's header. This works because
    // the bytes so far already end on a multiple of 16: 256 + 208 + 192 = 656.
    const std::size_t big = w.size();
    append_asset(w, {14, "C:\\too big", Bytes(32, 0)});
    // The size field is 104 bytes into the header. The data starts at 656 + 192 = 848, so 1,000
    // bytes would end at 1,848, beyond the 1,296 bytes of the finished buffer.
    w.put_u32(big + 104, 1000);                             // runs past the end: skipped
    append_asset(w, {15, std::string("C:\\") + std::string(100, 'x'), Bytes(4, 9)});
    append_asset(w, {16, "D:\\other", Bytes(4, 9)});       // not a header
    w.align(16);

    const std::vector<pel::GdeEntry> found = pel::scan_gde_assets({w.bytes.data(), w.size()});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].id, 11u);
    EXPECT_EQ(found[0].path, "C:\\a\\first.mb.ps2.gde");
    EXPECT_EQ(found[0].data.size, 37u);
    // The entry points into the scanned buffer and holds no copy, so w must stay alive and
    // unchanged while the results are used.
    EXPECT_EQ(found[0].data.data, w.bytes.data() + 16 + 192);
    EXPECT_EQ(found[1].id, 12u);
    EXPECT_EQ(found[2].id, 15u);
    // The path written is 103 characters long, 3 for the drive and 100 for the x's, and comes back
    // cut to 96.
    EXPECT_EQ(found[2].path.size(), 96u);
    // One byte short of a 192-byte header, so there is nothing to accept.
    EXPECT_TRUE(pel::scan_gde_assets({w.bytes.data(), 191}).empty());
}
