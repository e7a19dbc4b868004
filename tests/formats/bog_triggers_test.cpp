/*
 * Tests the volume check LevelArea::contains on hand-built areas, then the reader that fills a
 * list of such areas from a BOG section. A point is taken into the area's local space with the
 * inverse matrix and tested there against a unit box, sphere or cylinder, so size, rotation and
 * position all live in the matrix. area_of computes that inverse here, whereas the reader takes
 * both matrices from the record. A failed read must keep the caller's previous list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "authoring/bog_writer.h"
#include "formats/bog_triggers.h"
#include "tests/formats/bog_test_util.h"

namespace {

using namespace pel;
using namespace pel::authoring;

using test::put_u32;

// Sets matrix and inverse together, since contains depends on the inverse and the two have to
// describe the same transform.
LevelArea area_of(const Mat4& m, std::uint8_t shape) {
    LevelArea a;
    a.matrix = m;
    a.inverse = affine_inverse(m);
    a.shape = shape;
    return a;
}

TEST(LevelArea, Contains) {
    // This is a quarter of pi, or 45 degrees, so the quarter * 2 passed below is the 90 degree
    // turn.
    const float quarter = 0.78539816f;
    // Box scaled (2, 1, 4), turned a quarter about y and moved to (10, 5, -3): its local x
    // runs along world -z and its local z along world x.
    const LevelArea box = area_of(scale_yaw_translate(2, 1, 4, quarter * 2, 10, 5, -3), kAreaBox);
    const LevelArea sphere = area_of(scale_yaw_translate(2, 2, 2, 0, 0, 0, 0), kAreaSphere);  // inverse scales by 0.5
    const LevelArea unit_cyl = area_of(identity_matrix(), kAreaCylinder);
    // Scaled by 3 along y and centred at y = 10, it spans 7 to 13, which is why 12.9 is inside and
    // 13.1 is not.
    const LevelArea tall_cyl = area_of(scale_yaw_translate(1, 3, 1, 0, 0, 10, 0), kAreaCylinder);
    const LevelArea unit_box = area_of(identity_matrix(), kAreaBox);
    const LevelArea unit_sphere = area_of(identity_matrix(), kAreaSphere);
    LevelArea odd_shape = unit_box;
    // A value that is none of the three known shapes contains nothing, not even its own centre.
    odd_shape.shape = 3;
    LevelArea degenerate = unit_box;
    // With x = 0.5 the local x becomes infinite, which has to count as outside.
    degenerate.inverse[0] = std::numeric_limits<float>::infinity();

    struct Row {
        const char* what;
        const LevelArea& area;
        float x, y, z;
        bool inside;
    };
    // Points on the surface count as inside. For the turned box, world x = 13.9 is 3.9 from the
    // centre and gives local z 3.9 / 4 = 0.975, inside; 14.1 gives 1.025, outside. For the sphere
    // of radius 2, the point (1.1, 1.1, 1.1) lies about 1.905 from the centre.
    const Row rows[] = {
        {"box centre", box, 10, 5, -3, true},
        {"box along its long local z (world x)", box, 13.9f, 5, -3, true},
        {"box past its long axis", box, 14.1f, 5, -3, false},
        {"box along local x (world z), within 2", box, 10, 5, -4.9f, true},
        {"box world z 3 away is past its half-width 2", box, 10, 5, -6, false},
        {"box above", box, 10, 6.1f, -3, false},
        {"unit box corner on the surface", unit_box, 1, 1, 1, true},
        {"unit box face on the surface", unit_box, 0, -1, 0, true},
        {"unit box just outside", unit_box, 1.0001f, 0, 0, false},
        {"unit sphere surface", unit_sphere, 0, 0, 1, true},
        {"unit sphere corner direction", unit_sphere, 0.6f, 0.6f, 0.6f, false},
        {"sphere of radius 2 at distance 2", sphere, 0, 2, 0, true},
        {"sphere of radius 2 at 1.9 along a diagonal", sphere, 1.1f, 1.1f, 1.1f, true},
        {"sphere of radius 2 past 2", sphere, 2.01f, 0, 0, false},
        {"cylinder at local (0, 0.99, 0.99)", unit_cyl, 0, 0.99f, 0.99f, true},
        {"cylinder within rim and height", unit_cyl, 0, 0.99f, 0.7f, true},
        {"cylinder x²+z² = 1.28", unit_cyl, 0.8f, 0, 0.8f, false},
        {"cylinder surface of top cap", unit_cyl, 0, 1, 0, true},
        {"cylinder is long along y", tall_cyl, 0.5f, 12.9f, 0, true},
        {"cylinder above its top", tall_cyl, 0, 13.1f, 0, false},
        {"shape value 3", odd_shape, 0, 0, 0, false},
        {"infinite inverse", degenerate, 0.5f, 0, 0, false},
        {"NaN point", unit_box, std::numeric_limits<float>::quiet_NaN(), 0, 0, false},
    };
    // Comparisons with NaN are false, so contains must come out false for the NaN point; a test
    // phrased as "not beyond the limit" would let it in.
    for (const Row& r : rows) EXPECT_EQ(r.area.contains(r.x, r.y, r.z), r.inside) << r.what;
}

// Holds one trigger of each shape. The tests rely on this order when they index trigger_records.
BogContents trigger_bog() {
    BogContents s;
    s.triggers.push_back(make_trigger(0xAB, translation_matrix(1, 2, 3), kAreaBox));
    s.triggers.push_back(make_trigger(0xCD, scale_yaw_translate(2, 2, 2, 0, 0, 0, 0), kAreaSphere));
    s.triggers.push_back(make_trigger(0xEF, identity_matrix(), kAreaCylinder));
    return s;
}

TEST(BogTriggers, RoundTrip) {
    const BogLayout layout = write_bog(trigger_bog());
    // Five old entries and an old message go in, so the checks show that success replaces the list
    // instead of appending and clears the error.
    std::vector<LevelArea> areas(5);
    std::string err = "stale";
    ASSERT_TRUE(read_bog_triggers({layout.bytes.data(), layout.bytes.size()}, areas, &err));
    EXPECT_EQ(err, "");
    ASSERT_EQ(areas.size(), 3u);
    // An area's id is the byte offset of its record, while the tag is a value stored in the
    // record.
    EXPECT_EQ(areas[0].id, layout.trigger_records[0]);
    EXPECT_EQ(areas[2].id, layout.trigger_records[2]);
    EXPECT_EQ(areas[0].tag, 0xABu);
    EXPECT_EQ(areas[1].shape, kAreaSphere);
    EXPECT_FLOAT_EQ(areas[0].matrix[13], 2.0f);
    EXPECT_FLOAT_EQ(areas[0].inverse[13], -2.0f);
    // Relative to the centre (1, 2, 3) this point is (0.5, 0.5, 0.5), within the unit box. The
    // origin is (-1, -2, -3), which is outside in y and z.
    EXPECT_TRUE(areas[0].contains(1.5f, 2.5f, 3.5f));
    EXPECT_FALSE(areas[0].contains(0, 0, 0));
}

TEST(BogTriggers, FailuresKeepThePreviousList) {
    const BogLayout layout = write_bog(trigger_bog());
    // The header needs 68 bytes because the table offset is at 60 and the trigger count at 64. A
    // record takes 140 bytes, with the transform at 0, the inverse at 68 and the shape byte at
    // 136, so cutting the section at 139 bytes into the last one is refused. The offset 0xFFFFFF00
    // plus three records would wrap to 164 in 32 bits, so the range check has to use wider
    // arithmetic.
    test::for_each_edit(layout, {
        {"shorter than 68 bytes", [](auto& b, auto&) { b.resize(67); }, "Unsupported BOG trigger directory"},
        {"header word", [](auto& b, auto&) { put_u32(b, 4, 59); }, "Unsupported BOG trigger directory"},
        {"30001 triggers", [](auto& b, auto&) { put_u32(b, 64, 30001); }, "BOG triggers exceed section"},
        {"table past the section", [](auto& b, auto& l) { b.resize(l.trigger_records[2] + 139); },
         "BOG triggers exceed section"},
        {"table offset near 2^32", [](auto& b, auto&) { put_u32(b, 60, 0xFFFFFF00u); }, "BOG triggers exceed section"},
        {"infinite inverse element",
         [](auto& b, auto& l) { put_u32(b, l.trigger_records[1] + 68 + 40, 0x7F800000u); }, "Non-finite BOG trigger"},
        {"NaN transform element", [](auto& b, auto& l) { put_u32(b, l.trigger_records[2] + 4, 0x7FC00000u); },
         "Non-finite BOG trigger"},
        {"shape 3", [](auto& b, auto& l) { b[l.trigger_records[2] + 136] = 3; }, "Unknown BOG trigger shape"},
    }, [](ByteSpan in, const test::BogFailureRow& r) {
        std::vector<LevelArea> areas(1);
        // The tag marks the old entry. The last edits damage the third record after two good ones,
        // so the reader may only replace the list once all records have passed.
        areas[0].tag = 77;
        std::string err;
        EXPECT_FALSE(read_bog_triggers(in, areas, &err));
        EXPECT_EQ(err, r.message);
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(areas[0].tag, 77u);
    });
}

}  // namespace
