#include <gtest/gtest.h>

#include <cmath>

#include "authoring/demo_world.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;
namespace demo = pel::authoring;

LevelClass* find_class(LevelData& level, std::uint32_t id) {
    for (LevelClass& c : level.content.classes)
        if (c.class_id == id) return &c;
    return nullptr;
}

void move_instance(LevelData& level, std::uint32_t class_id, float x, float y, float z) {
    LevelClass* c = find_class(level, class_id);
    ASSERT_NE(c, nullptr);
    // Every instance of the class: the level has more than one checkpoint.
    for (std::uint32_t i = 0; i < c->instance_count; ++i) {
        auto& m = level.content.instances[c->first_instance + i].transform;
        m[12] = x;
        m[13] = y;
        m[14] = z;
    }
}

TEST(HeroPlacement, FromTheStartObject) {
    auto level = load_demo_level();
    World w;
    w.health = 3;
    w.bolts = 99;
    std::string error = "stale";
    ASSERT_TRUE(w.reset_and_place_hero(*level, error, true));
    EXPECT_EQ(error, "");
    // The floor under the start point, raised by 0.005; the heading of the placement.
    EXPECT_FLOAT_EQ(w.position[0], 0.0f);
    EXPECT_FLOAT_EQ(w.position[1], 0.005f);
    EXPECT_FLOAT_EQ(w.position[2], 0.0f);
    EXPECT_NEAR(w.heading, demo::kDemoStartYaw, 1e-6);
    EXPECT_EQ(w.respawn_point, w.position);
    EXPECT_EQ(w.previous_position, w.position);
    EXPECT_EQ(w.respawn_heading, w.heading);
    EXPECT_EQ(w.grounded, 1);
    // The fresh record: counters and resources back to their defaults.
    EXPECT_EQ(w.health, 10u);
    EXPECT_EQ(w.bolts, 0u);
    // Lowest terrain point is the pool floor.
    EXPECT_FLOAT_EQ(w.kill_height, demo::kDemoPoolFloor - 15.0f);
    EXPECT_EQ(w.has_water, 0);
    EXPECT_EQ(w.lights.present, level->content.lights.present);
    EXPECT_EQ(w.collision.static_count, w.collision.triangles.size());
    EXPECT_GT(w.collision.static_count, 0u);
}

TEST(HeroPlacement, FallsBackToACheckpointThenToTheNearestFlatFace) {
    auto level = load_demo_level();
    move_instance(*level, demo::kDemoStartClassId, 100, 1, 100);  // over nothing
    World w;
    std::string error;
    ASSERT_TRUE(w.reset_and_place_hero(*level, error, true)) << error;
    EXPECT_FLOAT_EQ(w.position[0], demo::kDemoCheckpoint[0]);
    EXPECT_NEAR(w.position[1], 0.005f, 1e-5);
    EXPECT_FLOAT_EQ(w.position[2], demo::kDemoCheckpoint[2]);
    EXPECT_NEAR(w.heading, demo::kDemoCheckpointYaw, 1e-6);

    // Without fallbacks the start's failure stands, and the hero is left at its point.
    World strict;
    EXPECT_FALSE(strict.reset_and_place_hero(*level, error, false));
    EXPECT_EQ(error, "Vandrel placement has no walkable terrain");
    EXPECT_EQ(strict.position, (Float3{100, 1, 100}));

    // With the checkpoint over nothing too, the flat face whose centroid is nearest to
    // (100, 1, 100) is the pool's second triangle: corners (34, -3, -10), (24, -3, 10), (34, -3, 10).
    move_instance(*level, demo::kDemoCheckpointClassId, -100, 0, -100);
    move_instance(*level, 0xba827ca5, -100, 0, -100);  // the planet-select terminal
    ASSERT_TRUE(w.reset_and_place_hero(*level, error, true)) << error;
    EXPECT_NEAR(w.position[0], 92.0f / 3.0f, 1e-4);
    EXPECT_NEAR(w.position[1], demo::kDemoPoolFloor + 0.005f, 1e-5);
    EXPECT_NEAR(w.position[2], 10.0f / 3.0f, 1e-4);
    EXPECT_NEAR(w.heading, demo::kDemoStartYaw, 1e-6);  // the start object's heading stays
}

TEST(HeroPlacement, Failures) {
    auto level = load_demo_level();
    World w;
    std::string error;
    // A start class whose count is 0 is no start object; without terrain nothing is walkable.
    LevelClass* start = find_class(*level, demo::kDemoStartClassId);
    const std::uint32_t first = start->first_instance;
    start->instance_count = 0;
    level->world_col = ColModel();
    EXPECT_FALSE(w.reset_and_place_hero(*level, error, true));
    EXPECT_EQ(error, "Level has no walkable player placement");
    EXPECT_EQ(w.position, (Float3{0, 0, 0}));
    EXPECT_EQ(w.collision.triangles.size(), 0u);

    // A first instance outside the list is passed over the same way.
    start->instance_count = 1;
    start->first_instance = static_cast<std::uint32_t>(level->content.instances.size());
    EXPECT_FALSE(w.reset_and_place_hero(*level, error, true));
    EXPECT_EQ(error, "Level has no walkable player placement");

    // A valid start over an empty mesh reports the start's message.
    start->first_instance = first;
    EXPECT_FALSE(w.reset_and_place_hero(*level, error, true));
    EXPECT_EQ(error, "Vandrel placement has no walkable terrain");
}

TEST(HeroPlacement, NonFiniteLevelValuesLeaveTheHeroValid) {
    auto level = load_demo_level();
    const float nan = std::nanf("");
    move_instance(*level, demo::kDemoStartClassId, nan, 1, 0);
    level->content.water.ocean_index = 0;
    level->content.water.base_height = nan;
    World w;
    std::string error;
    ASSERT_TRUE(w.reset_and_place_hero(*level, error, true)) << error;
    EXPECT_FLOAT_EQ(w.position[0], demo::kDemoCheckpoint[0]);
    EXPECT_EQ(w.has_water, 0);
    for (int i = 0; i < 60; ++i) w.tick(pad_of(0, 1), 0.0f, kTick, true);
    EXPECT_TRUE(std::isfinite(w.position[0]) && std::isfinite(w.position[1]) && std::isfinite(w.position[2]));
}

}  // namespace
