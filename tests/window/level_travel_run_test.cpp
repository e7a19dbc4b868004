// A level travel in a running window: the new level starts with the camera
// behind the hero, above water, and the auto-pilot on a walk grid of its own.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../host/demo_disc_file.h"
#include "pilot/pilot.h"
#include "tests/window/window_test_support.h"
#include "tools/window_session.h"

namespace pel {
namespace {

TEST(LevelTravelRun, TheNewLevelStartsCleanForCameraViewAndPilot) {
    test::TempFolder dir;
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    tools::WindowSession w;
    w.options.pilot = "combat:40";
    ::testing::internal::CaptureStdout();
    const bool started = w.start(disc, {640, 360, 240, false});
    if (!started) ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << w.error;
    for (int i = 0; i < 3; ++i) w.runner->frame(false);  // the pilot walks level 01's grid

    SceneCamera& camera = w.runner->camera();
    camera.yaw = w.s.world.heading + 2.0f;
    camera.pitch = 0.3f;
    w.s.view_underwater = true;
    w.s.level_loop.pending_travel = "/WAD/03.WAD";
    w.runner->frame(false);
    ASSERT_EQ(w.s.disc().level.wad_path, "/WAD/03.WAD");
    EXPECT_NEAR(camera.yaw, w.s.world.heading, 0.02f);
    EXPECT_NEAR(camera.pitch, -0.25f, 0.02f);
    EXPECT_FALSE(w.s.view_underwater);
    // The grid the pilot builds next, from where the hero stands on level 03.
    Pilot fresh("combat:40");
    fresh.build_grid(w.s.world);
    w.runner->frame(false);
    EXPECT_EQ(w.runner->shutdown(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("\nPilot: [^|]+\\| grid ([0-9]+) nodes"))) << out;
    EXPECT_EQ(std::stoul(m[1]), fresh.grid_node_count);
    EXPECT_NE(out.find("Level transition: /WAD/03.WAD\n"), std::string::npos);
}

}  // namespace
}  // namespace pel
