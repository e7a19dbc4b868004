// The window runs of tests/window/key_runs.txt, which tools/dev.sh coverage plays into the
// program: the same keys, each tapped before a frame, reach the panels, pages and windows its
// comment names, the display change is saved, the saves that cannot be made are told and the
// bolt crank is worked with the wrench.
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <sstream>

#include "host/command_line.h"
#include "host/run.h"
#include "session/display_settings.h"
#include "session/play_style_settings.h"
#include "session/settings_path.h"
#include "tests/window/window_test_support.h"
#include "tests/window/xtest_keys.h"

namespace pel {
namespace {

// The play-style file, hand-edited, that the key runs' settings folder starts with.
constexpr const char* kHandEditedPlayStyle = "tests/window/hand_edited_play_style.ini";

struct ListedKeyRun {
    std::string name;
    std::string keys;
    std::vector<std::pair<std::string, std::string>> environment;  // NAME=VALUE before the options
    std::vector<std::string> options;
};

ListedKeyRun listed_key_run(const std::string& name) {
    std::string error;
    const std::vector<ListedKeyRun> runs = test::listed_records<ListedKeyRun>(
        std::filesystem::path(PEL_SOURCE_DIR) / "tests/window/key_runs.txt", "two fields",
        [](std::istringstream& fields, ListedKeyRun& r) {
            if (!(fields >> r.name >> r.keys)) return false;
            for (std::string option; fields >> option;) {
                const std::size_t equals = option.find('=');
                if (r.options.empty() && option.rfind("--", 0) != 0 && equals != std::string::npos)
                    r.environment.emplace_back(option.substr(0, equals), option.substr(equals + 1));
                else
                    r.options.push_back(option);
            }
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
    test::ScopedEnv app_data{"LOCALAPPDATA", dir.path().string()};
    std::list<test::ScopedEnv> listed_environment;
    test::XTestKeys keys;
    tools::WindowSession w;
    std::set<LevelPanel> panels;
    std::set<PausePage> pages;
    std::set<std::string> messages;  // of the pause menu
    bool photo = false, reloaded = false;  // the level inspector's load starts the tick count again
    std::set<std::uint32_t> fired;         // the weapons held when a shot went off
    std::set<int> shot_kinds;              // of the shots in play, frame by frame
    std::uint32_t crank_frames = 0;
    std::uint32_t shot_model_frames = 0;   // with a shot in play drawn by a model of the power-model table

    void frames(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t ticks = w.s.level_ticks;
            const std::uint32_t shots = w.s.world.shots_fired;
            w.runner->frame(true);
            if (w.s.world.shots_fired > shots) fired.insert(w.s.world.current_weapon);
            for (const Shot& shot : w.s.world.shots) shot_kinds.insert(shot.kind);
            if (shot_has_model()) ++shot_model_frames;
            panels.insert(w.s.level_loop.panel);
            pages.insert(w.s.pause_menu.page);
            if (!w.s.pause_menu.message.empty()) messages.insert(w.s.pause_menu.message);
            photo = photo || w.photo.active;
            reloaded = reloaded || w.s.level_ticks < ticks;
            // Working the crank, neither swimming nor with the wrench thrown: the wrench is drawn in his hand.
            const World& hero = w.s.world;
            if (w.s.level_loop.mechanisms.crank_in_use >= 0 && hero.move_state == kMoveScriptedUse &&
                hero.swimming == 0 && !hero.wrench_out)
                ++crank_frames;
        }
    }

    bool shot_has_model() const {
        const ObjectCatalog* catalog = w.s.player().actors.catalog.get();
        if (catalog == nullptr) return false;
        for (const Shot& shot : w.s.world.shots)
            if (shot.kind != 0 && shot.kind != 2 && shot.kind != 8 && shot.model_hash != 0 &&
                catalog->find_power_model(shot.model_hash) >= 0)
                return true;
        return false;
    }

    // The listed run as the program starts it: its environment, the settings folder's files (the
    // test's folder, like the coverage run's, holding the hand-edited play-style file), then the
    // options on top; the capture settings go to the test's folder.
    void play(const std::string& name) {
        std::string why;
        if (!keys.ready(&why)) GTEST_SKIP() << why;
        const ListedKeyRun run = listed_key_run(name);
        ASSERT_FALSE(run.keys.empty());
        for (const auto& [variable, value] : run.environment) listed_environment.emplace_back(variable, value);
        if (settings_folder() == dir / "Ostrel" / "Pellamore") {
            std::filesystem::create_directories(settings_folder());
            std::filesystem::copy_file(std::filesystem::path(PEL_SOURCE_DIR) / kHandEditedPlayStyle,
                                       play_style_settings_path());
        }
        std::vector<std::string> args = {"pel_pc", "disc"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        read_settings_files(w.s.settings);
        parse_options(args, 2, w.s.settings, w.options);
        prepare_session(w.s, w.options);
        w.level_path = w.options.level;
        w.options.capture_settings = dir / "capture.ini";
        ASSERT_TRUE(w.start(test::write_demo_disc(dir), {640, 360, kFps, false}, false)) << w.error;
        w.runner->step_clock(std::chrono::nanoseconds(1'000'000'000 / kFps));  // each frame 1/60 s
        keys.focus(w.runner->window());
        ASSERT_GE(test::frames_until_focus(*w.runner, true), 0) << "no keyboard focus";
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
    // The hand-edited play-style file as read: numbers too small for a float are 0, those too
    // large and other bad values keep their defaults; the cheats' save writes what was kept.
    PresentationSettings kept;
    kept.color_scale = 1.5f;
    kept.saturation = 0.0f;
    kept.vertex_color_strength = 0.0f;
    EXPECT_TRUE(presentation_equal(w.s.settings.play_style.presentation, kept));
    EXPECT_TRUE(presentation_equal(read_play_style_settings(w.s.settings.play_style_path).presentation, kept));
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

// A settings folder that cannot be made: the presentation switched on in CHEATS and the skin
// chosen in SKINS take effect, and the pause menu tells why neither was saved.
TEST_F(KeyRuns, SettingsThatCannotBeSavedAreTold) {
    play("unsaved_settings");
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_TRUE(pages.count(PausePage::cheats) && pages.count(PausePage::skins));
    EXPECT_TRUE(messages.count("Cannot create play-style preferences directory: /dev/null/Ostrel/Pellamore: Not a directory"))
        << testing::PrintToString(messages);
    EXPECT_TRUE(messages.count("cannot write /dev/null/Ostrel/Pellamore/vandrel.ini: Not a directory"))
        << testing::PrintToString(messages);
    EXPECT_TRUE(presentation_equal(w.s.settings.play_style.presentation, gnv_presentation_preset()));
    EXPECT_EQ(w.s.settings.hero_import.skin, 1);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// The crank taken with the wrench key, turned by its taps and let go with the jump.
TEST_F(KeyRuns, TheWrenchTakesTurnsAndLetsGoOfTheBoltCrank) {
    play("crank_wrench");
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_GT(crank_frames, kFps);
    const MechanismSet& m = w.s.level_loop.mechanisms;
    EXPECT_EQ(m.crank_in_use, -1);
    EXPECT_NE(w.s.world.move_state, kMoveScriptedUse);
    bool turned = false;
    for (const Mechanism& crank : m.mechanisms)
        if (crank.kind == kMechBoltCrank && crank.progress > 0.0f && crank.done == 0) turned = true;
    EXPECT_TRUE(turned);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// The weapons the cheat gives, fired in turn in the window: a tap sets off each weapon that fires
// on the press (the shots, lobs and rockets); the spray and the ray fire on the ticks the trigger
// is held once they are ready, which a tap may miss, and the cow ray wants it held.
TEST_F(KeyRuns, TheWeaponsGivenAreFiredInTheWindow) {
    play("weapons_fired");
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_TRUE(w.s.pause_menu.all_weapons_given);
    for (const std::uint32_t weapon : {1u, 2u, 3u, 4u, 6u, 7u, 13u})
        EXPECT_TRUE(fired.count(weapon)) << weapon << " in " << testing::PrintToString(fired);
    EXPECT_GT(shot_model_frames, 0u);  // a shot drawn by its class's model
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// A slam in set 10 leaves its power's blast mine and poison pool in play, drawn by the window.
TEST_F(KeyRuns, ASlamInArmourSetTenLeavesItsPowerInPlay) {
    play("armour_slam");
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_TRUE(w.s.pause_menu.all_armor_given);
    EXPECT_EQ(w.s.world.armor_set(), 10u);
    EXPECT_TRUE(shot_kinds.count(9)) << testing::PrintToString(shot_kinds);  // a power's effect
    EXPECT_GT(shot_model_frames, 0u);  // the blast mine drawn by its model
    EXPECT_EQ(w.runner->shutdown(), 0);
}

}  // namespace
}  // namespace pel
