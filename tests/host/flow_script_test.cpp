/*
 * Runs the host program on comma-separated flow scripts and checks the trace it prints, then tests
 * the settings and menu helpers beside it directly. A host test writes a demo disc into a
 * temporary folder, points LOCALAPPDATA there, and hands the disc and script to run_host, whose
 * result carries the exit code, stdout and stderr. flow_lines reduces stdout to the trace text
 * that is compared. The later tests need no disc: they fill the pause menu from settings, take a
 * play style through its file and back, and run a menu script on an empty list.
 */
#include <gtest/gtest.h>

#include "demo_disc_file.h"
#include "flow_scripts.h"
#include "session/borrowed_options.h"
#include "host/menu_script.h"
#include "session/pause_choices.h"
#include "host/run.h"
#include "host_test_support.h"
#include "run_host.h"

namespace pel {
namespace {

using Result = test::RunResult;
using test::flow_lines;
using test::run_host;
using test::write_demo_disc;

// Pins the whole trace of one listed script, so a change to that script in the list needs the same
// change here. level_ticks shows when gameplay runs: wait:3 takes it from 0 to 3, start opens the
// pause menu and leaves it at 3, and back resumes and ticks within the same step, giving 4.
TEST(FlowScript, NewGameLoadAndPauseMenu) {
    test::TempFolder dir;
    // Set before the host runs, so that whatever the user keeps under the real folder cannot alter
    // the trace.
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = write_demo_disc(dir);
    const Result r = run_host({"pel_pc", disc, "--flow-script", test::listed_flow_script("new_game_pause")});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_EQ(flow_lines(r.out),
              "Native frontend flow; 30 Hz level bootstrap; gameplay actors and progress saves pending\n"
              "initial: screen=title selection=0 level_ticks=0\n"
              "accept: screen=new_game selection=0 level_ticks=0\n"
              "accept: screen=loading selection=0 level_ticks=0\n"
              "load: screen=level_bootstrap selection=0 level_ticks=0\n"
              "wait:3: screen=level_bootstrap selection=0 level_ticks=3\n"
              "start: screen=pause selection=0 level_ticks=3\n"      // opening ticks no gameplay
              "down: screen=pause selection=0 level_ticks=3\n"       // the pause menu takes the input
              "back: screen=level_bootstrap selection=0 level_ticks=4\n"  // back on its main page resumes
              "idle: screen=level_bootstrap selection=0 level_ticks=5\n"
              "start: screen=pause selection=0 level_ticks=5\n"
              "start: screen=level_bootstrap selection=0 level_ticks=6\n"
              "start: screen=pause selection=0 level_ticks=6\n"
              "left: screen=pause selection=0 level_ticks=6\n"
              "right: screen=pause selection=0 level_ticks=6\n");
    // The load reports between the "accept" and "load" traces.
    const std::size_t loading = r.out.find("accept: screen=loading");
    const std::size_t loaded = r.out.find("load: screen=level_bootstrap");
    ASSERT_NE(loaded, std::string::npos);
    // The distance between the two finds equals the accept line's length if nothing was printed
    // between them, so a greater distance proves that the load reported something. The comparison
    // above cannot show this, as its expected text holds no such report.
    EXPECT_GT(loaded - loading, std::string("accept: screen=loading selection=0 level_ticks=0\n").size());
}

// Every listed script runs to its end, where its last trace line shows the screen its line names:
// each back, start and accept must leave the page or screen it is meant to.
TEST(FlowScript, ListedScriptsEndOnTheirScreens) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = write_demo_disc(dir);
    std::string error;
    const std::vector<test::ListedFlowScript> scripts = test::listed_flow_scripts(&error);
    // A line of the list with fewer than three fields sets error, so a malformed entry fails here
    // rather than dropping out of the loop.
    ASSERT_TRUE(error.empty()) << error;
    for (const test::ListedFlowScript& s : scripts) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> args = {"pel_pc", disc, "--flow-script", s.script};
        args.insert(args.end(), s.options.begin(), s.options.end());
        const Result r = run_host(args);
        // ASSERT leaves the whole test, so the scripts after a failing one do not run; the scoped
        // trace names the one that failed.
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string lines = flow_lines(r.out);
        // Starts at size - 2 to step over the closing newline: in "a\nb\n" the search begins at
        // index 2, finds the newline at 1, and the last line is "b\n". With a single line rfind
        // gives npos, and npos + 1 wraps to 0, which takes the whole text.
        const std::size_t last = lines.rfind('\n', lines.size() - 2);
        const std::string last_line = lines.substr(last + 1);
        // The colon before and the space after make the name match whole, so a longer screen name
        // with the same beginning does not pass.
        EXPECT_NE(last_line.find(": screen=" + s.end_screen + " "), std::string::npos) << last_line;
    }
}

