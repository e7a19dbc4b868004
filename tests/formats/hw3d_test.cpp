/*
 * Checks the HW3D layout reader with files made by the authoring writer, with one file put
 * together word by word, and with patched copies that must fail. Most tests serialise a small
 * Hw3dLayout, read it into a HudLayout and look at the vertices, boxes, references and screens
 * that come out. Byte patches rely on the fixed order of the tables: screen count and offsets,
 * element count and offsets, a shared index set word, then the records. The last three tests cover
 * work limits, using very long reference chains and many table entries that point at one record.
 */
#include <gtest/gtest.h>

#include <functional>

#include "authoring/byte_writer.h"
#include "authoring/hw3d_writer.h"
#include "formats/hw3d.h"

namespace {

using namespace pel::authoring;

bool read(const std::vector<std::uint8_t>& bytes, pel::HudLayout& out, std::string& err) {
    return pel::read_hw3d({bytes.data(), bytes.size()}, out, &err);
}

// Shapes: element 0 a square strip at (10, 20); 1 a box; 2 -> 0 and 3 -> 2 references.
Hw3dLayout sample() {
    Hw3dLayout l;
    l.elements.push_back(hw3d_shape({10, 20}, 0xFF0000FF, {{0, 0}, {4, 0}, {0, 4}, {4, 4}}));
    l.elements.push_back(hw3d_box({-5, -6}, {100, 50}));
    l.elements.push_back(hw3d_reference(0, {100, 200}));
    l.elements.push_back(hw3d_reference(2, {1, 2}));
    // Each screen lists element indices, and the empty one in the middle checks that a screen
    // without entries keeps its place.
    l.screens = {{0, 1}, {}, {3}};
    return l;
}

}  // namespace

TEST(Hw3d, TwelveBitCoordinates) {
    struct Row { std::uint32_t bits; float value; };
    // Bit 11 is the sign, so 0x800 is -2048 and 0xFFF is -1. In 0xF7FF the four bits above the
    // field are ignored, which leaves 0x7FF.
    const Row rows[] = {{0x000, 0}, {0x001, 1}, {0x7FF, 2047}, {0x800, -2048}, {0xFFF, -1}, {0xF7FF, 2047}};
    for (const Row& r : rows) EXPECT_EQ(pel::hw3d_coordinate(r.bits), r.value) << r.bits;

    // x in bits 16..27 and y in bits 0..11; bits 12..15 and 28..31 play no part.
    Hw3dLayout l;
    l.elements.push_back(hw3d_box({0, 0}, {0, 0}));
    auto bytes = write_hw3d(l);
    const std::uint32_t at = static_cast<std::uint32_t>(bytes.size()) - 12;  // the box record, before the empty screen table
    ByteWriter patch{bytes};
    // Both halves have their ignored nibble set to F here, so a reader that failed to mask it
    // would give other numbers.
    patch.put_u32(at + 4, 0xF7FFF800);  // offset x 0x7FF, y 0x800
    patch.put_u32(at + 8, 0x0FFF0FFF);  // corner -1, -1
    pel::HudLayout out;
    std::string err;
    ASSERT_TRUE(read(patch.bytes, out, err)) << err;
    const pel::HudElement& e = out.elements[0];
    EXPECT_EQ(e.offset_x, 2047.0f);
    EXPECT_EQ(e.offset_y, -2048.0f);
    EXPECT_EQ(e.box[0], 2047.0f);
    EXPECT_EQ(e.box[1], -2048.0f);
    // The second corner is taken as stored; the element's offset is not added to it.
    EXPECT_EQ(e.box[2], -1.0f);
    EXPECT_EQ(e.box[3], -1.0f);
}

