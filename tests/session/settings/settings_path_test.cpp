/*
 * Checks where the settings files live and what saving does to the folders on the way. A base
 * folder is taken from LOCALAPPDATA, then XDG_CONFIG_HOME, then HOME, and without one the files
 * get prefixed names in the working folder. Finding a path or reading a file creates nothing; the
 * writers make the missing folders. The tests steer this through environment variables, which
 * belong to the whole process, so each change is held by a scoped object.
 */
#include <gtest/gtest.h>

#include "session/display_settings.h"
#include "session/hero_import_settings.h"
#include "session/pause_options_file.h"
#include "session/play_style_settings.h"
#include "session/settings_path.h"
#include "tests/capture/small_disk.h"
#include "tests/host/host_test_support.h"

namespace pel {
namespace {

TEST(SettingsPath, LocalAppDataOrWorkingDirectory) {
    // Both fallbacks are hidden, so the rows below depend on LOCALAPPDATA alone and not on the
    // machine running the test.
    const test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    const test::ScopedEnv no_home("HOME", std::nullopt);
    {
        test::ScopedEnv env("LOCALAPPDATA", "/home/p/.local");
        EXPECT_EQ(display_settings_path().generic_string(), "/home/p/.local/Ostrel/Pellamore/display.ini");
        EXPECT_EQ(play_style_settings_path().generic_string(), "/home/p/.local/Ostrel/Pellamore/play-style.ini");
        EXPECT_EQ(hero_import_settings_path().generic_string(), "/home/p/.local/Ostrel/Pellamore/vandrel.ini");
    }
    {
        // A trailing slash on the base must not be doubled in the result.
        test::ScopedEnv env("LOCALAPPDATA", "/home/p/");
        EXPECT_EQ(display_settings_path().generic_string(), "/home/p/Ostrel/Pellamore/display.ini");
    }
    // Unset, empty and 32768 characters long all count as no base. The names then carry a "pel-"
    // prefix, as no folder of their own sets them apart.
    for (const std::optional<std::string>& value : {std::optional<std::string>{}, std::optional<std::string>{""},
                                                    std::optional<std::string>{std::string(32768, 'a')}}) {
        test::ScopedEnv env("LOCALAPPDATA", value);
        EXPECT_EQ(display_settings_path(), std::filesystem::path("pel-display.ini"));
        EXPECT_EQ(play_style_settings_path(), std::filesystem::path("pel-play-style.ini"));
        EXPECT_EQ(hero_import_settings_path(), std::filesystem::path("pel-vandrel.ini"));
    }
}

// Without LOCALAPPDATA the files go below XDG_CONFIG_HOME when it is an absolute
// path that nothing but a folder takes, else below ~/.config, present or not, for
// any HOME that is an absolute path to a folder; else to the working folder.
TEST(SettingsPath, ConfigFolderElseHomeElseTheWorkingFolder) {
    test::TempFolder dir;
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "home/.config");
    std::filesystem::create_directories(dir / "bare");
    test::write_text(dir / "file", "x");
    // Three links tell apart what a path leads to: a folder, which is accepted; a device, which is
    // not; and nothing at all. The last differs from a missing path, because the link itself
    // already takes the name and no folder could be made there.
    std::filesystem::create_symlink(dir / "config", dir / "link");
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    const std::string home = (dir / "home").string();
    const std::string from_home = home + "/.config/Ostrel/Pellamore";
    const std::string from_config = (dir / "config/Ostrel/Pellamore").string();
    const std::string from_link = (dir / "link/Ostrel/Pellamore").string();
    const std::string from_missing = (dir / "missing/Ostrel/Pellamore").string();
    struct Case {
        std::optional<std::string> config, home;
        std::string folder;  // empty: the working directory
    };
    // The two variables differ on missing folders: a missing XDG_CONFIG_HOME is accepted, a
    // missing HOME is not. With HOME at "bare", the .config below it does not exist and is still
    // chosen.
    const Case cases[] = {
        {(dir / "config").string(), home, from_config},
        {(dir / "link").string(), std::nullopt, from_link},
        {(dir / "missing").string(), home, from_missing},  // made when a file is saved
        {(dir / "missing").string(), std::nullopt, from_missing},
        {(dir / "file").string(), home, from_home},
        {(dir / "zero").string(), home, from_home},
        {(dir / "dangling").string(), home, from_home},
        {"config", home, from_home},  // relative: not a base
        {"", home, from_home},
        {std::nullopt, home, from_home},
        {std::nullopt, (dir / "bare").string(), (dir / "bare/.config/Ostrel/Pellamore").string()},
        {std::nullopt, (dir / "missing").string(), ""},
        {std::nullopt, (dir / "file").string(), ""},
        {std::nullopt, "home", ""},
        {std::nullopt, "", ""},
        {std::nullopt, std::nullopt, ""},
    };
    // Must be unset for the whole table, since it would win over both of the other variables.
    const test::ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
    for (const Case& c : cases) {
        // Names the pair of values in any failure below, as the rows share the same checks.
        SCOPED_TRACE(c.config.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        const test::ScopedEnv config("XDG_CONFIG_HOME", c.config);
        const test::ScopedEnv home_env("HOME", c.home);
        EXPECT_EQ(settings_folder().string(), c.folder);
        // An empty folder must lead to the prefixed name, not to "/display.ini" at the root.
        EXPECT_EQ(display_settings_path(),
                  std::filesystem::path(c.folder.empty() ? "pel-display.ini" : c.folder + "/display.ini"));
    }
    // LOCALAPPDATA, when set, comes first.
    const test::ScopedEnv local("LOCALAPPDATA", (dir / "local").string());
    const test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    EXPECT_EQ(settings_folder(), dir / "local/Ostrel/Pellamore");
}

// Saving makes the folders below the existing base, and the pause options file
// lands beside the display settings file.
TEST(SettingsPath, SavingMakesTheFoldersBelowTheBase) {
    test::TempFolder dir;
    std::filesystem::create_directories(dir / "config");
    const test::ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
    const test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    // Taken once and used for both writers, since the pause options path is derived from this one.
    const std::filesystem::path display = display_settings_path();
    std::string error;
    ASSERT_TRUE(write_display_settings(display, DisplaySettings{800, 600, 30, true}, &error)) << error;
    PauseOptions options;
    options.music = 3;
    ASSERT_TRUE(write_pause_options(pause_options_path(display), options));
    // Read back through paths spelled out by hand, so a mistake in the path functions cannot hide
    // itself.
    EXPECT_EQ(read_display_settings(dir / "config/Ostrel/Pellamore/display.ini"), (DisplaySettings{800, 600, 30, true}));
    EXPECT_EQ(read_pause_options(dir / "config/Ostrel/Pellamore/pel_pause_options.ini").music, 3);
}

// A new account's HOME has no .config yet: each file is saved below it, in folders
// made for the user alone, and nothing goes to the working folder; reading makes nothing.
TEST(SettingsPath, ANewHomeGetsItsConfigFolderWhenASettingIsSaved) {
    test::TempFolder dir;
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "work");
    const test::ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
    const test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    const test::ScopedEnv home("HOME", (dir / "home").string());
    // The working folder belongs to the whole process, so it is saved here and put back below. The
    // checks in between are EXPECT and not ASSERT: an early return would leave the process inside
    // a temporary folder.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir / "work");

