/*
 * Checks the pause menu's options file, which sits beside the display settings file. Volumes are
 * clamped to 0 to 10 and switches are on for any number but 0. The writer reports failure by its
 * result alone, without a message. One field, reserved, is part of the record and of its
 * comparison but is neither read nor written.
 */
#include <gtest/gtest.h>

#include "session/pause_options_file.h"
#include "session/settings_path.h"
#include "tests/host/host_test_support.h"

namespace pel {
namespace {

using test::TempFolder;

// Feeds literal text to the reader, which takes a path.
PauseOptions read_text_as_pause(const std::string& text) { return test::read_from_text(text, read_pause_options); }

TEST(PauseOptions, FileContentsToRecord) {
    const PauseOptions d;
    EXPECT_TRUE(pause_options_equal(read_text_as_pause(""), d));
    PauseOptions want = d;
    want.music = 10;
    EXPECT_TRUE(pause_options_equal(read_text_as_pause("music=15\n"), want));
    EXPECT_EQ(read_text_as_pause("effects=-3\n").effects, 0);
    EXPECT_EQ(read_text_as_pause("music= 5\n").music, 5);
    EXPECT_EQ(read_text_as_pause("music=5\r\n").music, 5);
    // The key ends in a blank and does not match, so music keeps its default of 7.
    EXPECT_EQ(read_text_as_pause("music =5\n").music, 7);
    // Text that is no number counts as 0, not as the default; "strafe=abc" below turns off by the
    // same rule.
    EXPECT_EQ(read_text_as_pause("music=x\n").music, 0);
    // A number too large for the type ends at the upper limit of 10 and does not wrap round.
    EXPECT_EQ(read_text_as_pause("music=99999999999\n").music, 10);
    EXPECT_TRUE(read_text_as_pause("invert_y=2\n").invert_y);
    EXPECT_FALSE(read_text_as_pause("strafe=abc\n").strafe);
    EXPECT_FALSE(read_text_as_pause("reserved=1\n").reserved);
    // The later of two lines for one key wins.
    EXPECT_FALSE(read_text_as_pause("subtitles=1\nsubtitles=0\n").subtitles);
}

TEST(PauseOptions, WriteThenRead) {
    TempFolder dir;
    // The file name is replaced and the folder kept. A bare name, as in the check below, gives a
    // bare name back.
    const auto path = pause_options_path(dir / "cfg/display.ini");
    EXPECT_EQ(path, dir / "cfg/pel_pause_options.ini");
    EXPECT_EQ(pause_options_path("pel-display.ini"), std::filesystem::path("pel_pause_options.ini"));

    // Most fields move off their defaults, so a line that was lost or swapped would show. reserved
    // stays at its default, since the file could not bring it back.
    PauseOptions o;
    o.subtitles = false;
    o.widescreen = false;
    o.music = 0;
    o.effects = 10;
    o.invert_x = true;
    o.passive_camera = true;
    o.strafe = false;
    o.vibration = false;
    o.quick_select_pause = false;
    o.invert_flight = true;
    ASSERT_TRUE(write_pause_options(path, o));
    EXPECT_EQ(test::read_text(path),
              "subtitles=0\nhelpdesk_text=1\nhelpdesk_voice=1\nwidescreen=0\nmusic=0\neffects=10\ninvert_y=0\n"
              "invert_x=1\npassive_camera=1\nstrafe=0\nvibration=0\nquick_select_pause=0\ninvert_flight=1\n");
    EXPECT_TRUE(pause_options_equal(read_pause_options(path), o));

    test::write_text(dir / "file", "x");
    EXPECT_FALSE(write_pause_options(dir / "file/pel_pause_options.ini", o));
}

// Each entry differs from the defaults in exactly one field, so the index printed on failure names
// the field the comparison misses. A new field needs its own entry, a larger array and a higher
// loop bound.
TEST(PauseOptions, EqualityCoversEveryField) {
    const PauseOptions d;
    PauseOptions changed[14];
    changed[0].subtitles = false;
    changed[1].helpdesk_text = false;
    changed[2].helpdesk_voice = false;
    changed[3].widescreen = false;
    changed[4].music = 6;
    changed[5].effects = 8;
    changed[6].invert_y = true;
    changed[7].invert_x = true;
    changed[8].passive_camera = true;
    changed[9].strafe = false;
    changed[10].vibration = false;
    changed[11].reserved = true;
    changed[12].quick_select_pause = false;
    changed[13].invert_flight = true;
    for (int i = 0; i < 14; ++i) EXPECT_FALSE(pause_options_equal(d, changed[i])) << i;
    EXPECT_TRUE(pause_options_equal(d, PauseOptions{}));
}

}  // namespace
}  // namespace pel