TEST(Hw3d, ReadsElementsAndScreens) {
    pel::HudLayout out;
    std::string err = "stale";
    ASSERT_TRUE(read(write_hw3d(sample()), out, err)) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(out.elements.size(), 4u);
    ASSERT_EQ(out.screens.size(), 3u);
    EXPECT_EQ(out.screens[0], (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(out.screens[1].empty());
    EXPECT_EQ(out.screens[2], (std::vector<std::uint32_t>{3}));

    // A 4-vertex strip gives the triangles (0,1,2) and (1,2,3), moved by the offset.
    const pel::HudElement& shape = out.elements[0];
    EXPECT_EQ(shape.type, 0u);
    ASSERT_EQ(shape.vertices.size(), 6u);
    const float want[6][2] = {{10, 20}, {14, 20}, {10, 24}, {14, 20}, {10, 24}, {14, 24}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shape.vertices[i].x, want[i][0]) << i;
        EXPECT_EQ(shape.vertices[i].y, want[i][1]) << i;
        EXPECT_EQ(shape.vertices[i].colour, 0xFF0000FFu);
    }
    std::vector<pel::HudVertex> rel;
    // element_vertices leaves out the element's offset, so the last corner is (4, 4) here and (14,
    // 24) above.
    ASSERT_TRUE(out.element_vertices(0, rel));
    EXPECT_EQ(rel[5].x, 4.0f);
    EXPECT_EQ(rel[5].y, 4.0f);
    // rel still has six vertices from the call before, so the empty check after this shows that a
    // refused call clears its output.
    EXPECT_FALSE(out.element_vertices(1, rel));  // a box
    EXPECT_TRUE(rel.empty());
    EXPECT_FALSE(out.element_vertices(4, rel));

    const pel::HudElement& box = out.elements[1];
    EXPECT_EQ(box.type, 2u);
    EXPECT_EQ(box.box[0], -5.0f);
    EXPECT_EQ(box.box[1], -6.0f);
    EXPECT_EQ(box.box[2], 100.0f);
    EXPECT_EQ(box.box[3], 50.0f);
    EXPECT_TRUE(box.vertices.empty());
    EXPECT_EQ(out.elements[3].reference, 2u);
}

// The part's byte count covers the position words alone; a single-colour part
// holds its colour word before them, so the next part starts at +12 + 4n.
TEST(Hw3d, PartLengthsPinnedByRawFixture) {
    ByteWriter w;
    w.u32(0x44335748);
    w.u32(0x08060100);
    w.u32(0);
    w.u32(0);
    w.u32(0);  // no screens
    w.u32(1);  // one element
    // The table entry is the record's offset from the start of the file: eight words come before
    // it, 8 * 4 = 32.
    w.u32(32);
    w.u32(0);  // shared index sets
    // Element at 32: three parts, offset (0, 0).
    w.u32(3);
    w.u32(0);
    // Part 1, single colour, 3 vertices: count 12, then colour + 3 positions (16 bytes).
    w.u32(12);
    w.u32(3);
    w.u32(0xAA);
    // x is in the upper half and y in the lower, so this is (1, 1).
    w.u32(0x00010001);
    w.u32(0x00020002);
    w.u32(0x00030003);
    // Part 2, per-vertex colour, 3 vertices: count 24, then 3 pairs.
    w.u32(24);
    // The top bit marks a colour for each vertex, and the low bits hold the vertex count. The byte
    // count above then covers colour and position, 3 * 8 = 24.
    w.u32(0x80000003);
    for (std::uint32_t v = 0; v < 3; ++v) {
        w.u32(0xB0 + v);
        // x stays 16 while y runs from 16 to 18.
        w.u32(0x00100010 + v);
    }
    // Part 3, single colour with bit 24 set (ignored), 3 vertices.
    w.u32(12);
    w.u32(0x01000003);
    w.u32(0xCC);
    w.u32(0x00200020);
    w.u32(0x00210021);
    w.u32(0x00220022);
    // The length word at +8 counts the bytes after the first 16, and can only be filled in once
    // the parts are written.
    w.put_u32(8, static_cast<std::uint32_t>(w.size() - 16));

    pel::HudLayout out;
    std::string err;
    ASSERT_TRUE(read(w.bytes, out, err)) << err;
    const auto& v = out.elements[0].vertices;
    // Each strip of three vertices gives one triangle, so three parts make nine vertices, in the
    // order of the parts.
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[0].colour, 0xAAu);
    EXPECT_EQ(v[2].x, 3.0f);
    EXPECT_EQ(v[3].colour, 0xB0u);
    EXPECT_EQ(v[5].colour, 0xB2u);
    EXPECT_EQ(v[5].x, 16.0f);
    EXPECT_EQ(v[5].y, 18.0f);
    EXPECT_EQ(v[6].colour, 0xCCu);
    EXPECT_EQ(v[8].y, 34.0f);

    // One byte less in the file: the last part no longer fits.
    w.bytes.pop_back();
    // The length word must match the shorter file, or the reader would stop at the length check
    // before it reached the last part.
    w.put_u32(8, static_cast<std::uint32_t>(w.size() - 16));
    EXPECT_FALSE(read(w.bytes, out, err));
    EXPECT_EQ(err, "HUD/media read exceeds asset");
    EXPECT_TRUE(out.elements.empty());
}