    // Reading comes before any save, so that the missing .config proves these calls created
    // nothing.
    EXPECT_EQ(read_display_settings(display_settings_path()), DisplaySettings{});
    EXPECT_EQ(read_hero_import_settings(hero_import_settings_path()), HeroImportSettings{});
    EXPECT_FALSE(std::filesystem::exists(dir / "home/.config"));

    std::string error;
    EXPECT_TRUE(write_display_settings(display_settings_path(), DisplaySettings{800, 600, 30, true}, &error)) << error;
    EXPECT_TRUE(write_play_style_settings(play_style_settings_path(), PlayStyleSettings{}, &error)) << error;
    HeroImportSettings hero;
    // Differs from the default of 0, so reading 2 back shows the file was found and not replaced
    // by defaults.
    hero.skin = 2;
    EXPECT_TRUE(write_hero_import_settings(hero_import_settings_path(), hero, &error)) << error;
    EXPECT_TRUE(write_pause_options(pause_options_path(display_settings_path()), PauseOptions{}));
    std::filesystem::current_path(old);

    const std::filesystem::path folder = dir / "home/.config/Ostrel/Pellamore";
    EXPECT_EQ(read_display_settings(folder / "display.ini"), (DisplaySettings{800, 600, 30, true}));
    EXPECT_EQ(read_hero_import_settings(folder / "vandrel.ini").skin, 2);
    for (const char* name : {"play-style.ini", "pel_pause_options.ini"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
    // Each new level must have exactly the owner's read, write and enter bits, with nothing for
    // group or others. The home folder existed before and is not checked.
    for (const std::filesystem::path& made : {dir / "home/.config", dir / "home/.config/Ostrel", folder})
        EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << made;
    // Neither a prefixed fallback file nor a leftover temporary file may appear here.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));
}

// A HOME that nothing can write: each save names its own file and the system's reason.
TEST(SettingsPath, AReadOnlyHomeIsNamedInEverySaveFailure) {
    test::TempFolder dir;
    // A read-only mount is used because mode bits do not stop root. It is declared after the
    // temporary folder, so it is destroyed before the folder that contains it.
    test::SmallDisk read_only(dir / "home", "ro,size=64k");
    if (!read_only.mounted) GTEST_SKIP() << "a HOME that root cannot write needs a read-only mount";
    const test::ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
    const test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    const test::ScopedEnv home("HOME", (dir / "home").string());
    // The messages name the full folder that was wanted, though creation already stops at .config.
    const std::string folder = (dir / "home/.config/Ostrel/Pellamore").string();
    std::string error;
    EXPECT_FALSE(write_display_settings(display_settings_path(), DisplaySettings{}, &error));
    EXPECT_EQ(error, "Cannot create display settings directory: " + folder + ": Read-only file system");
    EXPECT_FALSE(write_play_style_settings(play_style_settings_path(), PlayStyleSettings{}, &error));
    EXPECT_EQ(error, "Cannot create play-style preferences directory: " + folder + ": Read-only file system");
    // This writer names the file, where the two above name the directory.
    EXPECT_FALSE(write_hero_import_settings(hero_import_settings_path(), HeroImportSettings{}, &error));
    EXPECT_EQ(error, "cannot write " + folder + "/vandrel.ini: Read-only file system");
}

// The temporary file sits in the target's own folder, which keeps the final rename on one file
// system.
TEST(SettingsPath, TemporaryNameCarriesTheProcessId) {
    EXPECT_EQ(settings_temp_path("a/display.ini").generic_string(),
              "a/display.ini.tmp-" + std::to_string(platform::process_id()));
}

}  // namespace
}  // namespace pel
