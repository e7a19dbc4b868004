/*
 * Checks how the display settings are read from a small text file, judged valid and written back.
 * Reading has no failure result: a missing file or an unusable value ends in default values.
 * Writing refuses an invalid record, makes the folders it needs, and goes through a temporary file
 * that is renamed over the target. That order is what lets a failed write leave the old file as it
 * was.
 */
#include <gtest/gtest.h>

#include "session/display_settings.h"
#include "session/settings_path.h"
#include "tests/host/host_test_support.h"

namespace pel {
namespace {

using test::TempFolder;

// Every row overwrites the same file and reads it afresh. Lines apply in order, so width=800
// followed by width=1024 gives 1024, and the finished record is judged as a whole after that.
TEST(DisplaySettings, FileContentsToRecord) {
    struct Row { const char* text; DisplaySettings want; };
    // A number may follow a blank or a plus sign and ends at the first other character: "1280px"
    // gives 1280 and " +800" gives 800. V-sync takes just 0 or 1, so in "vsync=1, vsync=2" the
    // second line changes nothing and it stays on.
    const Row rows[] = {
        {"", {1920, 1080, 60, false}},
        {"width=1280\n", {1280, 1080, 60, false}},
        {"width=1280\nheight=720\nfps=144\nvsync=1\n", {1280, 720, 144, true}},
        // One bad size or cap resets all four fields, V-sync included.
        {"width=1280\nheight=720\nfps=75\nvsync=1\n", {1920, 1080, 60, false}},
        {"width=-5\nvsync=1\n", {1920, 1080, 60, false}},
        {"width=99999999999\n", {1920, 1080, 60, false}},  // too large: the line is skipped
        {"vsync=2\n", {1920, 1080, 60, false}},
        {"vsync=1\nvsync=2\n", {1920, 1080, 60, true}},
        {"width = 1280\n", {1920, 1080, 60, false}},  // the key ends in a blank
        {"width=1280px\r\nheight= +800\r\n", {1280, 800, 60, false}},
        {"width=abc\nversion=1\nwidth\n=7\n", {1920, 1080, 60, false}},
        {"width=800\nwidth=1024\n", {1024, 1080, 60, false}},
        {"WIDTH=800\n", {1920, 1080, 60, false}},
    };
    TempFolder dir;
    for (const Row& r : rows) {
        test::write_text(dir / "display.ini", r.text);
        EXPECT_EQ(read_display_settings(dir / "display.ini"), r.want) << r.text;
    }
    EXPECT_EQ(read_display_settings(dir / "absent.ini"), DisplaySettings{});
}

// Both ends of each size range are valid: 320 to 7680 wide and 200 to 4320 high.
TEST(DisplaySettings, Validity) {
    EXPECT_TRUE(display_settings_valid({320, 200, 30, false}));
    EXPECT_TRUE(display_settings_valid({7680, 4320, 240, true}));
    EXPECT_FALSE(display_settings_valid({319, 1080, 60, false}));
    EXPECT_FALSE(display_settings_valid({7681, 1080, 60, false}));
    EXPECT_FALSE(display_settings_valid({1920, 199, 60, false}));
    EXPECT_FALSE(display_settings_valid({1920, 4321, 60, false}));
    // The cap comes from a fixed set, not a range: 75 lies between the accepted 60 and 144 and is
    // still refused.
    for (std::uint32_t fps : {0u, 29u, 59u, 75u, 144u + 1, 241u}) EXPECT_FALSE(display_settings_valid({1920, 1080, fps, false}));
}

TEST(DisplaySettings, WriteThenRead) {
    TempFolder dir;
    // Neither folder exists yet, so the write has to make both.
    const auto path = dir / "Ostrel/Pellamore/display.ini";
    // Starts with old text to show that a successful write clears it.
    std::string error = "stale";
    ASSERT_TRUE(write_display_settings(path, {}, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(test::read_text(path), "version=1\nwidth=1920\nheight=1080\nfps=60\nvsync=0\n");

    const DisplaySettings custom{2560, 1440, 144, true};
    ASSERT_TRUE(write_display_settings(path, custom, &error));
    EXPECT_EQ(read_display_settings(path), custom);
    // The second write replaces an existing file, and its temporary file must be gone once
    // renamed.
    EXPECT_FALSE(std::filesystem::exists(settings_temp_path(path)));
}

TEST(DisplaySettings, FailedWritesKeepTheOldFile) {
    TempFolder dir;
    const auto path = dir / "display.ini";
    test::write_text(path, "width=800\n");
    std::string error;

    // A width of 100 is below the minimum of 320, so the record is refused and the file keeps its
    // width=800.
    EXPECT_FALSE(write_display_settings(path, {100, 1080, 60, false}, &error));
    EXPECT_EQ(error, "Invalid PC display settings");

    // A plain file stands where a parent folder is needed, so making the directory fails before
    // there is anything to write.
    test::write_text(dir / "file", "x");
    EXPECT_FALSE(write_display_settings(dir / "file/display.ini", {}, &error));
    EXPECT_EQ(error, "Cannot create display settings directory: " + (dir / "file").string() + ": Not a directory");

    // The target is a folder: the rename fails and the temporary file goes.
    std::filesystem::create_directories(dir / "taken.ini/inside");
    EXPECT_FALSE(write_display_settings(dir / "taken.ini", {}, &error));
    EXPECT_EQ(error, "Cannot publish display settings: " + (dir / "taken.ini").string() + ": Is a directory");
    EXPECT_FALSE(std::filesystem::exists(settings_temp_path(dir / "taken.ini")));

    // A name so long that the temporary name beside it cannot be created.
    const auto long_path = dir / (std::string(250, 'd') + ".ini");
    test::write_text(long_path, "width=800\n");
    EXPECT_FALSE(write_display_settings(long_path, {}, &error));
    EXPECT_EQ(error, "Cannot write display settings: " + long_path.string() + ": File name too long");
    EXPECT_EQ(test::read_text(long_path), "width=800\n");

    // Mode bits do not stop a privileged user, so the check below runs just where the folder
    // really refuses writes.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (test::folder_refuses_writes(dir.path())) {
        EXPECT_FALSE(write_display_settings(path, {}, &error));
        EXPECT_EQ(error, "Cannot write display settings: " + path.string() + ": Permission denied");
    }
    // Write permission comes back so that entries in the folder can be removed again.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(test::read_text(path), "width=800\n");
}

}  // namespace
}  // namespace pel
