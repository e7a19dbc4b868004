// Bounded hidden window runs of the demo disc: what they print, the frame they
// save and how they end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../host/demo_disc_file.h"
#include "../host/host_test_support.h"
#include "../host/run_host.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_text_rel.h"
#include "formats/weapon_tables.h"
#include "tests/window/program_run.h"
#include "tests/window/window_test_support.h"

namespace pel {
namespace {

// The renderer's clear colour (0.025, 0.035, 0.06).
constexpr Rgb kClear = {6, 9, 15};

struct WindowRun : ::testing::Test {
    test::TempFolder dir;
    std::string disc;
    void SetUp() override { disc = test::write_demo_disc(dir); }

    test::RunResult run(const std::vector<std::string>& extra) { return run_disc(dir, disc, extra); }
};

std::string summary_of(const std::string& out) {
    const std::size_t at = out.find("Native host: ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

TEST_F(WindowRun, TitleScreenShowsTheTwoHalvesOfTheBackgroundDimmed) {
    const std::string bmp = (dir / "title.bmp").string();
    const test::RunResult r =
        run({"--frames", "4", "--hidden", "--debug", "--capture", bmp, "--width", "640", "--height", "360"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string summary = summary_of(r.out);
    EXPECT_EQ(summary.rfind("Native host: 4 frames in ", 0), 0u) << r.out;
    EXPECT_NE(summary.find(" simulation-clock ticks, "), std::string::npos);
    EXPECT_EQ(summary.substr(summary.size() - 15), "; 0 DX11 errors") << summary;
    const Bmp frame = read_bmp(bmp);
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 360u);
    // The left picture fills 8/15 of the width (341.3 pixels), the right one the rest;
    // black at alpha 0x46 covers both.
    const auto dimmed = [](const std::array<std::uint8_t, 4>& c) {
        return Rgb{int(std::lround(c[0] * (255 - 0x46) / 255.0)), int(std::lround(c[1] * (255 - 0x46) / 255.0)),
                   int(std::lround(c[2] * (255 - 0x46) / 255.0))};
    };
    // The front end's window covers x 40 to 550 from y 64 (0.18 of the height) down.
    struct Point { std::uint32_t x, y; };
    for (const Point p : {Point{0, 0}, Point{20, 180}, Point{20, 359}, Point{200, 30}, Point{339, 0}})
        EXPECT_LE(distance(frame.at(p.x, p.y), dimmed(authoring::kDemoTitleLeft)), 6) << p.x << ", " << p.y;
    for (const Point p : {Point{343, 0}, Point{500, 40}, Point{600, 180}, Point{639, 359}})
        EXPECT_LE(distance(frame.at(p.x, p.y), dimmed(authoring::kDemoTitleRight)), 6) << p.x << ", " << p.y;
    // An existing capture path is refused at start-up.
    const test::RunResult again = run({"--frames", "2", "--hidden", "--capture", bmp});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "Native engine: Capture file already exists: " + bmp + "\n");
}

// The HUD at 1920 x 1080: scale 1080 / 272 and offset (1920 - 480 * scale) / 2.
constexpr double kHudScale = 1080.0 / 272.0;
constexpr double kHudOffset = (1920.0 - 480.0 * kHudScale) / 2.0;
Rgb hud_pixel(const Bmp& b, double x, double y) {
    return b.at(static_cast<std::uint32_t>(kHudOffset + x * kHudScale), static_cast<std::uint32_t>(y * kHudScale));
}

TEST_F(WindowRun, HudHealthBarAndIconsWhereTheLayoutPutsThem) {
    const std::string bmp = (dir / "hud.bmp").string();
    const test::RunResult r = run({"--level", "/WAD/01.WAD", "--frames", "3", "--hidden", "--debug", "--capture", bmp});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(summary_of(r.out).find("; 0 DX11 errors"), std::string::npos) << r.out;
    const Bmp frame = read_bmp(bmp);
    ASSERT_EQ(frame.width, 1920u);
    // The demo layout's element 72 spans (180, 10)-(300, 20); at full health the
    // bar fills it from 0xff09a5d0 at the top to 0xff1c35ff at the bottom: half
    // way down (pixel row 59 of 39.7 to 79.4) the mean of the two.
    const double t = (59.5 - 10 * kHudScale) / (10 * kHudScale);
    const Rgb middle = {int(std::lround(0xd0 + (0xff - 0xd0) * t)), int(std::lround(0xa5 + (0x35 - 0xa5) * t)),
                        int(std::lround(0x09 + (0x1c - 0x09) * t))};
    for (double x : {190.0, 210.0, 290.0}) EXPECT_LE(distance(hud_pixel(frame, x, 15), middle), 6) << x;
    // The weapon icon over (11, 7)-(33, 29) and the bolt icon 7 over (444, 7)-(472, 29).
    // Demo icon n has red (n - 1) * 37 and green and blue 64 + 8 per texel across and
    // down: about 124 in the middle of its 16 x 16 texels.
    const WeaponTables tables = authoring::demo_weapon_tables();
    const std::uint32_t weapon_icon = tables.defs[0].tiers[0].hud_icon;
    struct Icon { std::uint32_t n; double cx; };
    for (const Icon icon : {Icon{weapon_icon, 22}, Icon{7, 458}}) {
        const Rgb expected = {int((icon.n - 1) * 37 % 256), 124, 124};
        EXPECT_LE(distance(hud_pixel(frame, icon.cx, 18), expected), 12) << icon.n;
    }
}

TEST_F(WindowRun, PauseMenuOverTheLevelAfterAFlowScriptPauses) {
    const auto frame_of = [&](const std::string& name, const std::string& script) {
        const std::string bmp = (dir / name).string();
        const test::RunResult r = run({"--flow-script", script, "--frames", "3", "--hidden", "--debug", "--capture", bmp});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(summary_of(r.out).find("; 0 DX11 errors"), std::string::npos) << r.out;
        return read_bmp(bmp);
    };
    const Bmp paused = frame_of("paused.bmp", "accept,accept,load,start");
    const Bmp playing = frame_of("playing.bmp", "accept,accept,load");
    ASSERT_EQ(paused.width, 1920u);
    ASSERT_EQ(playing.width, 1920u);
    // Outside the menu's 480-unit band (x below 164.9 or beyond 1755.1) only the
    // shade 0x96000000 lies over the level: no channel above 255 * (255 - 0x96) / 255 = 105.
    int bright_playing = 0, lit_paused = 0, over = 0;
    for (std::uint32_t y = 0; y < 1080; y += 20)
        for (std::uint32_t x : {10u, 60u, 120u, 160u, 1760u, 1800u, 1850u, 1910u})
            for (int c = 0; c < 3; ++c) {
                bright_playing += playing.at(x, y)[c] > 150;
                lit_paused += paused.at(x, y)[c] > 20;
                over += paused.at(x, y)[c] > 105 + 2;
            }
    EXPECT_GT(bright_playing, 20);  // the level is bright there without the menu
    EXPECT_GT(lit_paused, 20);      // and shows through the shade
    EXPECT_EQ(over, 0);
    // The main page without disc rows: labels centred one under the other from
    // y = 60, 22 apart, the selected first one in 0xff09a5d0 and the others white.
    const double scale = 1080.0 / 326.0, ox = (1920 - 480 * scale) / 2, oy = 27 * scale;
    const auto has_colour = [&](const Rgb& colour, double y) {
        // Glyph tops lie at y - 3.4 * 0.9 plus the glyph's own offset times 0.9.
        const auto top = static_cast<std::uint32_t>(oy + (y + 2) * scale);
        for (std::uint32_t py = top; py < oy + (y + 19) * scale; ++py)
            for (auto px = static_cast<std::uint32_t>(ox + 180 * scale); px < ox + 300 * scale; ++px)
                if (distance(paused.at(px, py), colour) <= 6) return true;
        return false;
    };
    const Rgb gold = {0xd0, 0xa5, 0x09}, white = {255, 255, 255};
    EXPECT_TRUE(has_colour(gold, 60));
    EXPECT_FALSE(has_colour(white, 60));
    EXPECT_TRUE(has_colour(white, 82));
    EXPECT_FALSE(has_colour(gold, 82));
}

TEST_F(WindowRun, LevelSeenFromTheFollowCamera) {
    const auto frame_of = [&](const std::string& name, std::vector<std::string> extra) {
        const std::string bmp = (dir / name).string();
        std::vector<std::string> args = {"--level", "/WAD/01.WAD", "--frames", "6", "--hidden", "--debug",
                                         "--capture", bmp, "--width", "640", "--height", "360"};
        args.insert(args.end(), extra.begin(), extra.end());
        const test::RunResult r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(summary_of(r.out).rfind("Native host: 6 frames in ", 0), 0u) << r.out;
        return read_bmp(bmp);
    };
    const Bmp behind = frame_of("behind.bmp", {});
    ASSERT_EQ(behind.width, 640u);
    ASSERT_EQ(behind.height, 360u);
    // The camera looks at the hero's render position raised by 0.8 from 4.5 units
    // behind him, so the middle of the frame shows the hero, with the floor on both
    // sides of him and below, and the sky shell above the horizon of the 14 degree
    // downward look.
    const Rgb centre = behind.at(320, 180);
    EXPECT_GT(distance(centre, behind.at(200, 180)), 60);
    EXPECT_GT(distance(centre, behind.at(440, 180)), 60);
    for (std::uint32_t x : {20u, 320u, 620u}) {
        EXPECT_GT(distance(behind.at(x, 355), kClear), 30) << x;  // floor
        EXPECT_GT(distance(behind.at(x, 2), kClear), 30) << x;    // sky shell or walls, never the clear colour
    }
    // Turned by --camera-yaw the camera circles the hero: he stays in the middle,
    // the level around him changes.
    const Bmp front = frame_of("front.bmp", {"--camera-yaw", "180"});
    ASSERT_EQ(front.width, 640u);
    EXPECT_GT(distance(front.at(320, 180), front.at(200, 180)), 60);
    int changed = 0;
    for (std::uint32_t y = 0; y < 360; y += 20)
        for (std::uint32_t x = 0; x < 640; x += 20) changed += distance(front.at(x, y), behind.at(x, y)) > 30;
    EXPECT_GT(changed, 100);
}

TEST_F(WindowRun, DisplayAuditResizesFourTimesAndEndsAtFullHd) {
    const std::string bmp = (dir / "audit.bmp").string();
    const test::RunResult r = run({"--display-cycle", "--frames", "100", "--hidden", "--debug", "--capture", bmp,
                                   "--width", "640", "--height", "360", "--fps", "240"});
    ASSERT_EQ(r.code, 0) << r.err;
    const char* lines[] = {"Display audit: frame 20 -> 1920x1080 @ 120\n", "Display audit: frame 40 -> 3840x2160 @ 120\n",
                           "Display audit: frame 60 -> 1920x1080 @ 60\n", "Display audit: frame 80 -> 1920x1080 @ 120\n"};
    std::size_t at = 0;
    for (const char* line : lines) {
        const std::size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << r.out;
        at = found;
    }
    EXPECT_EQ(summary_of(r.out).rfind("Native host: 100 frames in ", 0), 0u);
    const Bmp frame = read_bmp(bmp);
    EXPECT_EQ(frame.width, 1920u);
    EXPECT_EQ(frame.height, 1080u);

    const test::RunResult short_run = run({"--display-cycle", "--frames", "99", "--hidden"});
    EXPECT_EQ(short_run.code, 1);
    EXPECT_EQ(short_run.err, "Native engine: Display audit needs --frames at least 100\n");
}

TEST_F(WindowRun, ScriptsHandOverToTheWindowRunOnlyWithFrames) {
    // A flow script that starts New Game and loads level 01, then 5 frames on the gameplay screen.
    const test::RunResult flow = run({"--flow-script", "accept,accept,load", "--frames", "5", "--hidden"});
    ASSERT_EQ(flow.code, 0) << flow.err;
    EXPECT_NE(flow.out.find("load: screen=level_bootstrap"), std::string::npos) << flow.out;
    EXPECT_EQ(summary_of(flow.out).rfind("Native host: 5 frames in ", 0), 0u) << flow.out;
    const test::RunResult flow_only = run({"--flow-script", "accept,accept,load", "--frames", "0", "--hidden"});
    EXPECT_EQ(flow_only.code, 0);
    EXPECT_EQ(summary_of(flow_only.out), "");

    // A gameplay script, then the window run from where the script left the hero.
    const std::string bmp = (dir / "after_script.bmp").string();
    const test::RunResult play = run({"--level", "/WAD/01.WAD", "--gameplay-script", "idle:3", "--frames", "3",
                                      "--hidden", "--capture", bmp, "--width", "640", "--height", "360"});
    ASSERT_EQ(play.code, 0) << play.err;
    EXPECT_EQ(summary_of(play.out).rfind("Native host: 3 frames in ", 0), 0u) << play.out;
    EXPECT_EQ(read_bmp(bmp).width, 640u);
    const test::RunResult script_only = run({"--level", "/WAD/01.WAD", "--gameplay-script", "idle:3"});
    EXPECT_EQ(script_only.code, 0);
    EXPECT_EQ(summary_of(script_only.out), "");
}

TEST_F(WindowRun, ExitCodes) {
    EXPECT_EQ(run({"--frames", "2", "--hidden"}).code, 0);
    // No X display. SDL held to X cannot create the window, with its reason after the message; left to
    // itself SDL falls back to a driver that draws nowhere, which a run to be seen refuses (it would
    // otherwise play unseen until killed, hence no --frames there) and a hidden run may use. This
    // process keeps its display connection, so the program runs on its own (SDL keeps what its failed
    // start allocated, which the leak checker of a sanitizer build is not asked about).
    struct NoDisplayRun {
        const char* driver;   // SDL_VIDEODRIVER, or empty for SDL's own choice
        const char* options;
        bool refused;
    };
    const NoDisplayRun no_display[] = {
        {"x11", "--frames 2 --hidden", true},
        {"", "", true},
        {"", "--frames 2 --hidden", false},
    };
    for (const NoDisplayRun& c : no_display) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.options);
        const std::filesystem::path err = dir / "no_display.err";
        const std::string driver = *c.driver != 0 ? std::string("SDL_VIDEODRIVER=") + c.driver + " " : "";
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + driver + "ASAN_OPTIONS=detect_leaks=0 "
                                    "LOCALAPPDATA='" + dir.path().string() + "' timeout 60 '" + PEL_PC_PROGRAM +
                                    "' '" + disc + "' " + c.options + " > /dev/null 2> '" + err.string() +
                                    "'; echo $? > '" + (dir / "no_display.code").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string text = test::read_text(err);
        if (!c.refused) {
            EXPECT_EQ(test::read_text(dir / "no_display.code"), "0\n") << text;
            continue;
        }
        EXPECT_EQ(test::read_text(dir / "no_display.code"), "1\n");
        const std::size_t at = text.find("Native engine: Create native window failed (");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_GT(text.size() - at, 47u);
        EXPECT_EQ(text.substr(text.size() - 2), ")\n") << text;
    }
    const test::RunResult usage = test::run_host({"pel_pc"});
    EXPECT_EQ(usage.code, 2);
    const test::RunResult capture = run({"--capture", (dir / "x.bmp").string()});
    EXPECT_EQ(capture.code, 1);
    EXPECT_EQ(capture.err, "Native engine: A capture needs a bounded --frames run\n");
}

// A hang-up in the shutdown of a run that ended by itself (the terminal closed as it
// ended) leaves the exit code the run earned. The program is held at its exit, after
// its main returned, until the hang-up has been sent.
TEST_F(WindowRun, AHangUpDuringTheShutdownLeavesTheExitCode) {
    const std::string fifo = (dir / "exit_pause").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    const std::string held = std::string("export LD_PRELOAD='") + PEL_EXIT_PAUSE_LIBRARY + "' PEL_EXIT_PAUSE='" +
                             fifo + "'; exec \"$0\" \"$@\" 2>&1";
    ProgramRun program({disc, "--frames", "2", "--hidden"}, held.c_str());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for("Exit paused\n", 60.0)) << program.out;
    EXPECT_NE(program.out.find("Native host: 2 frames in "), std::string::npos) << program.out;
    platform::ask_child_to_stop(program.program(), platform::StopRequest::hang_up);
    // Lets the program go on once it waits on the FIFO; one that died of the hang-up never reads it.
    for (;;) {
        const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) {
            ::close(release);
            break;
        }
        program.wait_for(std::string(1, '\0'), 0.01);
        if (program.closed) break;
    }
    EXPECT_EQ(program.finish(10.0), 0) << program.out;
}

// A standard output whose reader has gone (a pipe into a program that ended) loses the
// run's lines but not the run: it ends with the exit code it earned.
TEST_F(WindowRun, AStandardOutputWithoutAReaderLeavesTheExitCode) {
    const std::string fifo = (dir / "out").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    // The pipe is opened for both reading and writing, and the reading end closed.
    const std::string line =
        "exec 3<>'" + fifo + "' 4>'" + fifo + "' 3<&- && exec \"$0\" \"$@\" 2>&1 >&4 4>&-";
    ProgramRun program({disc, "--frames", "2", "--hidden"}, line.c_str());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.finish(60.0), 0) << program.out;  // -1: ended by SIGPIPE
}

}  // namespace
}  // namespace pel
