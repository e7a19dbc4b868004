#include <gtest/gtest.h>

#include <chrono>

#include "tests/host/demo_disc_file.h"
#include "tests/host/flow_scripts.h"
#include "host/window_loop.h"
#include "session/game_session.h"
#include "session/pause_apply.h"
#include "session/pause_choices.h"
#include "session/settings_path.h"
#include "tests/render/render_test_support.h"
#include "tests/host/host_test_support.h"
#include "render/renderer.h"
#include "tests/host/run_host.h"
#include "tests/capture/small_disk.h"

namespace pel {
namespace {

using test::run_host;

// A session with no disc and no level, and names for what the pause results act on;
// `load` opens the demo disc and loads a level as the driver does.
struct ApplyFixture {
    test::TempFolder dir;
    GameSession session;
    GameSession& ctx = session;
    PauseMenu& menu = session.pause_menu;
    PlayStyleSettings& play = session.settings.play_style;
    PlayStyleSettings& in_file = session.play_style_in_file;
    HeroImportSettings& hero = session.settings.hero_import;
    const PlayerAssets& player = session.player();
    World& world = session.world;
    bool& all_weapons = session.start.all_weapons;
    bool& all_armor = session.start.all_armor;
    std::filesystem::path& play_path = session.settings.play_style_path;
    std::filesystem::path& hero_path = session.settings.hero_import_path;
    int reuploads = 0;