TEST(FlowScript, RefusalsEndTheRun) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = write_demo_disc(dir);
    struct Row { const char* script; const char* err; };
    // The brackets at the end of each message hold the step that was refused, empty for the gap in
    // "idle,,idle". One accept only reaches new_game, so "accept,load" is still too early to load.
    // The stoul texts are those of Microsoft's library, where unsigned long has 32 bits:
    // 4294967295 converts and then fails the range check, while 4294967296 already fails to
    // convert.
    const Row rows[] = {
        {"load", "load requires a pending New Game request (load)"},
        {"accept,load", "load requires a pending New Game request (load)"},
        {"wait:0", "Headless wait must be 1..100000 ticks (wait:0)"},
        {"wait:100001", "Headless wait must be 1..100000 ticks (wait:100001)"},
        {"wait:", "invalid stoul argument (wait:)"},
        {"wait:x", "invalid stoul argument (wait:x)"},
        {"wait:4294967296", "stoul argument out of range (wait:4294967296)"},
        {"wait:4294967295", "Headless wait must be 1..100000 ticks (wait:4294967295)"},
        {"idle,,idle", "Flow script supports up,down,accept,back,start,idle,load,wait:N ()"},
        {"jump", "Flow script supports up,down,accept,back,start,idle,load,wait:N (jump)"},
    };
    for (const Row& row : rows) {
        const Result r = run_host({"pel_pc", disc, "--flow-script", row.script});
        EXPECT_EQ(r.code, 1) << row.script;
        EXPECT_EQ(r.err, std::string("Native engine: ") + row.err + "\n") << row.script;
        // The first trace is still printed, so a script is refused when its bad step is reached
        // and not before the run starts.
        EXPECT_NE(r.out.find("initial: screen=title selection=0 level_ticks=0\n"), std::string::npos) << row.script;
    }
    // The largest wait runs; on the title no gameplay ticks are counted.
    const Result longest = run_host({"pel_pc", disc, "--flow-script", "wait:100000"});
    EXPECT_EQ(longest.code, 0) << longest.err;
    EXPECT_NE(longest.out.find("\nwait:100000: screen=title selection=0 level_ticks=0\n"), std::string::npos);
}

