/*
 * Checks that read_bog_placements hands the placements of two tables to the models with matching
 * ids, along with per-instance lighting and the level's own lights. placement_bog supplies the
 * content, models_with_ids the receiving models, and write_bog the bytes and record offsets to
 * compare with. Table A is handled before table B, and within a model the instance and lighting
 * lists run in parallel by index. A failed read must leave the models, the lights and both
 * counters as they were.
 */
#include <gtest/gtest.h>

#include "authoring/bog_writer.h"
#include "formats/bog_placements.h"
#include "tests/formats/bog_test_util.h"

namespace {

using namespace pel;
using namespace pel::authoring;
using test::put_u32;

// Only the id is set, as that is what placements are matched on. Ids may repeat, which the round
// trip uses to check which model wins.
std::vector<GdeModel> models_with_ids(std::initializer_list<std::uint32_t> ids) {
    std::vector<GdeModel> models;
    for (std::uint32_t id : ids) models.emplace_back().id = id;
    return models;
}

BogContents placement_bog() {
    BogContents s;
    s.ambient = {10, 20, 30, 40};
    s.directional.push_back({0, -1, 0, 0x80808080u});
    s.points.push_back({1, 2, 3, 0x11223344u, 7.5f});
    // A light entry is seven values: three signed direction bytes, three colour bytes and one
    // extra. The first entry uses -127 and 128 so that mixing up signed and unsigned bytes would
    // show. The word before the entries is the packed ambient colour.
    BogPlacementDef lit{translation_matrix(1, 2, 3), 0x04030201u, {{-127, 0, 127, 128, 64, 32, 9}, {1, 2, 3, 4, 5, 6, 7}}};
    BogPlacementDef dark{translation_matrix(4, 5, 6), 0, {}};
    s.table_a.push_back({5, {lit, dark}});
    s.table_a.push_back({77, {}});  // empty row: its record offset is not checked
    s.table_a.push_back({99, {dark}});  // no decoded model has id 99
    // Table B lists model 6 before model 5, the reverse of the model order, so a reader that
    // relied on sorted rows or on equal positions would put placements on the wrong model.
    s.table_b.push_back({6, {BogPlacementDef{translation_matrix(7, 8, 9), 0x0A0B0C0Du, {{5, 6, 7, 8, 9, 10, 11}}}}});
    s.table_b.push_back({5, {dark}});
    return s;
}

TEST(BogPlacements, RoundTrip) {
    const BogLayout layout = write_bog(placement_bog());
    std::vector<GdeModel> models = models_with_ids({4, 5, 6, 5});
    LevelLights lights;
    // The counters start at 99 to show that they are set by the read and not added to.
    std::uint32_t placed = 99, unmatched = 99;
    ASSERT_TRUE(read_bog_placements({layout.bytes.data(), layout.bytes.size()}, models, lights, placed, unmatched));
    // Model 5 gets two placements from table A and one from table B, and model 6 gets one, which
    // makes 4. The single placement for id 99 is the unmatched one.
    EXPECT_EQ(placed, 4u);
    EXPECT_EQ(unmatched, 1u);
    EXPECT_TRUE(models[0].instances.empty());
    EXPECT_TRUE(models[3].instances.empty());  // the first model with the id takes the placements
    ASSERT_EQ(models[1].instances.size(), 3u);  // two of table A, one of table B
    ASSERT_EQ(models[1].instance_lights.size(), 3u);
    EXPECT_FLOAT_EQ(models[1].instances[1][13], 5.0f);
    // This is table B's placement: its translation (4, 5, 6) is the same as that of the one before
    // it, so the record offset checked further down tells them apart.
    EXPECT_FLOAT_EQ(models[1].instances[2][14], 6.0f);

    const InstanceLights& lit = models[1].instance_lights[0];
    EXPECT_EQ(lit.record_offset, layout.placement_records_a[0]);
    // The ambient word is unpacked lowest byte first, so 0x04030201 becomes 1, 2, 3, 4.
    EXPECT_EQ(lit.ambient[0], 1);
    EXPECT_EQ(lit.ambient[3], 4);
    ASSERT_EQ(lit.lights.size(), 2u);
    EXPECT_EQ(lit.lights[0].direction[0], -127);
    EXPECT_EQ(lit.lights[0].direction[2], 127);
    EXPECT_EQ(lit.lights[0].color[0], 128);
    EXPECT_EQ(lit.lights[0].color[2], 32);
    EXPECT_EQ(lit.lights[0].extra, 9);
    EXPECT_TRUE(models[1].instance_lights[1].lights.empty());
    // Record 1 of table B belongs to its second row, the one for model 5.
    EXPECT_EQ(models[1].instance_lights[2].record_offset, layout.placement_records_b[1]);

    ASSERT_EQ(models[2].instance_lights.size(), 1u);
    EXPECT_EQ(models[2].instance_lights[0].record_offset, layout.placement_records_b[0]);
    EXPECT_EQ(models[2].instance_lights[0].ambient[0], 0x0D);
    ASSERT_EQ(models[2].instance_lights[0].lights.size(), 1u);
    // The entry 5 to 11 splits into direction 5, 6, 7, colour 8, 9, 10 and extra 11.
    EXPECT_EQ(models[2].instance_lights[0].lights[0].color[2], 10);

    EXPECT_EQ(lights.present, 1);
    EXPECT_EQ(lights.ambient, (std::array<std::uint8_t, 4>{10, 20, 30, 40}));
    ASSERT_EQ(lights.directional.size(), 1u);
    EXPECT_FLOAT_EQ(lights.directional[0].y, -1.0f);
    EXPECT_EQ(lights.directional[0].colour, 0x80808080u);
    ASSERT_EQ(lights.points.size(), 1u);
    EXPECT_EQ(lights.points[0].colour, 0x11223344u);
    EXPECT_FLOAT_EQ(lights.points[0].radius, 7.5f);
}

TEST(BogPlacements, FailuresChangeNothing) {
    const BogLayout layout = write_bog(placement_bog());
    const std::size_t a0 = layout.placement_records_a[0];
    // In a placement row, 16 is the offset of its first record and 20 its count. Non-empty rows
    // must follow each other without gaps, and their counts must add up to the table's total:
    // table B holds 1 + 1 = 2, so raising its second row to 2 gives 3 and is refused. A transform
    // needs 0 in element 7 and 1 in element 15, where even 0.999 fails. Byte 81 of a record is its
    // light count. This reader has no error text, so the message column stays empty.
    test::for_each_edit(layout, {
        {"wrong tag", [](auto& b, auto&) { b[0] = 'b'; }, ""},
        {"length past section", [](auto& b, auto&) { put_u32(b, 8, static_cast<std::uint32_t>(b.size() + 4)); }, ""},
        {"10001 directional lights", [](auto& b, auto&) { put_u32(b, 32, 10001); }, ""},
        {"point table past length", [](auto& b, auto&) { put_u32(b, 20, static_cast<std::uint32_t>(b.size() - 8)); }, ""},
        {"NaN light direction", [](auto& b, auto&) { put_u32(b, test::get_u32(b, 28) + 4, 0x7FC00000u); }, ""},
        {"negative point radius", [](auto& b, auto&) { put_u32(b, test::get_u32(b, 20) + 20, 0xBF800000u); }, ""},
        {"infinite point radius", [](auto& b, auto&) { put_u32(b, test::get_u32(b, 20) + 20, 0x7F800000u); }, ""},
        {"rows past length", [](auto& b, auto&) { put_u32(b, 88, 0x10000000u); }, ""},
        {"row skips bytes after the previous row",
         [](auto& b, auto& l) { put_u32(b, l.placement_rows_a[2] + 16, l.placement_records_a[2] + 8); }, ""},
        {"row count above the table total", [](auto& b, auto& l) { put_u32(b, l.placement_rows_b[1] + 20, 2); }, ""},
        {"table total above the placements read", [](auto& b, auto&) { put_u32(b, 96, 4); }, ""},
        {"element 15 of 0.999", [a0](auto& b, auto&) { put_u32(b, a0 + 60, 0x3F7FBE77u); }, ""},
        {"element 7 not 0", [a0](auto& b, auto&) { put_u32(b, a0 + 28, 0x3F800000u); }, ""},
        {"infinite translation", [a0](auto& b, auto&) { put_u32(b, a0 + 48, 0xFF800000u); }, ""},
        {"light entries past length",
         [](auto& b, auto& l) { b[l.placement_records_b[1] + 81] = 255; }, ""},
    }, [](ByteSpan in, const test::BogFailureRow&) {
        // The outputs hold recognisable values beforehand: one instance, an ambient of 3 and
        // counters of 11 and 12. Several edits hit late records, after valid placements were
        // already read, so the reader can't store results until the whole section has passed.
        std::vector<GdeModel> models = models_with_ids({5, 6});
        models[0].instances.push_back({});
        LevelLights lights;
        lights.ambient[0] = 3;
        std::uint32_t placed = 11, unmatched = 12;
        EXPECT_FALSE(read_bog_placements(in, models, lights, placed, unmatched));
        EXPECT_EQ(models[0].instances.size(), 1u);
        EXPECT_TRUE(models[0].instance_lights.empty());
        EXPECT_TRUE(models[1].instances.empty());
        EXPECT_EQ(lights.present, 0);
        EXPECT_EQ(lights.ambient[0], 3);
        EXPECT_EQ(placed, 11u);
        EXPECT_EQ(unmatched, 12u);
    });
}

TEST(BogPlacements, InstanceWithoutLightsHasSafeLookup) {
    const BogLayout layout = write_bog(placement_bog());
    // Only model 6 is offered, so one of the five placements finds its model and the other four
    // are counted as unmatched.
    std::vector<GdeModel> models = models_with_ids({6});
    LevelLights lights;
    std::uint32_t placed = 0, unmatched = 0;
    ASSERT_TRUE(read_bog_placements({layout.bytes.data(), layout.bytes.size()}, models, lights, placed, unmatched));
    models[0].instances.push_back(identity_matrix());  // added later without lighting
    ASSERT_NE(find_instance_lights(models[0], 0), nullptr);
    EXPECT_EQ(find_instance_lights(models[0], 0)->ambient[0], 0x0D);
    // The instance list is now longer than the lighting list. The lookup has to check the index
    // against the lighting and return null past its end, for index 1 as well as for 1000.
    EXPECT_EQ(find_instance_lights(models[0], 1), nullptr);
    EXPECT_EQ(find_instance_lights(models[0], 1000), nullptr);
    EXPECT_EQ(unmatched, 4u);  // the placements of models 5 and 99
}

}  // namespace
