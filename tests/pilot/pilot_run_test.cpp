// The driver with --pilot: the plan checked when the window run is set up, the pilot's pad
// in the frame, and a hidden bounded window run that only the pilot plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "host/pilot_pad.h"
#include "pilot/pilot.h"
#include "tests/pilot/pilot_mesh.h"
#include "tests/host/demo_disc_file.h"
#include "tests/host/host_test_support.h"
#include "tests/host/run_host.h"

namespace pel {
namespace {

using test::MeshBuilder;

TEST(PilotRun, RefusedPlansEndTheRun) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    struct Row {
        const char* plan;
        const char* err;
    };
    const Row rows[] = {
        {"walk:10", "Native engine: Pellamore pilot actions are combat, tour and idle\n"},
        {"", "Native engine: Empty pilot plan\n"},
        {"seed:nan,tour", "Native engine: invalid stof argument\n"},
        {"tour:3601", "Native engine: Pilot step needs 0-3600 seconds\n"},
    };
    for (const Row& r : rows) {
        const test::RunResult res = test::run_host({"pel_pc", disc, "--level", "/WAD/01.WAD", "--pilot", r.plan, "--hidden"});
        EXPECT_EQ(res.code, 1) << r.plan;
        // The level load's own notes come first.
        EXPECT_TRUE(res.err.ends_with(r.err)) << res.err;
        EXPECT_EQ(res.out.find("Pilot: "), std::string::npos);
    }
    // An inspecting run ends before the window run and never reads the plan.
    const test::RunResult inspect = test::run_host({"pel_pc", disc, "--pilot", "walk:10", "--inspect"});
    EXPECT_EQ(inspect.code, 0) << inspect.err;
}

TEST(PilotRun, PadOfTheFrame) {
    MeshBuilder b;
    b.floor(-30, 30, -30, 30, 0);
    const World w = test::world_on(b, {0, 0, 0});
    Pilot pilot("tour:60");
    PadState player;
    player.buttons = 0x10;
    player.right_x = 3;

    // A movie: A on frames 6-11, 18-23, ..., nothing else; the pilot does not think.
    PilotPadFrame movie;
    movie.movie_playing = true;
    movie.gameplay_screen = movie.hero_placed = true;
    std::string presses;
    for (std::uint32_t f = 0; f < 26; ++f) {
        movie.frames_presented = f;
        PadState pad = player;
        apply_pilot_pad(pilot, movie, w, 0, 1.0f / 30, pad);
        presses += pad.buttons == kPadA ? 'A' : pad.buttons == 0 ? '.' : '?';
        EXPECT_EQ(pad.right_x, 0x80);
    }
    EXPECT_EQ(presses, "......AAAAAA......AAAAAA..");
    EXPECT_EQ(pilot.step_clock, 0.0f);

    // The level plays only on the gameplay screen with the hero placed, outside photo
    // mode and the level loop's panels.
    PilotPadFrame play;
    play.gameplay_screen = play.hero_placed = true;
    for (int gate = 0; gate < 4; ++gate) {
        PilotPadFrame f = play;
        if (gate == 0) f.gameplay_screen = false;
        if (gate == 1) f.hero_placed = false;
        if (gate == 2) f.photo_active = true;
        if (gate == 3) f.panel_open = true;
        PadState pad = player;
        apply_pilot_pad(pilot, f, w, 0, 1.0f / 30, pad);
        EXPECT_EQ(pad, player) << gate;
    }
    PadState pad = player;
    apply_pilot_pad(pilot, play, w, 0, 1.0f / 30, pad);
    EXPECT_EQ(pilot.step_clock, 1.0f / 30);
    EXPECT_EQ(pad.buttons, 0u);
    EXPECT_EQ(pad.right_x, 0x80);
    EXPECT_EQ(pilot.status, "touring");
}

TEST(PilotRun, HiddenBoundedWindowRunPrintsThePilotLine) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    // A small, fast frame keeps the run short; the world ticks at 30 Hz of real time.
    const test::RunResult r = test::run_host({"pel_pc", disc, "--level", "/WAD/01.WAD", "--pilot", "combat:40,tour:20",
                                              "--frames", "300", "--hidden", "--debug", "--width", "640", "--height",
                                              "360", "--fps", "240"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::regex line(
        "\nPilot: (combat|tour|finished): [a-z ]+ \\| grid ([0-9]+) nodes, travelled ([0-9]+) m, engagements [0-9]+, "
        "fire frames [0-9]+, wrench [0-9]+, dodges [0-9]+, stuck [0-9]+, routes [0-9]+\n"
        "Native host: 300 frames in [0-9.]+s, [0-9]+ simulation-clock ticks, [0-9]+ ns catch-up discarded; 0 DX11 "
        "errors\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, line)) << r.out.substr(r.out.size() > 600 ? r.out.size() - 600 : 0);
    EXPECT_GT(std::stoul(m[2]), 100u);  // the grid around the hero
    EXPECT_GT(std::stoul(m[3]), 0u);    // the hero has moved
}

}  // namespace
}  // namespace pel
