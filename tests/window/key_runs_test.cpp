// The window runs of tests/window/key_runs.txt, which tools/dev.sh coverage plays into the
// program: the same keys, each tapped before a frame, reach the panels, pages and windows its
// comment names, and the display change is saved.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "host/command_line.h"
#include "session/display_settings.h"
#include "tests/window/window_test_support.h"
#include "tests/window/xtest_keys.h"

namespace pel {
namespace {

struct ListedKeyRun {
    std::string name;
    std::string keys;
    std::vector<std::string> options;
};

ListedKeyRun listed_key_run(const std::string& name) {
    std::string error;
    const std::vector<ListedKeyRun> runs = test::listed_records<ListedKeyRun>(
        std::filesystem::path(PEL_SOURCE_DIR) / "tests/window/key_runs.txt", "two fields",
        [](std::istringstream& fields, ListedKeyRun& r) {
            if (!(fields >> r.name >> r.keys)) return false;
            for (std::string option; fields >> option;) r.options.push_back(option);
            return true;
        },
        &error);
    for (const ListedKeyRun& r : runs)
        if (r.name == name) return r;
    ADD_FAILURE() << "no key run named " << name << " " << error;
    return {};
}

// A listed run played in a shown window session, with what it showed on the way.
struct KeyRuns : ::testing::Test {
    static constexpr std::uint32_t kFps = 60;  // the program's default cap
    test::TempFolder dir;
    test::ScopedEnv audio_driver{"SDL_AUDIODRIVER", "dummy"};
    test::XTestKeys keys;
    tools::WindowSession w;
    std::set<LevelPanel> panels;
    std::set<PausePage> pages;
    std::set<std::string> messages;  // of the pause menu
    bool photo = false, reloaded = false;  // the level inspector's load starts the tick count again

    void frames(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t ticks = w.s.level_ticks;
            w.runner->frame(true);
            panels.insert(w.s.level_loop.panel);
            pages.insert(w.s.pause_menu.page);
            if (!w.s.pause_menu.message.empty()) messages.insert(w.s.pause_menu.message);
            photo = photo || w.photo.active;
            reloaded = reloaded || w.s.level_ticks < ticks;
        }
    }

    // The listed options as the program reads them: the window session takes the level, the
    // start and a --settings path; the other settings files go to the test's folder.
    void play(const std::string& name) {
        std::string why;
        if (!keys.ready(&why)) GTEST_SKIP() << why;
        const ListedKeyRun run = listed_key_run(name);
        ASSERT_FALSE(run.keys.empty());
        std::vector<std::string> args = {"pel_pc", "disc"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        SessionSettings parsed;
        parsed.display_path = dir / "display.ini";
        OptionValues options;
        parse_options(args, 2, parsed, options);
        w.level_path = options.level;
        w.s.start.has_position = options.has_player_position;
        w.s.start.position = options.player_position;
        w.pause_path = dir / "pause.ini";
        w.s.settings.display_path = parsed.display_path;
        w.s.settings.play_style_path = dir / "play-style.ini";
        w.s.settings.hero_import_path = dir / "vandrel.ini";
        w.options.capture_settings = dir / "capture.ini";
        ASSERT_TRUE(w.start(test::write_demo_disc(dir), {640, 360, kFps, false}, false)) << w.error;
        keys.focus(w.runner->window());
        for (int i = 0; i < 100 && !platform::window_has_keyboard_focus(w.runner->window()); ++i)
            w.runner->frame(false);
        ASSERT_TRUE(platform::window_has_keyboard_focus(w.runner->window()));
        frames(kFps);  // the level loop finds the vendor near
        std::stringstream tokens(run.keys);
        for (std::string token; std::getline(tokens, token, ',');) {
            if (token.rfind("wait:", 0) == 0) {
                frames(static_cast<std::uint32_t>(std::stoul(token.substr(5)) * kFps / 1000));
                continue;
            }
            const std::size_t star = token.find('*');
            const int times = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
            for (int i = 0; i < times; ++i) {
                keys.tap(token.substr(0, star).c_str(), 0);
                frames(6);  // a few ticks, as the driver's pause between keys gives
            }
        }
        // Back in play.
        EXPECT_EQ(w.s.screens.screen, FrontendScreen::level_bootstrap);
        EXPECT_EQ(w.s.level_loop.panel, kPanelNone);
    }
};

TEST_F(KeyRuns, VendorHelpDeskPausePagesAndInspectorAreReachedAndTheDisplayChangeSaved) {
    play("vendor_help_pause");
    if (HasFatalFailure() || IsSkipped()) return;
    for (const LevelPanel p : {kPanelVendor, kPanelHelp, kPanelPlanetSelect}) EXPECT_TRUE(panels.count(p)) << int(p);
    EXPECT_TRUE(photo);
    EXPECT_TRUE(reloaded);
    for (const PausePage p : {PausePage::weapons, PausePage::gadgets, PausePage::armor, PausePage::help,
                              PausePage::controls_help, PausePage::camera_controls, PausePage::audio_visual,
                              PausePage::graphics, PausePage::cheats, PausePage::skins, PausePage::armor_sets})
        EXPECT_TRUE(pages.count(p)) << int(p);
    EXPECT_TRUE(w.s.pause_menu.all_weapons_given);
    EXPECT_TRUE(w.s.pause_menu.all_armor_given);
    // The resolution after 640 x 360 (not in the table, so taken as its first, 1280 x 720) and
    // the frame cap below 60, saved.
    EXPECT_TRUE(messages.count("Graphics settings saved."));
    EXPECT_EQ(read_display_settings(w.s.settings.display_path), (DisplaySettings{1600, 900, 30, false}));
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// The display changes though its file cannot be written; the pause menu tells why.
TEST_F(KeyRuns, ADisplayChangeThatCannotBeSavedIsTold) {
    play("unsaved_display");
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_TRUE(pages.count(PausePage::graphics));
    EXPECT_TRUE(messages.count("Cannot create display settings directory: /dev/null: Not a directory"))
        << testing::PrintToString(messages);
    EXPECT_EQ(w.s.settings.display, (DisplaySettings{1600, 900, 60, false}));
    EXPECT_EQ(w.runner->shutdown(), 0);
}

}  // namespace
}  // namespace pel