// A strip of n vertices gives n - 2 triangles, so 0 or 2 vertices give none. The part after the
// 2-vertex strip must still be read from the right place, which the colour 9 confirms.
TEST(Hw3d, ShortStripsAddNothing) {
    Hw3dLayout l;
    l.elements.push_back(hw3d_shape({0, 0}, 1, {}));
    l.elements.push_back(hw3d_shape({0, 0}, 1, {{1, 1}, {2, 2}}));
    Hw3dPart per_vertex;
    per_vertex.per_vertex_colour = true;
    per_vertex.positions = {{0, 0}, {1, 0}, {0, 1}};
    per_vertex.colours = {7, 8, 9};
    l.elements[1].parts.push_back(per_vertex);
    pel::HudLayout out;
    std::string err;
    ASSERT_TRUE(read(write_hw3d(l), out, err)) << err;
    EXPECT_TRUE(out.elements[0].vertices.empty());
    ASSERT_EQ(out.elements[1].vertices.size(), 3u);
    EXPECT_EQ(out.elements[1].vertices[2].colour, 9u);
}

TEST(Hw3d, ResolveReferenceChains) {
    pel::HudLayout out;
    std::string err;
    ASSERT_TRUE(read(write_hw3d(sample()), out, err));
    std::vector<pel::HudVertex> v;
    // 3 -> 2 -> 0: the shape stands at (1 + 100, 2 + 200).
    ASSERT_TRUE(out.resolve_reference(3, v, &err)) << err;
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 101.0f);
    EXPECT_EQ(v[0].y, 202.0f);
    EXPECT_EQ(v[5].x, 105.0f);
    EXPECT_EQ(v[5].y, 206.0f);
    // A plain element comes back as it is.
    ASSERT_TRUE(out.resolve_reference(0, v, &err));
    // With no reference to follow, the element keeps its own offset, hence 10.
    EXPECT_EQ(v[0].x, 10.0f);
    // A box target gives no vertices.
    ASSERT_TRUE(out.resolve_reference(1, v, &err));
    EXPECT_TRUE(v.empty());
    // An index past the elements gives the same message as a cycle.
    EXPECT_FALSE(out.resolve_reference(4, v, &err));
    EXPECT_EQ(err, "Invalid/cyclic HUD reference");

    // A layout built in memory with a cycle.
    pel::HudLayout cyclic;
    // read_hw3d refuses cyclic files, so only a layout assembled by hand can show that
    // resolve_reference ends on a cycle by itself. Type 3 is a reference.
    cyclic.elements.resize(2);
    cyclic.elements[0].type = cyclic.elements[1].type = 3;
    cyclic.elements[0].reference = 1;
    cyclic.elements[1].reference = 0;
    EXPECT_FALSE(cyclic.resolve_reference(0, v, &err));
    EXPECT_EQ(err, "Invalid/cyclic HUD reference");
}