TEST(FlowScript, SyncFillsTheExtrasAndSkinPages) {
    PauseMenu menu;
    // Starts away from the 0 expected below, so the check proves that the sync overwrites it.
    menu.current_armor = 5;
    PlayStyleSettings play;
    play.gnv_camera = true;
    play.booster_pack = true;
    play.diver_pack = false;
    play.gnv_weapons = true;
    HeroImportSettings hero;
    hero.dash_boots = false;
    hero.own_controller = true;
    PlayerAssets player;
    player.skin = 3;
    struct Wrench { std::int32_t id; std::int32_t look; };
    // The same menu is used for each row, so 120, an id without a look of its own, must bring the
    // 3 left by 126 back to 0.
    for (const Wrench w : {Wrench{0, 0}, Wrench{118, 1}, Wrench{122, 2}, Wrench{126, 3}, Wrench{120, 0}}) {
        play.gnv_wrench = w.id;
        sync_pause_extras(menu, play, hero, player, true, false);
        EXPECT_EQ(menu.wrench_look, w.look) << w.id;
    }
    EXPECT_TRUE(menu.gnv_camera);
    EXPECT_TRUE(menu.booster_pack);
    EXPECT_FALSE(menu.diver_pack);
    EXPECT_FALSE(menu.gnv_weapons);  // borrowed weapons are never loaded here
    EXPECT_FALSE(menu.dash_boots);
    EXPECT_TRUE(menu.all_weapons_given);
    EXPECT_FALSE(menu.all_armor_given);
    EXPECT_FALSE(menu.gnv_presentation);
    EXPECT_EQ(menu.current_skin, 3);
    EXPECT_EQ(menu.current_armor, 0);
    EXPECT_TRUE(menu.current_own_controller);
    play.presentation = gnv_presentation_preset();
    // The last two arguments are swapped from the calls above, which ties the first to
    // all_weapons_given and the second to all_armor_given.
    sync_pause_extras(menu, play, hero, player, false, true);
    EXPECT_TRUE(menu.gnv_presentation);
    EXPECT_TRUE(menu.all_armor_given);
}

TEST(PauseChoices, PlayStyleFileKeepsTheForcedOffValues) {
    test::TempFolder dir;
    const std::filesystem::path path = dir / "play-style.ini";
    const PlayStyleSettings user{
        .gnv_camera = true, .strafe = false, .gnv_weapons = true, .gnv_weapon = 119, .gnv_wrench = 122,
        .booster_pack = true, .presentation = {}};
    std::string error;
    ASSERT_TRUE(write_play_style_settings(path, user, &error)) << error;
    const PlayStyleSettings as_read = read_play_style_settings(path);
    // as_read stays unchanged as the baseline that play_style_to_write compares with. The wrench
    // shows why it is needed: the file holds 122, current holds 0 after the load, and 122 must be
    // read back, while the changed diver_pack must reach the file as false.
    PlayStyleSettings current = as_read;
    force_borrowed_options_off(current);
    current.gnv_wrench = 0;      // as a level load leaves it
    current.diver_pack = false;  // the option the player changed
    ASSERT_TRUE(write_play_style_settings(path, play_style_to_write(current, as_read), &error)) << error;
    const PlayStyleSettings back = read_play_style_settings(path);
    EXPECT_TRUE(back.gnv_camera);
    EXPECT_TRUE(back.gnv_weapons);
    EXPECT_TRUE(back.booster_pack);
    EXPECT_EQ(back.gnv_weapon, 119);
    EXPECT_EQ(back.gnv_wrench, 122);
    EXPECT_FALSE(back.strafe);
    EXPECT_FALSE(back.diver_pack);
    // An option switched on in this run is written as on.
    PlayStyleSettings plain;
    PlayStyleSettings on = plain;
    on.gnv_camera = true;
    EXPECT_TRUE(play_style_to_write(on, plain).gnv_camera);
    EXPECT_FALSE(play_style_to_write(plain, plain).booster_pack);
}

// With no items, down and accept must leave the selection at 0 and trace an empty label and action
// 0, without reading an item.
TEST(MenuScript, EmptyMenuTracesWithNoLabel) {
    MenuList menu;
    LocTable text;
    // Googletest allows one stdout capture at a time, so GetCapturedStdout must end this one
    // before another starts.
    testing::internal::CaptureStdout();
    run_menu_script("down,accept", menu, text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Native retail title menu: 0 items; save availability is a fixture, no progress file is written\n"
              "initial: selection=0 label= action=0\n"
              "down: selection=0 label= action=0\n"
              "accept: selection=0 label= action=0\n");
}

}  // namespace
}  // namespace pel
