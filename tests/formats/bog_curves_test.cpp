/*
 * Writes a BOG section with curves, reads it back and compares names, points and per-point data,
 * then damages single fields and expects a given message for each. The writer also returns where
 * the rows and points were placed, and the tests patch bytes through those offsets. A successful
 * read replaces the caller's list, while a failed one leaves it unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "authoring/bog_writer.h"
#include "formats/bog_curves.h"
#include "tests/formats/bog_test_util.h"

namespace {

using namespace pel;
using namespace pel::authoring;

using test::put_u32;

// Covers a point with data beside one without, a curve with no points and a name longer than the
// reader keeps. The tests address the curves by index, so their order matters.
BogContents curve_bog() {
    BogContents s;
    s.curves.push_back({"rail_path", 0x12345678, 0xBEEF, {{1, 2, 3, true, 99}, {4, 5, 6, false, 0}}});
    s.curves.push_back({"empty", 7, 8, {}});
    s.curves.push_back({std::string(200, 'n'), 0, 0, {{0, 0, 0, false, 0}}});
    return s;
}

TEST(BogCurves, RoundTrip) {
    const BogLayout layout = write_bog(curve_bog());
    // Nine old entries must become three, so the read replaces the list and doesn't append to it.
    std::vector<LevelPath> paths(9);
    std::string err = "stale";
    ASSERT_TRUE(read_bog_curves({layout.bytes.data(), layout.bytes.size()}, paths, &err));
    EXPECT_EQ(err, "");
    ASSERT_EQ(paths.size(), 3u);
    const LevelPath& p = paths[0];
    // A curve's id is the offset of its row, not its position in the list.
    EXPECT_EQ(p.id, layout.curve_rows[0]);
    EXPECT_EQ(p.name, "rail_path");
    EXPECT_EQ(p.word, 0x12345678u);
    EXPECT_EQ(p.word2, 0xBEEFu);
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_FLOAT_EQ(p.points[1][2], 6.0f);
    // An offset of 0 marks a point without data, whose value then reads as 0. The offset is what
    // tells this from stored data that happens to be 0.
    EXPECT_NE(p.point_data_offsets[0], 0u);
    EXPECT_EQ(p.point_data[0], 99u);
    EXPECT_EQ(p.point_data_offsets[1], 0u);
    EXPECT_EQ(p.point_data[1], 0u);
    EXPECT_EQ(paths[1].name, "empty");
    EXPECT_TRUE(paths[1].points.empty());
    EXPECT_EQ(paths[2].name, std::string(128, 'n'));  // cut at 128 without a NUL
}

TEST(BogCurves, NameStopsAtBogLength) {
    BogContents contents = curve_bog();
    contents.table_b.push_back({5, {BogPlacementDef{}}});  // the section ends in a placement record
    BogLayout layout = write_bog(contents);
    // Point the first curve's name at the last 3 bytes before the BOG length, which are not NUL.
    const std::uint32_t length = static_cast<std::uint32_t>(layout.bytes.size());
    layout.bytes.resize(length + 16, 'x');  // bytes past the BOG length are never read
    // These bytes belong to the placement record at the end, so no curve data is disturbed. A name
    // read past the length would go on into the x bytes.
    for (int i = 1; i <= 3; ++i) layout.bytes[length - i] = 'z';
    put_u32(layout.bytes, layout.curve_rows[0], length - 3);
    std::vector<LevelPath> paths;
    ASSERT_TRUE(read_bog_curves({layout.bytes.data(), layout.bytes.size()}, paths));
    EXPECT_EQ(paths[0].name, "zzz");
}

TEST(BogCurves, FailuresKeepThePreviousList) {
    const BogLayout layout = write_bog(curve_bog());
    // The edits rely on a 24-byte row with the name offset at 0, the points offset at 4 and the
    // point count at 20, and on a 16-byte point with its data offset at 12. The directory case
    // leaves room for two rows where three are needed. 0xFFFFFFF8 plus two points, 32 bytes, would
    // wrap to 24 in 32 bits and look valid.
    test::for_each_edit(layout, {
        {"shorter than 84 bytes", [](auto& b, auto&) { b.resize(83); }, "Invalid BOG curve header"},
        {"header word", [](auto& b, auto&) { put_u32(b, 4, 0); }, "Invalid BOG curve header"},
        {"length below 84", [](auto& b, auto&) { put_u32(b, 8, 83); }, "Invalid BOG curve header"},
        {"length past section", [](auto& b, auto&) { put_u32(b, 8, static_cast<std::uint32_t>(b.size() + 1)); },
         "Invalid BOG curve header"},
        {"30001 curves", [](auto& b, auto&) { put_u32(b, 80, 30001); }, "BOG curve directory exceeds section"},
        {"directory past length", [](auto& b, auto&) { put_u32(b, 76, static_cast<std::uint32_t>(b.size() - 24 * 2)); },
         "BOG curve directory exceeds section"},
        {"16385 points",
         [](auto& b, auto& l) {
             // Little-endian 01 40 is 0x4001, or 16,385. This curve has no points, so two bytes
             // are enough to set the count.
             b[l.curve_rows[1] + 20] = 0x01;
             b[l.curve_rows[1] + 21] = 0x40;
         },
         "BOG curve points/name exceed section"},
        {"points past length", [](auto& b, auto& l) { b[l.curve_rows[2] + 20] = 200; },
         "BOG curve points/name exceed section"},
        {"points offset near 2^32", [](auto& b, auto& l) { put_u32(b, l.curve_rows[0] + 4, 0xFFFFFFF8u); },
         "BOG curve points/name exceed section"},
        {"name at the length", [](auto& b, auto& l) { put_u32(b, l.curve_rows[1], static_cast<std::uint32_t>(b.size())); },
         "BOG curve points/name exceed section"},
        {"NaN point", [](auto& b, auto& l) { put_u32(b, l.curve_points[0] + 16 + 4, 0x7FC00000u); },
         "Non-finite BOG curve point"},
        {"data 2 bytes before the length",
         [](auto& b, auto& l) { put_u32(b, l.curve_points[0] + 12, static_cast<std::uint32_t>(b.size() - 2)); },
         "BOG curve point data exceeds section"},
    }, [](ByteSpan in, const test::BogFailureRow& r) {
        // The entry named "kept" must survive, which shows that results reach the caller only
        // after the whole read has succeeded.
        std::vector<LevelPath> paths(1);
        paths[0].name = "kept";
        std::string err;
        EXPECT_FALSE(read_bog_curves(in, paths, &err));
        EXPECT_EQ(err, r.message);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].name, "kept");
    });
}

}  // namespace