TEST(Hw3d, Failures) {
    using LayoutEdit = std::function<void(Hw3dLayout&)>;
    using ByteEdit = std::function<void(ByteWriter&)>;
    // One of the two functions is set and the other left empty. layout changes the description
    // before it is written, and bytes changes the finished file, for faults made directly in its
    // words.
    struct Edit {
        LayoutEdit layout;
        ByteEdit bytes;
    };
    auto layout_edit = [](LayoutEdit f) { return Edit{std::move(f), {}}; };
    auto byte_edit = [](ByteEdit f) { return Edit{{}, std::move(f)}; };
    // Element records of sample(): the table sits at 24 + 4 * 3.
    auto element_at = [](ByteWriter& w, std::uint32_t i) { return w.bytes[36 + 4 * i] | (w.bytes[37 + 4 * i] << 8); };
    struct Row { const char* what; Edit edit; const char* message; };
    // Several rows change two words so that only the intended check can fail. With 65537 vertices
    // the byte count is raised to match, which leaves the vertex limit as the cause; with 65536
    // the limit is met and the read runs past the end instead. Offset 52 is the shared index set
    // word, so an element placed there overlaps the tables. A byte count of 20 fails because four
    // positions take 16, and the per-vertex flag fails because four pairs would take 32.
    const Row rows[] = {
        {"magic", byte_edit([](ByteWriter& w) { w.bytes[0] = 'X'; }), "Unsupported/truncated HW3D layout"},
        {"version", byte_edit([](ByteWriter& w) { w.put_u32(4, 0x08060101); }), "Unsupported/truncated HW3D layout"},
        {"length word", byte_edit([](ByteWriter& w) { w.bytes.push_back(0); }), "Unsupported/truncated HW3D layout"},
        {"under 12 bytes", byte_edit([](ByteWriter& w) { w.bytes.resize(11); }), "Unsupported/truncated HW3D layout"},
        {"screen count past end", byte_edit([](ByteWriter& w) { w.bytes.resize(16); w.put_u32(8, 0); }), "HUD/media read exceeds asset"},
        {"4097 screens", byte_edit([](ByteWriter& w) { w.put_u32(16, 4097); }), "Excessive HUD screen count"},
        {"65537 elements", byte_edit([](ByteWriter& w) { w.put_u32(32, 65537); }), "Excessive HUD element count"},
        {"shared index sets", byte_edit([](ByteWriter& w) { w.put_u32(52, 1); }), "HW3D shared index sets not yet supported"},
        {"element inside tables", byte_edit([](ByteWriter& w) { w.put_u32(36, 52); }), "HUD element overlaps tables"},
        {"element past end", byte_edit([](ByteWriter& w) { w.put_u32(36, 0x7FFFFFFF); }), "HUD/media read exceeds asset"},
        {"reference out of range", layout_edit([](Hw3dLayout& l) { l.elements[2].reference = 4; }), "HUD reference out of range"},
        {"type 1", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 1), 1u << 29); }), "Unknown HW3D element type"},
        {"type 7", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 1), 7u << 29); }), "Unknown HW3D element type"},
        {"4097 parts", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 0), 4097); }), "Excessive HUD part count"},
        {"reserved part bit", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 0) + 12, 0x02000004); }), "Unsupported HUD vertex encoding"},
        {"65537 vertices", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 0) + 12, 65537); w.put_u32(element_at(w, 0) + 8, 65537 * 4); }), "Unsupported HUD vertex encoding"},
        {"byte count mismatch", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 0) + 8, 20); }), "Unsupported HUD vertex encoding"},
        {"per-vertex count as single", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 0) + 12, 0x80000004); }), "Unsupported HUD vertex encoding"},
        {"vertex data past end", byte_edit([&](ByteWriter& w) { w.put_u32(element_at(w, 0) + 12, 65536); w.put_u32(element_at(w, 0) + 8, 65536 * 4); }), "HUD/media read exceeds asset"},
        {"screen with more entries than elements", layout_edit([](Hw3dLayout& l) { l.screens[0] = {0, 1, 2, 3, 0}; }), "Excessive HUD screen elements"},
        {"screen entry out of range", layout_edit([](Hw3dLayout& l) { l.screens[2] = {4}; }), "HUD screen reference out of range"},
        {"reference cycle", layout_edit([](Hw3dLayout& l) { l.elements[2].reference = 3; }), "Cyclic HUD reference"},
        {"self reference", layout_edit([](Hw3dLayout& l) { l.elements[3].reference = 3; }), "Cyclic HUD reference"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Hw3dLayout l = sample();
        if (r.edit.layout) r.edit.layout(l);
        // The order matters: the layout edit has to come before writing and the byte edit after
        // it.
        ByteWriter w{write_hw3d(l)};
        if (r.edit.bytes) r.edit.bytes(w);
        pel::HudLayout out;
        // Starting with three elements shows that a failed read empties the output.
        out.elements.resize(3);
        std::string err;
        EXPECT_FALSE(read(w.bytes, out, err));
        EXPECT_EQ(err, r.message);
        EXPECT_TRUE(out.elements.empty());
        EXPECT_TRUE(out.screens.empty());
    }
}

