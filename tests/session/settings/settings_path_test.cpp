#include <gtest/gtest.h>

#include "session/settings_path.h"
#include "tests/host/host_test_support.h"

namespace pel {
namespace {

TEST(SettingsPath, LocalAppDataOrWorkingDirectory) {
    {
        test::ScopedEnv env("LOCALAPPDATA", "/home/p/.local");
        EXPECT_EQ(display_settings_path().generic_string(), "/home/p/.local/Ostrel/Pellamore/display.ini");
        EXPECT_EQ(play_style_settings_path().generic_string(), "/home/p/.local/Ostrel/Pellamore/play-style.ini");
        EXPECT_EQ(hero_import_settings_path().generic_string(), "/home/p/.local/Ostrel/Pellamore/vandrel.ini");
    }
    {
        test::ScopedEnv env("LOCALAPPDATA", "/home/p/");
        EXPECT_EQ(display_settings_path().generic_string(), "/home/p/Ostrel/Pellamore/display.ini");
    }
    for (const std::optional<std::string>& value : {std::optional<std::string>{}, std::optional<std::string>{""},
                                                    std::optional<std::string>{std::string(32768, 'a')}}) {
        test::ScopedEnv env("LOCALAPPDATA", value);
        EXPECT_EQ(display_settings_path(), std::filesystem::path("pel-display.ini"));
        EXPECT_EQ(play_style_settings_path(), std::filesystem::path("pel-play-style.ini"));
        EXPECT_EQ(hero_import_settings_path(), std::filesystem::path("pel-vandrel.ini"));
    }
}

TEST(SettingsPath, TemporaryNameCarriesTheProcessId) {
    EXPECT_EQ(settings_temp_path("a/display.ini").generic_string(),
              "a/display.ini.tmp-" + std::to_string(platform::process_id()));
}

}  // namespace
}  // namespace pel
