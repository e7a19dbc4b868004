/*
 * Checks the GDE model decoder and the VIF packet parser under it against files built in memory.
 * def describes a model, write_gde turns it into bytes and records where each table landed, and
 * decode or decode_error runs the full path from header to meshes. Strips become triangle lists,
 * and streams that name the same material are merged into one mesh. The failure tests patch one
 * field through the recorded offsets and compare the exact message, so they also pin down which
 * check refuses the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "authoring/gde_writer.h"
#include "formats/gde.h"
#include "formats/gde_strips.h"
#include "formats/vif.h"

namespace {

using namespace pel::authoring;

// The three types share their upper bits, which the header reader checks as a family; the low bits
// pick the decoder.
constexpr std::uint32_t kStatic = 0x10000000, kShrub = 0x10000003, kRigid = 0x10000004;

// The span is built from the vector's pointer and length, so the vector must stay alive and
// unchanged in size while the span is in use.
pel::ByteSpan model_span(const std::vector<std::uint8_t>& b) { return {b.data(), b.size()}; }

GdeVertex vtx(std::int16_t x, std::int16_t y, std::int16_t z) {
    GdeVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// A strip of n vertices at distinct positions.
GdeStrip strip(int n, std::int16_t offset = 0) {
    GdeStrip s;
    // x rises by one per vertex while y alternates between 0 and 1. Any three neighbours therefore
    // form a real triangle, and a test that wants a degenerate one has to make it by hand.
    for (int i = 0; i < n; ++i) s.vertices.push_back(vtx(static_cast<std::int16_t>(offset + i), static_cast<std::int16_t>(i % 2), 0));
    return s;
}

// Stream i draws with material i, and one material exists even when there are no streams. The
// default scale gives a factor of exactly 1 for rigid and shrub models, since 6553600 gives 2 in
// the scale test. Static models reach a factor of 1 at 100, so static callers pass that value.
GdeSpec def(std::uint32_t type, std::vector<std::vector<GdeStrip>> streams, float scale = 3276800.0f) {
    GdeSpec s;
    s.type = type;
    for (std::size_t i = 0; i < std::max<std::size_t>(streams.size(), 1); ++i)
        s.materials.push_back({"mat_" + std::to_string(i), 1, true, 0, 0});
    s.texture_ids = {0x1234};
    GdeLodSpec lod;
    lod.scale = scale;
    for (std::size_t i = 0; i < streams.size(); ++i)
        lod.streams.push_back({static_cast<std::uint8_t>(i), 0, vif_strips(streams[i])});
    s.lods.push_back(lod);
    return s;
}

// Uses EXPECT rather than ASSERT because an ASSERT macro cannot be used in a function that returns
// a value. After a failure the test goes on with whatever model is left, so callers check the mesh
// count before indexing where it matters.
pel::GdeModel decode(const std::vector<std::uint8_t>& bytes) {
    pel::GdeModel m;
    std::string err = "stale";
    EXPECT_TRUE(pel::decode_gde_asset(model_span(bytes), m, &err)) << err;
    EXPECT_EQ(err, "");
    return m;
}

std::string decode_error(const std::vector<std::uint8_t>& bytes) {
    pel::GdeModel m;
    // The marker shows that a failed decode resets the model instead of leaving the caller's
    // values; the category must come back as terrain.
    m.category = "stale";
    std::string err;
    EXPECT_FALSE(pel::decode_gde_asset(model_span(bytes), m, &err));
    EXPECT_TRUE(m.meshes.empty());
    EXPECT_EQ(m.category, "terrain");
    return err;
}

using Triangles = std::vector<std::uint32_t>;

}  // namespace

TEST(GdeStrips, AlternatingWindingAndDegenerateSplits) {
    // With vertices 1 and 2 equal, the first two triangles of this strip collapse and only the
    // third survives. It sits at an even position, so it keeps its order as 10, 11, 12.
    GdeStrip repeat = strip(5, 100);
    repeat.vertices[2] = repeat.vertices[1];
    // Same x, y, z as vertex 0 but other attributes: still degenerate.
    GdeStrip same_xyz = strip(3, 200);
    same_xyz.vertices[2].x = same_xyz.vertices[0].x;
    same_xyz.vertices[2].y = same_xyz.vertices[0].y;
    same_xyz.vertices[2].u = 99;
    const pel::GdeModel m = decode(write_gde(def(kRigid, {{strip(3), strip(5, 10), repeat, same_xyz}})).bytes);
    ASSERT_EQ(m.meshes.size(), 1u);
    const pel::GdeMesh& mesh = m.meshes[0];
    EXPECT_EQ(mesh.vertex_count(), 16u);
    // The second strip holds vertices 3 to 7. Its middle triangle is written 4, 6, 5 instead of 4,
    // 5, 6, because every other triangle in a strip faces the opposite way. Winding starts afresh
    // with each strip. Dropped triangles do not remove vertices, so all 3 + 5 + 5 + 3 = 16 remain
    // and the later indices count them.
    EXPECT_EQ(mesh.indices, (Triangles{0, 1, 2, 3, 4, 5, 4, 6, 5, 5, 6, 7, 10, 11, 12}));
    EXPECT_EQ(mesh.normals.size(), 48u);
    EXPECT_EQ(mesh.uvs.size(), 32u);
    EXPECT_EQ(mesh.colors.size(), 64u);
}

TEST(GdeStrips, VertexLimitLeavesTheMeshUntouched) {
    const std::vector<std::uint8_t> vif = vif_strips({strip(3), strip(3, 10)});
    pel::GdeMesh mesh;
    // The two strips hold 6 vertices. With a limit of 5 the first strip would fit on its own, yet
    // nothing may be written, so a caller never sees half a mesh. A limit equal to the total is
    // accepted.
    EXPECT_FALSE(pel::unpack_vif_streams(model_span(vif), mesh, 1.0f, 256.0f, 5));
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(pel::unpack_vif_streams(model_span(vif), mesh, 1.0f, 256.0f, 6));
    EXPECT_EQ(mesh.vertex_count(), 6u);
}

TEST(GdeStrips, ScaleFactorsAndUvDivisors) {
    struct Case { std::uint32_t type; float scale; float multiplier; float divisor; };
    // Each scale is chosen to give a factor of 2: static models divide it by 100, rigid and shrub
    // models by 3276800. UVs divide by 256 for static models and by 1024 for the others, so u =
    // 512 becomes 2 or 0.5.
    const Case cases[] = {
        {kStatic, 200.0f, 2.0f, 256.0f},
        {kRigid, 6553600.0f, 2.0f, 1024.0f},
        {kShrub, 6553600.0f, 2.0f, 1024.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        GdeStrip s = strip(3);
        // Covers a negative value and the largest 16-bit one. Doubling 32767 gives 65534, which no
        // longer fits in 16 bits, so the scaling has to happen in floating point.
        s.vertices[0] = vtx(100, -300, 32767);
        s.vertices[0].u = 512;
        s.vertices[0].v = -256;
        s.v4_positions = c.type == kShrub;  // V4-16 positions, 8 bytes each
        const pel::GdeModel m = decode(write_gde(def(c.type, {{s}}, c.scale)).bytes);
        ASSERT_EQ(m.meshes.size(), 1u);
        const pel::GdeMesh& mesh = m.meshes[0];
        EXPECT_FLOAT_EQ(mesh.positions[0], 100 * c.multiplier);
        EXPECT_FLOAT_EQ(mesh.positions[1], -300 * c.multiplier);
        EXPECT_FLOAT_EQ(mesh.positions[2], 32767 * c.multiplier);
        // Elements 3 and 4 are x and y of the second vertex, which strip placed at (1, 1).
        EXPECT_FLOAT_EQ(mesh.positions[3], 1 * c.multiplier);
        EXPECT_FLOAT_EQ(mesh.positions[4], 1 * c.multiplier);
        EXPECT_FLOAT_EQ(mesh.uvs[0], 512 / c.divisor);
        EXPECT_FLOAT_EQ(mesh.uvs[1], -256 / c.divisor);
        EXPECT_EQ(m.is_static, c.type == kStatic);
        EXPECT_EQ(m.category, c.type == kShrub ? "shrub" : "prop");
        EXPECT_EQ(m.name, "");
        EXPECT_EQ(m.id, 0u);
    }
}

TEST(GdeStrips, ColoursNormalsAndAbsentStreams) {
    GdeStrip s = strip(3);
    // Stored colours use 0x80 as full intensity and are doubled with a cap at 255. So 0x40 becomes
    // 0x80, 0x7F becomes 0xFE, and both 0x80 and 0xFF end at 255.
    s.vertices[0].color[0] = 0x80;
    s.vertices[0].color[1] = 0x40;
    s.vertices[0].color[2] = 0x7F;
    s.vertices[0].color[3] = 0xFF;
    // The vector (30, 0, -40) has length 50 and normalizes to (0.6, 0, -0.8). The second vertex
    // has a zero normal, which must stay zero rather than be divided by its own length.
    s.vertices[0].normal[0] = 30;
    s.vertices[0].normal[1] = 0;
    s.vertices[0].normal[2] = -40;
    s.vertices[1].normal[0] = 0;
    s.vertices[1].normal[1] = 0;
    s.vertices[1].normal[2] = 0;
    GdeStrip bare = strip(3, 50);
    bare.uvs = bare.colors = bare.normals = false;
    // The value 77 must not reach the mesh, because the strip is written without its UV stream.
    // This strip's first vertex is number 3 in the mesh, hence the offsets 12, 6 and 9 into
    // colours, UVs and normals below.
    bare.vertices[0].u = 77;
    const pel::GdeModel m = decode(write_gde(def(kRigid, {{s, bare}})).bytes);
    const pel::GdeMesh& mesh = m.meshes[0];
    EXPECT_EQ(std::vector<std::uint8_t>(mesh.colors.begin(), mesh.colors.begin() + 4),
              (std::vector<std::uint8_t>{255, 0x80, 0xFE, 255}));
    EXPECT_FLOAT_EQ(mesh.normals[0], 0.6f);
    EXPECT_FLOAT_EQ(mesh.normals[1], 0.0f);
    EXPECT_FLOAT_EQ(mesh.normals[2], -0.8f);
    EXPECT_EQ(std::vector<float>(mesh.normals.begin() + 3, mesh.normals.begin() + 6), (std::vector<float>{0, 0, 0}));
    // Without its streams a vertex is white, untextured and without a normal.
    EXPECT_EQ(std::vector<std::uint8_t>(mesh.colors.begin() + 12, mesh.colors.begin() + 16),
              (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(std::vector<float>(mesh.uvs.begin() + 6, mesh.uvs.begin() + 8), (std::vector<float>{0, 0}));
    EXPECT_EQ(std::vector<float>(mesh.normals.begin() + 9, mesh.normals.begin() + 12), (std::vector<float>{0, 0, 0}));
}

TEST(GdeModel, MaterialsAndAlphaBlend) {
    // Six streams start out on materials 0 to 5, and the edits below give each material a
    // different mix of name, kind, texture slot and alpha mode. Material 4 keeps what def gave it.
    GdeSpec s = def(kStatic, {{strip(3)}, {strip(3)}, {strip(4)}, {strip(3)}, {strip(3)}, {strip(3)}}, 100.0f);
    s.texture_ids = {0x1111, 0x2222};
    s.materials[0] = {"", 1, true, 1, 0};        // empty name, second texture, alpha 1/255
    s.materials[1] = {"glass", 2, true, 0, 1};   // alpha test at 0.5
    s.materials[2] = {"", 0, true, 1, 1};        // untextured kind: nothing else read
    s.materials[3] = {"plain", 1, false, 1, 7};  // not textured; other alpha mode
    s.materials.push_back({"unused", 1, true, 0, 0});
    GdeStrip blended = strip(3);
    // One blended strip is enough to mark the whole mesh, even though the strip before it in the
    // same stream is not blended.
    blended.alpha_blend = true;
    s.lods[0].streams[4].vif = vif_strips({strip(3), blended});
    // Stream 5 puts its strips into material 2.
    s.lods[0].streams[5].material = 2;
    const pel::GdeModel m = decode(write_gde(s).bytes);
    ASSERT_EQ(m.meshes.size(), 5u);  // material 5 received no triangle
    struct Expect { const char* name; std::uint32_t texture; float alpha; std::uint8_t blend; std::size_t vertices; };
    // An empty name falls back to mat plus the index without an underscore, which sets it apart
    // from the mat_4 that def wrote. Material 2 collects 4 vertices from its own stream and 3 from
    // stream 5. Materials without a texture get texture 0 and an alpha reference of 0.
    const Expect expect[] = {{"mat0", 0x2222, 1.0f / 255.0f, 0, 3}, {"glass", 0x1111, 0.5f, 0, 3},
                             {"mat2", 0, 0.0f, 0, 7},              {"plain", 0, 0.0f, 0, 3},
                             {"mat_4", 0x1111, 1.0f / 255.0f, 1, 6}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.meshes[i].material_name, expect[i].name);
        EXPECT_EQ(m.meshes[i].texture_id, expect[i].texture);
        EXPECT_EQ(m.meshes[i].texture_index, -1);
        EXPECT_FLOAT_EQ(m.meshes[i].alpha_ref, expect[i].alpha);
        EXPECT_EQ(m.meshes[i].alpha_blend, expect[i].blend);
        EXPECT_EQ(m.meshes[i].vertex_count(), expect[i].vertices);
        EXPECT_EQ(m.meshes[i].additive + m.meshes[i].effect + m.meshes[i].effect_repeat, 0);
    }
}

TEST(GdeModel, RigidLodsAndSkippedStreams) {
    // The first LOD has 3 vertices at factor 1 and the second has 4 at factor 2. Both the vertex
    // count and the x of vertex 1 therefore tell which one was decoded.
    GdeSpec s = def(kRigid, {{strip(3)}});
    GdeLodSpec far;
    far.scale = 6553600.0f;
    far.streams.push_back({0, 0, vif_strips({strip(4)})});
    far.streams.push_back({0, 0x10, {0xFF, 0xFF, 0xFF, 0xFF}});  // skipped, so never parsed
    s.lods.push_back(far);
    const std::vector<std::uint8_t> bytes = write_gde(s).bytes;
    pel::GdeHeader h;
    // The header is read once and then passed to each decode of the same bytes. It belongs to that
    // file, so it is read again below before the static model is decoded.
    ASSERT_TRUE(pel::read_gde_header(model_span(bytes), h));
    EXPECT_EQ(pel::gde_type(model_span(bytes)), kRigid);
    std::string err;
    for (std::uint32_t lod : {0u, 1u}) {
        pel::GdeModel m;
        ASSERT_TRUE(pel::decode_gde_model(model_span(bytes), h, m, &err, lod)) << err;
        ASSERT_EQ(m.meshes.size(), 1u);
        EXPECT_EQ(m.meshes[0].vertex_count(), lod == 0 ? 3u : 4u);
        EXPECT_FLOAT_EQ(m.meshes[0].positions[3], lod == 0 ? 1.0f : 2.0f);
    }
    pel::GdeModel m;
    // The file has two LODs, so 2 is the first index past the end. Only the rigid path checks it.
    EXPECT_FALSE(pel::decode_gde_model(model_span(bytes), h, m, &err, 2));
    EXPECT_EQ(err, "rigid LOD index out of range");

    // A static model ignores the LOD index.
    const std::vector<std::uint8_t> st = write_gde(def(kStatic, {{strip(3)}}, 100.0f)).bytes;
    ASSERT_TRUE(pel::read_gde_header(model_span(st), h));
    EXPECT_TRUE(pel::decode_gde_model(model_span(st), h, m, &err, 7)) << err;
    EXPECT_EQ(m.meshes.size(), 1u);
}

TEST(GdeModel, SharedPacketsAreBoundedByTheReadBudget) {
    // Two groups naming one cluster decode; hundreds of them hit the read budget and fail
    // instead of multiplying the geometry.
    GdeFile f = write_gde(def(kStatic, {{strip(3)}, {strip(3)}}, 100.0f));
    pel::GdeModel ok_model = decode(f.bytes);
    ASSERT_EQ(ok_model.meshes.size(), 2u);

    const std::size_t table = f.bytes.size();
    const int groups = 400;
    // Each row takes 8 bytes: material 0, a cluster count of 1 and the offset of the existing
    // cluster table. The rows go at the end of the file, so none of the offsets already stored in
    // it move.
    for (int g = 0; g < groups; ++g) {
        ByteWriter row;
        row.u16(0);
        row.u16(1);
        row.u32(static_cast<std::uint32_t>(f.cluster_table));
        f.bytes.insert(f.bytes.end(), row.bytes.begin(), row.bytes.end());
    }
    ByteWriter w;
    w.bytes = f.bytes;
    // Points the render header at the new rows: the group count is at 16 and the table offset at
    // 20. Until both are set the file still describes its original two groups.
    w.put_u32(f.render_header + 16, groups);
    w.put_u32(f.render_header + 20, static_cast<std::uint32_t>(table));
    const std::string err = decode_error(w.bytes);
    // The budget may run out at any of the three levels, so each of their messages is accepted.
    // Which one appears is not part of the contract.
    EXPECT_TRUE(err == "invalid static cluster table" || err == "invalid static packet table" ||
                err == "invalid static VIF packet")
        << err;
}

TEST(VifPackets, CommandSizesAndRefusals) {
    auto stream = [](std::function<void(VifWriter&)> fill) {
        VifWriter v;
        fill(v);
        return v.w.bytes;
    };
    // Twelve bytes are exactly two V3-16 elements, or three V4-8 elements in the last check, so no
    // padding is needed after them.
    const std::vector<std::uint8_t> data12(12, 0);
    struct Row { const char* what; std::vector<std::uint8_t> bytes; bool ok; std::size_t unpacks; };
    // Sizes follow from NUM or the immediate, and a NUM of 0 means 256. The MPG row is one byte
    // short of its 2,048. Three V4-5 elements take 6 bytes and are padded to 8, as data ends on a
    // word boundary. Three V3-16 elements take 18 bytes, padded to 20, so 16 are too few. A write
    // cycle longer than CL would fill in data the packet does not hold and is refused; 255 against
    // a WL of 0 is such a case.
    const Row rows[] = {
        {"codes with data are stepped over",
         stream([&](VifWriter& v) {
             v.code(0, 0, 0x20); v.w.u32(0xFFFFFFFF);          // STMASK
             v.code(0, 0, 0x30); v.w.zeros(16);                // STROW
             v.code(0, 0, 0x31); v.w.zeros(16);                // STCOL
             v.code(0, 2, 0x4A); v.w.zeros(16);                // MPG, 2 x 8 bytes
             v.code(3, 0, 0x50); v.w.zeros(48);                // DIRECT, 3 x 16 bytes
             v.code(0, 0, 0x94);                               // MSCAL with the interrupt bit
             v.unpack(9, 4, false, 2, data12);
             v.code(0, 0, 0x6A); v.w.zeros(256 * 3);           // V3-8 of NUM 0 = 256 elements
         }), true, 2},
        {"MPG of NUM 0 is 256 x 8 bytes", stream([](VifWriter& v) { v.code(0, 0, 0x4A); v.w.zeros(2047); }), false, 0},
        {"V4-5 data is two bytes a element", stream([](VifWriter& v) { v.code(0, 3, 0x6F); v.w.zeros(8); }), true, 1},
        {"unknown command", stream([](VifWriter& v) { v.code(0, 0, 0x12); }), false, 0},
        {"filling write", stream([&](VifWriter& v) { v.stcycl(1, 2); v.unpack(9, 4, false, 2, data12); }), false, 0},
        {"WL of 0 counts as 256", stream([&](VifWriter& v) { v.stcycl(255, 0); v.unpack(9, 4, false, 2, data12); }), false, 0},
        {"CL above WL", stream([&](VifWriter& v) { v.stcycl(4, 1); v.unpack(9, 4, false, 2, data12); }), true, 1},
        {"masked unpack", stream([](VifWriter& v) { v.code(0, 1, 0x79); v.w.zeros(8); }), false, 0},
        {"unpack data past the end", stream([](VifWriter& v) { v.code(0, 3, 0x69); v.w.zeros(16); }), false, 0},
        {"code cut short", {0, 0, 0}, false, 0},
        {"STROW cut short", stream([](VifWriter& v) { v.code(0, 0, 0x30); v.w.zeros(12); }), false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<pel::VifUnpack> out;
        EXPECT_EQ(pel::parse_vif_packets(model_span(r.bytes), out), r.ok);
        // The unpack count is compared only on success; what a refused stream leaves in the list
        // is not specified here.
        if (r.ok) {
            EXPECT_EQ(out.size(), r.unpacks);
        }
    }
    std::vector<pel::VifUnpack> out;
    // The leading NOP moves the unpack, so its data must be reported at 4 + 4 = 8. The address
    // 0x3FF fills all ten address bits while the unsigned flag is set above them in the same
    // immediate, which shows that the two are separated. Format 14 gives command 0x60 + 14 = 0x6E.
    const std::vector<std::uint8_t> one = stream([&](VifWriter& v) { v.code(0, 0, 0); v.unpack(14, 0x3FF, true, 3, data12); });
    ASSERT_TRUE(pel::parse_vif_packets(model_span(one), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].command, 0x6E);
    EXPECT_EQ(out[0].count, 3);
    EXPECT_EQ(out[0].address(), 0x3FFu);
    EXPECT_TRUE(out[0].is_unsigned());
    EXPECT_EQ(out[0].data, 8u);
}

TEST(GdeModel, Errors) {
    // Wraps hand-made commands in the cycle setting and the 16-byte padding, so that a row fails
    // for the commands it adds and not for its framing.
    auto custom_vif = [](std::function<void(VifWriter&)> fill) {
        VifWriter v;
        v.stcycl(1, 1);
        fill(v);
        v.pad16();
        return v.w.bytes;
    };
    // Builds a valid model first and then replaces the bytes of its only stream. The writer
    // computes lengths and offsets from the replacement, so the tables stay correct and only the
    // packet is at fault.
    auto with_stream = [](std::uint32_t type, std::vector<std::uint8_t> vif) {
        GdeSpec s = def(type, {{strip(3)}}, type == kStatic ? 100.0f : 3276800.0f);
        s.lods[0].streams[0].vif = std::move(vif);
        return write_gde(s);
    };
    // uv3 holds three V2-16 pairs and pos4 four V3-16 positions. All four positions are equal, so
    // a packet that was wrongly accepted would end in the message about no drawable streams
    // instead of the expected one.
    const std::vector<std::uint8_t> uv3(12, 0), pos4(24, 1);
    struct Row {
        const char* what;
        std::function<GdeFile()> make;
        std::function<void(GdeFile&, ByteWriter&)> mutate;
        const char* message;
    };
    // Returns a maker rather than a file, so each row builds its own copy when it runs. The scale
    // gives a factor of 1 for either type.
    auto base = [](std::uint32_t type) { return [type] { return write_gde(def(type, {{strip(3)}}, type == kStatic ? 100.0f : 3276800.0f)); }; };
    auto nothing = [](GdeFile&, ByteWriter&) {};
    // The rows run from the header through the static, rigid and shrub paths. Offsets recorded by
    // the writer locate the field to patch, and each row breaks a single thing so that the check
    // named by its message is the first to fail. The same offset can mean different things by
    // type: word 4 of the render header is the scale of a static model but the LOD count of a
    // rigid one. The last two rows are well-formed files that merely leave nothing to draw.
    const Row rows[] = {
        {"magic", base(kRigid), [](GdeFile&, ByteWriter& w) { w.put_u32(0, 0x00010002); }, "invalid GDE tables"},
        {"type family", base(kRigid), [](GdeFile&, ByteWriter& w) { w.put_u32(4, 0x20000000); }, "invalid GDE tables"},
        {"material table past the end", base(kRigid), [](GdeFile&, ByteWriter& w) { w.put_u32(8, 1000); }, "invalid GDE tables"},
        {"texture table past the end", base(kRigid), [](GdeFile&, ByteWriter& w) { w.put_u32(16, 0x10000); }, "invalid GDE tables"},
        {"render header without 44 bytes", base(kRigid), [](GdeFile&, ByteWriter& w) { w.put_u32(28, static_cast<std::uint32_t>(w.size() - 40)); }, "invalid GDE tables"},
        {"skinned", base(kRigid), [](GdeFile&, ByteWriter& w) { w.put_u32(4, 0x10000001); }, "not a static, rigid or shrub GDE"},
        {"material kind 3", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.material_table + 108, 3); }, "invalid material table"},
        {"texture slot past the table", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u16(f.material_table + 116, 1); }, "invalid material table"},
        {"static version", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header, 2); }, "unsupported static render version"},
        {"static scale 0", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_f32(f.render_header + 4, 0.0f); }, "invalid static group table"},
        {"static scale NaN", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_f32(f.render_header + 4, std::numeric_limits<float>::quiet_NaN()); }, "invalid static group table"},
        {"group table past the end", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header + 16, 0x1000000); }, "invalid static group table"},
        {"group material past the table", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_u16(f.group_table, 1); }, "invalid static cluster table"},
        {"cluster table past the end", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.group_table + 4, static_cast<std::uint32_t>(w.size() - 8)); }, "invalid static cluster table"},
        {"packet table past the end", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.cluster_table + 4, 0xFFFFFFF0); }, "invalid static packet table"},
        {"packet past the end", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.packet_table + 4, static_cast<std::uint32_t>(w.size() - 16)); }, "invalid static VIF packet"},
        {"static packet of length 0", base(kStatic), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.packet_table, 0); }, "invalid static VIF packet"},
        {"triangle list", [&] { GdeStrip s = strip(3); s.primitive = 3; GdeSpec sp = def(kStatic, {{s}}, 100.0f); return write_gde(sp); }, nothing, "invalid static VIF packet"},
        {"UV count differs from the tag",
         [&] { return with_stream(kStatic, custom_vif([&](VifWriter& v) { v.gif_tag(4, 4); v.unpack(5, 1, false, 3, uv3); v.unpack(9, 4, false, 4, pos4); })); },
         nothing, "invalid static VIF packet"},
        {"positions without a tag",
         [&] { return with_stream(kStatic, custom_vif([&](VifWriter& v) { v.unpack(9, 4, false, 4, pos4); })); }, nothing, "invalid static VIF packet"},
        {"a tag of 0 vertices",
         [&] { return with_stream(kRigid, custom_vif([&](VifWriter& v) { v.gif_tag(0, 4); v.unpack(9, 4, false, 4, pos4); })); }, nothing, "invalid rigid VIF packet"},
        {"second positions reuse no tag",
         [&] { return with_stream(kRigid, custom_vif([&](VifWriter& v) { v.gif_tag(4, 4); v.unpack(9, 4, false, 4, pos4); v.unpack(9, 4, false, 4, pos4); })); }, nothing, "invalid rigid VIF packet"},
        {"a stream without strips",
         [&] { return with_stream(kRigid, custom_vif([&](VifWriter& v) { v.gif_tag(4, 4); })); }, nothing, "invalid rigid VIF packet"},
        {"rigid version", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header, 2); }, "invalid rigid LOD table"},
        {"rigid without LODs", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header + 4, 0); }, "invalid rigid LOD table"},
        {"LOD rows past the end", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header + 4, 0x10000); }, "invalid rigid LOD table"},
        {"rigid scale infinite", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_f32(f.render_header + 12, std::numeric_limits<float>::infinity()); }, "invalid rigid material streams"},
        {"rigid scale negative", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_f32(f.render_header + 12, -1.0f); }, "invalid rigid material streams"},
        {"stream table past the end", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header + 24, 0x7FFFFFFF); }, "invalid rigid material streams"},
        {"stream material past the table", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.bytes[f.stream_table + 2] = 1; }, "invalid rigid VIF packet"},
        {"stream of length 0", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.stream_table + 4, 0); }, "invalid rigid VIF packet"},
        {"stream past the end", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.stream_table + 4, 0x100000); }, "invalid rigid VIF packet"},
        {"shrub version", base(kShrub), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header, 3); }, "unsupported shrub render header"},
        {"shrub without materials", base(kShrub), [](GdeFile&, ByteWriter& w) { w.put_u32(8, 0); }, "unsupported shrub render header"},
        {"shrub scale 0", base(kShrub), [](GdeFile& f, ByteWriter& w) { w.put_f32(f.render_header + 8, 0.0f); }, "invalid shrub VIF packet"},
        {"shrub stream past the end", base(kShrub), [](GdeFile& f, ByteWriter& w) { w.put_u32(f.render_header + 40, 0xFFFFFF00); }, "invalid shrub VIF packet"},
        {"only degenerate strips",
         [&] { GdeStrip s = strip(3); s.vertices[1] = s.vertices[0]; return write_gde(def(kRigid, {{s}})); }, nothing, "no drawable material streams"},
        {"every stream skipped", base(kRigid), [](GdeFile& f, ByteWriter& w) { w.bytes[f.stream_table + 3] = 0x10; }, "no drawable material streams"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GdeFile f = r.make();
        ByteWriter w;
        w.bytes = f.bytes;
        // The edit goes to the copy in w; f supplies only the recorded offsets.
        r.mutate(f, w);
        EXPECT_EQ(decode_error(w.bytes), r.message);
    }
    const std::vector<std::uint8_t> whole = base(kRigid)().bytes;
    EXPECT_EQ(decode_error({whole.begin(), whole.begin() + 59}), "invalid GDE tables");

    // A type of the family that no decoder here handles.
    std::vector<std::uint8_t> other = base(kRigid)().bytes;
    // Changes the low byte of the type word to give 0x10000002. The header reader accepts it as
    // one of the family, so the refusal has to come from decode_gde_model. Calling that directly
    // avoids decode_gde_asset, which turns away other types with a message of its own.
    other[4] = 0x02;
    pel::GdeHeader h;
    ASSERT_TRUE(pel::read_gde_header(model_span(other), h));
    pel::GdeModel m;
    std::string err;
    EXPECT_FALSE(pel::decode_gde_model(model_span(other), h, m, &err));
    EXPECT_EQ(err, "unsupported GDE model type");
    // Bytes without a valid header yield type 0, which equals none of the three types above.
    EXPECT_EQ(pel::gde_type(model_span(std::vector<std::uint8_t>(40, 0))), 0u);
}