TEST(Hw3d, LongReferenceChainIsLinear) {
    // 65,536 elements, each referring to the next; the last is a box.
    Hw3dLayout l;
    const std::uint32_t n = pel::kHw3dMaxElements;
    // Following each chain to its end separately would take about 65,536 * 65,536 / 2, or two
    // billion, steps. The reader therefore has to remember which elements it has already checked.
    for (std::uint32_t i = 0; i + 1 < n; ++i) l.elements.push_back(hw3d_reference(i + 1, {1, 0}));
    l.elements.push_back(hw3d_box({0, 0}, {1, 1}));
    pel::HudLayout out;
    std::string err;
    ASSERT_TRUE(read(write_hw3d(l), out, err)) << err;
    // Pointing the last element back at the first turns the whole chain into one ring.
    l.elements.back() = hw3d_reference(0, {0, 0});
    EXPECT_FALSE(read(write_hw3d(l), out, err));
    EXPECT_EQ(err, "Cyclic HUD reference");
}

TEST(Hw3d, SharedRecordsAreBoundedAsAWhole) {
    // 22 elements share one record of a 65,536-vertex strip: 22 x 196,602 vertices is past the bound.
    Hw3dLayout l;
    std::vector<Hw3dPoint> strip(pel::kHw3dMaxPartVertices);
    // The remainders keep the positions small, well inside the signed 12-bit range; their shape
    // does not matter here.
    for (std::size_t i = 0; i < strip.size(); ++i) strip[i] = {int(i % 7), int(i % 5)};
    l.elements.push_back(hw3d_shape({0, 0}, 1, strip));
    // The boxes only provide table entries 1 to 21, which are redirected to the strip's record
    // below.
    for (int i = 1; i < 22; ++i) l.elements.push_back(hw3d_box({0, 0}, {1, 1}));
    ByteWriter w{write_hw3d(l)};
    pel::HudLayout out;
    std::string err;
    const std::uint64_t table = hw3d_element_table_at(l, 0);
    const std::uint32_t first = w.bytes[table] | (w.bytes[table + 1] << 8);
    // Entries 1 to 20 join element 0, which makes 21 sharers and 21 * 196,602 = 4,128,642
    // vertices. Entry 21 below brings the sum to 4,325,244.
    for (std::uint32_t i = 1; i < 21; ++i) w.put_u32(table + 4 * i, first);
    ASSERT_TRUE(read(w.bytes, out, err)) << err;  // 21 sharers still fit
    w.put_u32(table + 4 * 21, first);
    EXPECT_FALSE(read(w.bytes, out, err));
    EXPECT_EQ(err, "Unsupported HUD vertex encoding");
}

TEST(Hw3d, SharedPartsAreBoundedAsAWhole) {
    // Empty parts add no vertices, yet every sharer of a record reads all its parts:
    // 1,024 sharers of 4,096 parts reach the bound, one more passes it.
    Hw3dLayout l;
    l.elements.resize(1025, hw3d_box({0, 0}, {1, 1}));
    // Replaces the first box with a shape of 4,096 empty parts; the other 1,024 elements stay
    // boxes until their table entries are redirected.
    l.elements[0] = Hw3dElement{};
    l.elements[0].parts.resize(pel::kHw3dMaxParts);
    ByteWriter w{write_hw3d(l)};
    const std::uint64_t table = hw3d_element_table_at(l, 0);
    const std::uint32_t first = w.bytes[table] | (w.bytes[table + 1] << 8) | (w.bytes[table + 2] << 16);
    // Entries 1 to 1,023 plus element 0 make 1,024 sharers, so 1,024 * 4,096 = 4,194,304 parts are
    // read in all. The last table entry, index 1,024, stays a box until the second half of the
    // test.
    for (std::uint32_t i = 1; i < 1024; ++i) w.put_u32(table + 4 * i, first);
    pel::HudLayout out;
    std::string err;
    ASSERT_TRUE(read(w.bytes, out, err)) << err;
    w.put_u32(table + 4 * 1024, first);
    EXPECT_FALSE(read(w.bytes, out, err));
    EXPECT_EQ(err, "Excessive HUD part count");
    // The read before this one succeeded and filled out, so the failed read must have cleared it.
    EXPECT_TRUE(out.elements.empty());
}
