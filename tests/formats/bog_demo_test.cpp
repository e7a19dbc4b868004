/*
 * Runs the gameplay, trigger, curve and placement readers over one section built by
 * demo_bog_section, so demo content that one of them refuses shows up here.
 */
#include <gtest/gtest.h>

#include "authoring/demo_bog.h"
#include "formats/bog.h"
#include "formats/bog_curves.h"
#include "formats/bog_placements.h"
#include "formats/bog_triggers.h"
#include "formats/name_hash.h"

namespace {

using namespace pel;

TEST(DemoBog, EveryReaderAcceptsIt) {
    const std::vector<std::uint8_t> bytes = authoring::demo_bog_section();
    const ByteSpan bog{bytes.data(), bytes.size()};
    std::vector<LevelInstance> instances;
    std::vector<LevelClass> classes;
    std::string err;
    ASSERT_TRUE(read_bog_gameplay(bog, instances, classes, &err)) << err;
    // read_bog_gameplay leaves the class names empty, so this second pass over the same bytes has
    // to come before the name checks below.
    name_bog_classes(bog, classes);
    ASSERT_GE(classes.size(), 4u);  // the level objects follow
    EXPECT_EQ(classes[0].name, "Vandrel");
    EXPECT_EQ(classes[1].name, "Crate");
    EXPECT_EQ(classes[2].name, "BoltPickup");
    EXPECT_EQ(classes[3].name, "LevelMusic");
    ASSERT_GE(instances.size(), 7u);
    // Element 13 is the y part of the translation, so it is compared with component 1 of the start
    // position.
    EXPECT_EQ(instances[0].transform[13], authoring::kDemoHeroStart[1]);
    EXPECT_EQ(instances[1].model_id, authoring::kDemoCrateModelId);

    std::vector<LevelArea> areas;
    ASSERT_TRUE(read_bog_triggers(bog, areas, &err)) << err;
    ASSERT_GE(areas.size(), 1u);
    EXPECT_TRUE(areas[0].contains(2, 3, 22));
    EXPECT_FALSE(areas[0].contains(0, 1, 0));

    std::vector<LevelPath> paths;
    ASSERT_TRUE(read_bog_curves(bog, paths, &err)) << err;
    ASSERT_GE(paths.size(), 1u);
    EXPECT_EQ(paths[0].name, "demo_path");
    EXPECT_EQ(paths[0].points.size(), 4u);

    std::vector<GdeModel> models;
    LevelLights lights;
    std::uint32_t placed = 0, unmatched = 0;
    // No models are loaded, so no placement can find its model. The read still succeeds, because
    // an unmatched placement is counted and is not an error.
    ASSERT_TRUE(read_bog_placements(bog, models, lights, placed, unmatched));
    EXPECT_EQ(lights.directional.size(), 1u);
}

}  // namespace
