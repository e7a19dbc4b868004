// Level 5's magnetic plate as the level load leaves it: a hero who walks onto it from
// the floor is caught by the gripboots' probe.
#include <gtest/gtest.h>

#include "authoring/demo_levels45.h"
#include "host/gameplay_script.h"
#include "tests/host/demo_disc_file.h"
#include "tests/host/host_test_support.h"
#include "tools/level_session.h"
#include "world/world.h"

namespace pel::test {
namespace {

TEST(MagnetPlate, WalkingOntoItStartsTheGripboots) {
    TempFolder dir;
    const ScopedEnv env("LOCALAPPDATA", dir.path().string());
    tools::LevelSession s;
    s.hidden = true;
    s.open(write_demo_disc(dir));
    const SessionResult loaded = s.load("/WAD/05.WAD");
    ASSERT_TRUE(loaded) << loaded.message;
    const auto& plate = authoring::kDemo5MagnetPlate;
    const float cx = (plate[0] + plate[2]) / 2, cz = (plate[1] + plate[3]) / 2;
    // On the floor 3 units short of the plate's edge, then walked to its middle.
    s.world.teleport_hero({plate[0] - 3, 0, cz});
    for (int t = 0; t < 5; ++t) s.tick(PadState{}, false);
    ASSERT_NE(s.world.move_state, kMoveGripboots);
    s.waypoints = {{cx, cz}};
    run_gameplay_script(s.script, "go:0");
    EXPECT_EQ(s.world.move_state, kMoveGripboots);
    EXPECT_FLOAT_EQ(s.world.grip.target_up[1], 1.0f);
    EXPECT_GE(s.world.position[0], plate[0]);
    EXPECT_FLOAT_EQ(s.world.position[1], plate[4]);
}

}  // namespace
}  // namespace pel::test