    ApplyFixture() {
        play_path = dir / "play-style.ini";
        hero_path = dir / "vandrel.ini";
        session.scene_reuploaded = [this] { ++reuploads; };
        session.sync_pause_extras();
    }
    void load(const char* level = "/WAD/01.WAD") {
        const SessionResult opened = session.open_disc(test::write_demo_disc(dir));
        ASSERT_TRUE(opened) << opened.message;
        const SessionResult loaded = session.load_level(level);
        ASSERT_TRUE(loaded) << loaded.message;
        ASSERT_FALSE(player.hero_clips.empty());
    }
};

TEST(PauseApply, PresentationPresetReplacesOrRestores) {
    PresentationSettings own;
    own.gamma = 1.5f;
    own.fog = true;
    PresentationSettings preset = gnv_presentation_preset();
    struct Row {
        const char* name;
        PresentationSettings before;
        bool choice;
        PresentationSettings after;
    };
    const Row rows[] = {
        {"own values, preset on", own, true, preset},
        {"preset, switched off", preset, false, PresentationSettings{}},
        {"neither, off again", own, false, own},
    };
    for (const Row& row : rows) {
        ApplyFixture f;
        f.play.presentation = row.before;
        f.ctx.sync_pause_extras();
        f.menu.gnv_presentation = row.choice;
        apply_pause_extras(f.ctx);
        EXPECT_TRUE(presentation_equal(f.play.presentation, row.after)) << row.name;
        EXPECT_TRUE(presentation_equal(read_play_style_settings(f.play_path).presentation, row.after)) << row.name;
        EXPECT_EQ(f.menu.gnv_presentation, presentation_equal(row.after, preset)) << row.name;
        EXPECT_EQ(f.menu.message, "") << row.name;
        EXPECT_EQ(f.reuploads, 0) << row.name;
    }
}

TEST(PauseApply, BorrowedOptionsFailAndSwitchBackOff) {
    struct Row {
        const char* name;
        bool level;
        void (*choose)(PauseMenu&);
        const char* message;
        int reuploads;
    };
    const Row rows[] = {
        {"wrench, level loaded", true, [](PauseMenu& m) { m.wrench_look = 2; }, kBorrowedUnavailable, 1},
        {"wrench, no level", false, [](PauseMenu& m) { m.wrench_look = 3; },
         "Load a playable level before choosing a GNV wrench.", 1},
        {"weapons, no level", false, [](PauseMenu& m) { m.gnv_weapons = true; },
         "Load a playable level before enabling GNV weapons.", 0},
        {"weapons, level loaded", true, [](PauseMenu& m) { m.gnv_weapons = true; }, kBorrowedUnavailable, 0},
        {"booster pack, level loaded", true, [](PauseMenu& m) { m.booster_pack = true; }, kBorrowedUnavailable, 0},
        {"camera", true, [](PauseMenu& m) { m.gnv_camera = true; }, "", 0},
    };
    for (const Row& row : rows) {
        ApplyFixture f;
        if (row.level) f.load();
        row.choose(f.menu);
        apply_pause_extras(f.ctx);
        EXPECT_EQ(f.menu.message, row.message) << row.name;
        EXPECT_EQ(f.reuploads, row.reuploads) << row.name;
        EXPECT_EQ(f.play.gnv_wrench, 0) << row.name;
        EXPECT_EQ(f.menu.wrench_look, 0) << row.name;  // the page shows the standard wrench again
        EXPECT_FALSE(f.play.gnv_weapons) << row.name;
        EXPECT_FALSE(f.menu.gnv_weapons) << row.name;
        EXPECT_FALSE(f.play.booster_pack) << row.name;
    }
    // The camera choice itself is kept; it has nothing to load.
    ApplyFixture f;
    f.menu.gnv_camera = true;
    apply_pause_extras(f.ctx);
    EXPECT_TRUE(f.play.gnv_camera);
    EXPECT_TRUE(read_play_style_settings(f.play_path).gnv_camera);
}

// The borrowed packs never load, so every level load leaves the world's pack
// indicators at the rotorpack and no diver pack, whichever packs are chosen.
TEST(PauseApply, EveryLevelLoadLeavesThePackIndicatorsAt2And0) {
    for (const bool booster : {false, true}) {
        for (const bool diver : {false, true}) {
            ApplyFixture f;
            f.play.booster_pack = booster;
            f.play.diver_pack = diver;
            f.load();
            EXPECT_EQ(f.world.pack_kind, 2) << booster << diver;
            EXPECT_EQ(f.world.diver_pack, 0) << booster << diver;
            f.world.pack_kind = 3;
            f.world.diver_pack = 1;
            const SessionResult again = f.session.load_level("/WAD/02.WAD");
            ASSERT_TRUE(again) << again.message;
            EXPECT_EQ(f.world.pack_kind, 2) << booster << diver;
            EXPECT_EQ(f.world.diver_pack, 0) << booster << diver;
        }
    }
}

TEST(PauseApply, AllWeaponsAndArmourAreGrantedOnce) {
    ApplyFixture f;
    f.load("/WAD/03.WAD");
    ASSERT_TRUE(f.player.actors.has_weapon_tables);
    ASSERT_TRUE(f.player.actors.has_armor_table);
    // A slot the load does not give.
    std::size_t missing = 0;
    while (missing < kWeaponSlots && (missing == 12 || f.world.weapon_owned[missing] != 0)) ++missing;
    ASSERT_LT(missing, kWeaponSlots);
    ASSERT_EQ(f.world.armor.owned[4], 0);
    f.menu.all_weapons_given = true;
    f.menu.all_armor_given = true;
    apply_pause_extras(f.ctx);
    EXPECT_TRUE(f.all_weapons);
    EXPECT_TRUE(f.all_armor);
    EXPECT_EQ(f.world.weapon_owned[1], 1);
    EXPECT_EQ(f.world.weapon_owned[missing], 1);
    EXPECT_EQ(f.world.weapon_owned[12], 0);
    EXPECT_EQ(f.world.level_number, 3u);
    EXPECT_EQ(f.world.armor_table, &f.player.actors.armor_table);
    EXPECT_EQ(f.world.armor.owned[4], 0x3F);

    // A second choice grants nothing again, and switching off changes nothing.
    f.world.weapon_owned[1] = 0;
    f.world.armor.owned[4] = 0;
    apply_pause_extras(f.ctx);
    EXPECT_EQ(f.world.weapon_owned[1], 0);
    EXPECT_EQ(f.world.armor.owned[4], 0);
    f.menu.all_weapons_given = false;
    f.menu.all_armor_given = false;
    apply_pause_extras(f.ctx);
    EXPECT_TRUE(f.all_weapons);
    EXPECT_TRUE(f.menu.all_weapons_given);
    EXPECT_TRUE(f.menu.all_armor_given);

    // Without tables there is nothing to grant.
    ApplyFixture none;
    none.menu.all_weapons_given = true;
    none.menu.all_armor_given = true;
    apply_pause_extras(none.ctx);
    EXPECT_FALSE(none.all_weapons);
    EXPECT_FALSE(none.all_armor);
    EXPECT_FALSE(none.menu.all_weapons_given);
}

TEST(PauseApply, DashBootsWriteTheHeroImportFile) {
    ApplyFixture f;
    f.hero.armor = 4;
    f.menu.dash_boots = false;
    apply_pause_extras(f.ctx);
    EXPECT_FALSE(f.hero.dash_boots);
    const HeroImportSettings back = read_hero_import_settings(f.hero_path);
    EXPECT_FALSE(back.dash_boots);
    EXPECT_EQ(back.armor, 4);

    // A failed hero-import write is reported, and so is a failed play-style write.
    ApplyFixture bad;
    test::write_text(bad.dir / "file", "x");
    bad.hero_path = bad.dir / "file" / "vandrel.ini";
    bad.menu.dash_boots = false;
    apply_pause_extras(bad.ctx);
    EXPECT_FALSE(bad.hero.dash_boots);
    EXPECT_EQ(bad.menu.message, "cannot write " + bad.hero_path.string() + ": Not a directory");
    bad.play_path = bad.dir / "file" / "play-style.ini";
    apply_pause_extras(bad.ctx);
    EXPECT_NE(bad.menu.message, "");
}

TEST(PauseApply, HiddenRunsWriteNoSettingsFile) {
    ApplyFixture f;
    f.ctx.hidden = true;
    f.menu.dash_boots = false;
    f.menu.gnv_presentation = true;
    apply_pause_extras(f.ctx);
    f.menu.requested_skin = 8;
    apply_skin_choice(f.ctx);
    f.menu.requested_skin = 0;
    apply_skin_choice(f.ctx);
    EXPECT_TRUE(presentation_equal(f.play.presentation, gnv_presentation_preset()));
    EXPECT_FALSE(f.hero.dash_boots);
    EXPECT_FALSE(std::filesystem::exists(f.play_path));
    EXPECT_FALSE(std::filesystem::exists(f.hero_path));
}

TEST(PauseApply, BorrowedHeroesNeedTheirDiscs) {
    for (const std::int32_t skin : {7, 8, 9}) {
        ApplyFixture f;
        f.load();
        HeroImportSettings user;
        user.skin = 2;
        user.armor = 5;
        std::string error;
        ASSERT_TRUE(write_hero_import_settings(f.hero_path, user, &error)) << error;
        const std::string file = test::read_text(f.hero_path);
        f.hero = user;
        f.menu.requested_skin = skin;
        f.menu.requested_armor = 3;
        f.menu.requested_own_controller = true;
        testing::internal::CaptureStderr();
        apply_skin_choice(f.ctx);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.menu.message, kBorrowedHeroNeedsDisc) << skin;
        EXPECT_EQ(err, std::string("PS2 Vandrel unavailable: ") + kBorrowedUnavailable + "\n") << skin;
        EXPECT_EQ(f.hero.model, "pel") << skin;
        EXPECT_EQ(f.hero.armor, 5) << skin;
        EXPECT_TRUE(f.hero.own_controller) << skin;  // set before the settings were taken aside
        EXPECT_EQ(test::read_text(f.hero_path), file) << skin;
        EXPECT_EQ(f.reuploads, 0) << skin;
    }
    // A disc skin that cannot be read leaves the loader's message and writes nothing.
    ApplyFixture f;
    f.menu.requested_skin = 3;
    apply_skin_choice(f.ctx);
    EXPECT_NE(f.menu.message, "");
    EXPECT_EQ(f.hero.skin, 0);
    EXPECT_FALSE(std::filesystem::exists(f.hero_path));
}

// The texture keys of the renderer's content, and those it is rebuilt from: the level's, then the actors'.
std::vector<std::uint32_t> keys_of(const std::vector<NamedImage>& textures) {
    std::vector<std::uint32_t> keys;
    for (const NamedImage& t : textures) keys.push_back(t.key);
    return keys;
}
std::vector<std::uint32_t> level_then_actor_keys(const GameSession& session) {
    std::vector<std::uint32_t> keys = keys_of(session.disc().level.content.textures);
    for (const std::uint32_t key : keys_of(session.player().textures)) keys.push_back(key);
    return keys;
}

TEST(PauseApply, SceneReuploadRebuildsTheTextureListAndResetsInput) {
    ApplyFixture f;
    f.load();
    GameSession& session = f.session;
    OptionValues options;
    WindowLoop loop(session, options);  // its renderer never initialised: the upload fails with its message
    const LevelContent& content = session.render_content();
    ASSERT_FALSE(session.disc().level.content.textures.empty());
    ASSERT_FALSE(session.player().textures.empty());
    PauseMenu& menu = session.pause_menu;
    const std::chrono::steady_clock::time_point& reference = loop.frame_start.at;
    MenuPad& pad = loop.menu_input.pad;
    pad.gathered_pressed = 0x4000;
    KeyRepeat& repeat = loop.menu_input.key_repeat;
    repeat = KeyRepeat{0x10, 7};
    const HeldInputs& hold = loop.menu_input.hold;
    const std::uint64_t enter = std::uint64_t{1} << static_cast<unsigned>(platform::Key::enter);
    loop.menu_input.down.keys = enter;  // still held from the pause menu
    session.reupload_level_scene();
    // Rebuilt, not added to: the load left the same list there.
    EXPECT_EQ(keys_of(content.textures), level_then_actor_keys(session));
    EXPECT_EQ(menu.message, "Native backbuffer is unavailable");
    EXPECT_NE(reference, std::chrono::steady_clock::time_point{});
    EXPECT_EQ(pad.gathered_pressed, 0u);
    EXPECT_EQ(repeat.held_mask, 0u);
    EXPECT_EQ(repeat.count, 0u);
    EXPECT_EQ(hold.keys, enter);
}

TEST(PauseApply, SceneReuploadGoesToTheRenderer) {
    std::string error;
    Renderer renderer;
    ASSERT_TRUE(renderer.init(render_test::test_window(), 320, 200, false, &error)) << error;

    ApplyFixture f;
    f.load();
    GameSession& session = f.session;
    session.renderer = &renderer;
    const LevelContent& content = session.render_content();
    const PauseMenu& menu = session.pause_menu;
    session.reupload_level_scene();
    EXPECT_EQ(menu.message, "");
    EXPECT_EQ(keys_of(content.textures), level_then_actor_keys(session));
    EXPECT_EQ(f.reuploads, 1);

    // A renderer that refuses the scene leaves its message in the pause menu.
    Renderer refusing;
    session.renderer = &refusing;
    session.reupload_level_scene();
    EXPECT_NE(menu.message, "");
}

// The flow-script runs on the demo disc. After the load, "start" opens the pause
// menu on its main page (WEAPONS, GADGETS, ARMOR, HELP, OPTIONS, SPECIAL); the
// front end stays on the pause screen, so its trace shows row 0 while the pause
// menu takes the input.
constexpr const char* kFlowHeader =
    "Native frontend flow; 30 Hz level bootstrap; gameplay actors and progress saves pending\n"
    "initial: screen=title selection=0 level_ticks=0\n"
    "accept: screen=new_game selection=0 level_ticks=0\n"
    "accept: screen=loading selection=0 level_ticks=0\n"
    "load: screen=level_bootstrap selection=0 level_ticks=0\n"
    "start: screen=pause selection=0 level_ticks=0\n";

std::string pause_trace(std::initializer_list<const char*> tokens) {
    std::string lines;
    for (const char* t : tokens) lines += std::string(t) + ": screen=pause selection=0 level_ticks=0\n";
    return lines;
}

TEST(PauseApply, FlowScriptPresentationChangeIsWrittenWithTheUserValues) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    const std::filesystem::path play_path = dir / "Ostrel" / "Pellamore" / "play-style.ini";
    // The user's own values, the borrowed ones included, with the default presentation.
    const std::string user =
        "version=1\ngnv_camera=1\nstrafe=0\ngnv_weapons=1\ngnv_weapon=119\ngnv_wrench=118\nbooster_pack=1\n"
        "diver_pack=0\n";
    test::write_text(play_path, user);
    const PlayStyleSettings before = read_play_style_settings(play_path);
    const std::string file_before = test::read_text(play_path);

