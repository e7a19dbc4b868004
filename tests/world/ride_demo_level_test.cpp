/*
 * Rides the demo level's grind rails and slide in a ticking world and checks where and how the
 * hero ends up. Two tests take a path's points out of the level by name, put the hero at its
 * start, attach the ride and tick until the state changes; the loops have a limit, so a ride that
 * goes on too long fails a check instead of hanging. The upright test drives a whole level session
 * with a scripted walk, and the ceiling test casts one ray without ticking.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "authoring/demo_rides.h"
#include "host/gameplay_script.h"
#include "input/pad_state.h"
#include "levels/level_data.h"
#include "math/vector.h"
#include "tests/world/world_fixture.h"
#include "tools/level_session.h"

namespace pel {
namespace {

using test::PlacedWorld;

// Copies the points of the first path with this name. An unknown name gives an empty vector, which
// the size checks in the tests then report.
std::vector<Float3> path_points(const LevelData& level, const std::string& name) {
    for (const LevelPath& p : level.content.paths)
        if (p.name == name) return {p.points.begin(), p.points.end()};
    return {};
}

TEST(RideDemoLevel, GrindsTheThreeRailsAndFliesOffTheEnd) {
    PlacedWorld p;
    World& w = p.world;
    std::vector<Rail> rails;
    for (const char* name : authoring::kDemoRailNames) rails.push_back(path_points(*p.level, name));
    ASSERT_EQ(rails.size(), 3u);
    for (const Rail& r : rails) ASSERT_EQ(r.size(), 3u);
    w.teleport_hero({authoring::kDemoRailX[0], authoring::kDemoRailHeight, authoring::kDemoRailStart});
    w.heading = 0.0f;
    // The rails are moved from here, so their sizes have to be checked before this line.
    w.attach_grind_rail(std::move(rails), 0.2f);
    ASSERT_EQ(w.move_state, kMoveGrind);
    PadEdges lean_left;
    lean_left.left_x = -1.0f;
    lean_left.pressed = 0x4000;
    lean_left.pad.buttons = 0x4000;
    p.ticks(5);
    p.tick(lean_left);
    EXPECT_EQ(w.grind.rail, 1);  // the rail on the left (+x)
    // Ends on the first tick in fly_off or after 200; the check below tells the two apart.
    for (int i = 0; i < 200 && w.grind.sub_state != GrindMove::fly_off; ++i) p.tick();
    EXPECT_EQ(w.grind.sub_state, GrindMove::fly_off);
    EXPECT_GT(w.position[2], authoring::kDemoRailEnd);
    for (int i = 0; i < 60 && !w.grind.fell_off; ++i) p.tick();
    EXPECT_EQ(w.grind.fell_off, 1);
}

TEST(RideDemoLevel, SlidesDownThePathAndStandsOnTheFloor) {
    PlacedWorld p;
    World& w = p.world;
    const std::vector<Float3> slide = path_points(*p.level, authoring::kDemoSlideName);
    ASSERT_GE(slide.size(), 2u);
    w.teleport_hero(slide[0]);
    w.attach_slide(slide, 0.4f);
    ASSERT_EQ(w.move_state, kMoveSlide);
    int ticks = 0;
    for (; ticks < 1000 && w.move_state == kMoveSlide; ++ticks) p.tick();
    EXPECT_EQ(w.move_state, kMoveIdle);
    EXPECT_NEAR(w.position[1], 0.0f, 1e-4);
    EXPECT_LT(w.position[2], 2.0f);
}

// Off level 01's slide pitched down its slope, by a death or a teleport: either way he stands upright.
TEST(RideDemoLevel, AHeroTakenOffTheSlideIsUpright) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "respawn" : "teleport");
        test::TempDir dir;
        tools::LevelSession s;
        s.hidden = true;
        s.open(dir.write("demo.iso", test::demo_disc_image()));
        const SessionResult loaded = s.load("/WAD/01.WAD");
        ASSERT_TRUE(loaded) << loaded.message;
        World& w = s.world;
        // Round the ramp to the robot by the slide, which he beats, then into its area from the top end.
        s.waypoints = {{7, 4}, {7, 18}, {10, 17}, {10, 13}};
        run_gameplay_script(s.script, "go:0,go:1,clear:6,go:2,go:3");
        ASSERT_EQ(w.move_state, kMoveSlide);
        // Without a real tilt at this point the zero checks at the end would pass even if nothing
        // had been reset.
        ASSERT_GT(w.tilt, 0.02f);  // pitched down the slope
        if (killed) {
            w.kill_hero();
            for (int t = 0; t < 120 && w.respawns == 0; ++t) s.tick(PadState{}, false);
            ASSERT_EQ(w.respawns, 1u);
        } else {
            w.teleport_hero({4, 0.1f, 4.6f});  // as a Teleporter moves him
            for (int t = 0; t < 40; ++t) s.tick(PadState{}, false);
        }
        EXPECT_NE(w.move_state, kMoveSlide);
        EXPECT_EQ(w.tilt, 0.0f);
        EXPECT_EQ(w.previous_tilt, 0.0f);
    }
}

TEST(RideDemoLevel, TheCeilingOverTheWallIsMagnetic) {
    PlacedWorld p;
    World& w = p.world;
    // Runs straight up at x = 11 from y = 5 to y = 9, so the y of the hit is the ceiling's height.
    const RayHit hit = w.collision.ray_cast({11, 5, 0}, {11, 9, 0});
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point[1], authoring::kDemoCeilingHeight, 1e-4);
    EXPECT_TRUE(w.is_magnetic(hit));
}

}  // namespace
}  // namespace pel