    // up wraps to SPECIAL; accept opens it on CHEATS; accept opens the cheats page
    // (Strafe, Presentation, All Weapons, All Armor); down, accept switches the preset on.
    const std::string script = test::listed_flow_script("presentation");
    const test::RunResult r = run_host({"pel_pc", disc, "--flow-script", script, "--frames", "1"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_EQ(test::flow_lines(r.out), kFlowHeader + pause_trace({"up", "accept", "accept", "down", "accept"}));

    // Every value but the presentation as the user had it, the borrowed ones included.
    PlayStyleSettings expected = before;
    expected.presentation = gnv_presentation_preset();
    std::string error;
    ASSERT_TRUE(write_play_style_settings(dir / "expected.ini", expected, &error)) << error;
    EXPECT_EQ(test::read_text(play_path), test::read_text(dir / "expected.ini"));
    EXPECT_NE(test::read_text(play_path).find("\ngnv_camera=1\n"), std::string::npos);

    // Without --frames the result stays pending and is never applied; --hidden writes nothing.
    test::write_text(play_path, user);
    EXPECT_EQ(run_host({"pel_pc", disc, "--flow-script", script}).code, 0);
    EXPECT_EQ(test::read_text(play_path), file_before);
    EXPECT_EQ(run_host({"pel_pc", disc, "--flow-script", script, "--frames", "1", "--hidden"}).code, 0);
    EXPECT_EQ(test::read_text(play_path), file_before);
}

TEST(PauseApply, FlowScriptSkinChoiceLoadsTheSkinAndWritesTheHeroImportFile) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    const std::filesystem::path hero_path = dir / "Ostrel" / "Pellamore" / "vandrel.ini";
    test::write_text(hero_path, "model=pel\nanimations=bkl\narmor=3\niso_gnv=/g.iso\ndash_boots=0\nskin=0\n");
    const HeroImportSettings before = read_hero_import_settings(hero_path);

    // SPECIAL, then SKINS (its second row), which opens on the current skin; down picks skin 1.
    const std::string script = test::listed_flow_script("skin");
    const test::RunResult r = run_host({"pel_pc", disc, "--flow-script", script, "--frames", "1"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_EQ(test::flow_lines(r.out), kFlowHeader + pause_trace({"up", "accept", "down", "accept", "down", "accept"}));
    HeroImportSettings expected = before;
    expected.skin = 1;
    EXPECT_EQ(read_hero_import_settings(hero_path), expected);
}

// A settings path that is a folder: the flow script's save fails, and the run says
// which file and why, as the pause menu would.
TEST(PauseApply, FlowScriptSavesThatFailNameTheFileAndTheReason) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    const std::filesystem::path settings = dir / "Ostrel" / "Pellamore";
    struct Case {
        const char* what;
        const char* file;
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"presentation", "play-style.ini", test::listed_flow_script("presentation"),
         "Cannot publish play-style preferences: " + (settings / "play-style.ini").string() + ": Is a directory"},
        {"skin", "vandrel.ini", test::listed_flow_script("skin"),
         "cannot replace " + (settings / "vandrel.ini").string() + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(settings / c.file / "inside");
        const test::RunResult r = run_host({"pel_pc", disc, "--flow-script", c.script, "--frames", "1"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << r.err;
        std::filesystem::remove_all(settings / c.file);
    }
}

// A new account: HOME has no .config yet. The skin choice's save makes it and lands
// there, not in the working folder; under a HOME nothing can write, the run says
// which file and why.
TEST(PauseApply, FlowScriptSaveUnderAHomeWithoutConfig) {
    test::TempFolder dir;
    const std::string disc = test::write_demo_disc(dir);
    const test::ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
    const test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    const std::string skin = test::listed_flow_script("skin");
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "work");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir / "work");
    test::RunResult r{};
    {
        const test::ScopedEnv home("HOME", (dir / "home").string());
        r = run_host({"pel_pc", disc, "--flow-script", skin, "--frames", "1"});
    }
    test::SmallDisk read_only(dir / "ro", "ro,size=64k");
    test::RunResult refused{};
    if (read_only.mounted) {
        const test::ScopedEnv home("HOME", (dir / "ro").string());
        refused = run_host({"pel_pc", disc, "--flow-script", skin, "--frames", "1"});
    }
    std::filesystem::current_path(old);

    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_hero_import_settings(dir / "home/.config/Ostrel/Pellamore/vandrel.ini").skin, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));
    if (!read_only.mounted) GTEST_SKIP() << "a HOME that root cannot write needs a read-only mount";
    EXPECT_EQ(refused.code, 0) << refused.err;
    EXPECT_NE(refused.err.find("cannot write " + (dir / "ro/.config/Ostrel/Pellamore/vandrel.ini").string() +
                               ": Read-only file system\n"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));
}

TEST(PauseApply, FlowScriptQuitsToTitleThroughThePausePages) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    // OPTIONS (up twice), QUIT (its third row), then Yes (below No).
    const test::RunResult r = run_host({"pel_pc", disc, "--flow-script", test::listed_flow_script("quit_to_title")});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_EQ(test::flow_lines(r.out), kFlowHeader + pause_trace({"up", "up", "accept", "down", "down", "accept", "down"}) +
                                     "accept: screen=title selection=0 level_ticks=0\n"
                                     "idle: screen=title selection=0 level_ticks=0\n");
}

}  // namespace
}  // namespace pel
