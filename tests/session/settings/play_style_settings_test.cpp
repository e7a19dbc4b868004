/*
 * Checks the play style file: its strict number parsers, the reader built on them, the float
 * formatter and the writer, along with the clamp and comparison of the presentation values. A
 * refused value leaves its field as it was, while a readable but extreme presentation value is
 * clamped. The writer clamps its output without changing the caller's record, so a record read
 * back matches the clamped one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "session/play_style_settings.h"
#include "session/settings_path.h"
#include "tests/host/host_test_support.h"

namespace pel {
namespace {

using test::TempFolder;

// Feeds literal text to the reader, which takes a path.
PlayStyleSettings read_text_as_play_style(const std::string& text) { return test::read_from_text(text, read_play_style_settings); }

// Both parsers write to their target just on success, so the starting values, 5 and 7.0, mark the
// rows where the text was refused.
TEST(PlayStyleSettings, ValueParsers) {
    struct IntRow { const char* text; std::int32_t want; };
    // The whole text must be the number: a minus sign is allowed, a plus sign, blanks and a
    // decimal part are not. The lowest value is written as a subtraction because 2147483648 does
    // not fit an int before the minus is applied.
    const IntRow ints[] = {
        {"119", 119}, {"-7", -7}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", 5}, {"+119", 5}, {"119.0", 5}, {" 1", 5}, {"1 ", 5}, {"", 5}, {"-", 5}, {"99999999999999", 5},
    };
    for (const IntRow& r : ints) {
        std::int32_t v = 5;
        parse_int_setting(r.text, v);
        EXPECT_EQ(v, r.want) << r.text;
    }
    struct FloatRow { const char* text; float want; };
    // A leading blank or plus sign is accepted here, trailing text is not, and hexadecimal floats
    // work: 0x1.8p1 is 1.5 times 2, so 3. The size of the result decides, not that of the
    // exponent: 100000e-5 is 1, while 0.00001e400 is 1e395 and refused. Trailing text is refused
    // even after a number too small to hold, as in "1e-400x".
    const FloatRow floats[] = {
        {"2.5", 2.5f}, {" 2.5", 2.5f}, {"-1e2", -100.0f}, {"+.5", 0.5f}, {"0x1.8p1", 3.0f},
        {"2.5x", 7.0f}, {"2.5 ", 7.0f}, {"nan", 7.0f}, {"inf", 7.0f}, {"1e39", 7.0f}, {"", 7.0f}, {"0x", 7.0f}, {"--1", 7.0f},
        // Too small for a float is 0; too large is infinite and refused, however far out.
        {"1e-400", 0.0f}, {"0x1p-1075", 0.0f}, {"2e-324", 0.0f}, {"1e-46", 0.0f}, {"-1e-400", 0.0f},
        {"123456.7e-5000", 0.0f}, {"0.00001e-99999999999999999999", 0.0f}, {"0x0.0001p-200", 0.0f},
        {"0.00001e400", 7.0f}, {"100000e-5", 1.0f}, {"0x1p200", 7.0f}, {"0x100p-10", 0.25f},
        {"1e-400x", 7.0f},
    };
    for (const FloatRow& r : floats) {
        float v = 7.0f;
        parse_float_setting(r.text, v);
        // Zero and negative zero compare equal, so the row for -1e-400 accepts either sign.
        EXPECT_EQ(v, r.want) << r.text;
    }
}

TEST(PlayStyleSettings, FileContentsToRecord) {
    const PlayStyleSettings d;
    EXPECT_TRUE(read_text_as_play_style("strafe=yes\n").strafe);
    EXPECT_FALSE(read_text_as_play_style("strafe=0\n").strafe);
    EXPECT_FALSE(read_text_as_play_style("strafe=0\r\n").strafe);
    EXPECT_EQ(read_text_as_play_style("gnv_weapon=119\n").gnv_weapon, 119);
    // A weapon number outside the accepted ones leaves the default of 39, and a refused wrench
    // number below leaves 0.
    EXPECT_EQ(read_text_as_play_style("gnv_weapon=40\n").gnv_weapon, 39);
    EXPECT_EQ(read_text_as_play_style("gnv_weapon=+119\n").gnv_weapon, 39);
    EXPECT_EQ(read_text_as_play_style("gnv_wrench=122\n").gnv_wrench, 122);
    EXPECT_EQ(read_text_as_play_style("gnv_wrench=130\n").gnv_wrench, 0);
    EXPECT_EQ(read_text_as_play_style("texture_filter=2\n").presentation.texture_filter, 2u);
    // The second value is refused and does not reset the field, so the earlier 2 stays. The last
    // valid line wins, not the last line.
    EXPECT_EQ(read_text_as_play_style("texture_filter=2\ntexture_filter=3\n").presentation.texture_filter, 2u);
    EXPECT_EQ(read_text_as_play_style("gamma=2.5x\n").presentation.gamma, 1.0f);
    EXPECT_EQ(read_text_as_play_style("gamma= 2.5\n").presentation.gamma, 2.5f);
    EXPECT_EQ(read_text_as_play_style("gamma=nan\n").presentation.gamma, 1.0f);
    for (const char* tiny : {"1e-400", "0x1p-1075", "2e-324"}) {
        const PresentationSettings p =
            read_text_as_play_style(std::string("gamma=") + tiny + "\nmip_bias=" + tiny + "\n").presentation;
        EXPECT_EQ(p.gamma, 0.25f) << tiny;  // read as 0, then clamped
        EXPECT_EQ(p.mip_bias, 0.0f) << tiny;
    }
    EXPECT_EQ(read_text_as_play_style("gamma=100\n").presentation.gamma, 4.0f);  // clamped
    // The far distance is lifted to just beyond the near one, here from 100 to about 300.01, so
    // the two are never equal or reversed.
    EXPECT_EQ(read_text_as_play_style("fog_near=300\nfog_far=100\n").presentation.fog_far, 300.0f + 0.01f);
    // Keys are matched by case, so "Strafe" is unknown and strafe stays on. Unknown keys and lines
    // without an equals sign do not stop the lines around them from being read.
    const PlayStyleSettings s = read_text_as_play_style("Strafe=0\nfog=1\nsmooth_effects=0\nversion=2\nnoequals\n");
    EXPECT_TRUE(s.strafe);
    EXPECT_TRUE(s.presentation.fog);
    EXPECT_FALSE(s.presentation.smooth_effects);
    EXPECT_TRUE(presentation_equal(read_text_as_play_style("").presentation, d.presentation));
}

// Up to nine significant digits, enough to read back the same float, with trailing zeros dropped.
// So 0.3f shows its stored value, 0.300000012, and 123456789 shows the nearest float, 123456792.
// Very small values and those of ten digits or more take an exponent.
TEST(PlayStyleSettings, FloatFormatting) {
    struct Row { float value; const char* text; };
    const Row rows[] = {
        {0.25f, "0.25"}, {0.3f, "0.300000012"}, {200.0f, "200"}, {1.9921875f, "1.9921875"},
        {0.0f, "0"}, {-2.0f, "-2"}, {1e-5f, "9.99999975e-06"}, {1e9f, "1e+09"}, {123456789.0f, "123456792"},
    };
    for (const Row& r : rows) EXPECT_EQ(format_setting_float(r.value), r.text);
}

TEST(PlayStyleSettings, WriteThenRead) {
    TempFolder dir;
    const auto path = dir / "sub/play-style.ini";
    PlayStyleSettings s;
    s.gnv_camera = true;
    s.strafe = false;
    s.gnv_weapon = 119;
    s.gnv_wrench = 126;
    s.diver_pack = false;
    s.presentation.color_scale = 9.0f;  // written clamped, kept in memory
    s.presentation.saturation = 0.3f;
    s.presentation.mip_bias = -1.75f;
    s.presentation.texture_filter = 1;
    s.presentation.fog = true;
    // Has more digits than a float holds; the file must show the stored value, 0.123456791.
    s.presentation.fog_g = 0.123456789f;
    s.presentation.fog_far = 1234.567f;
    std::string error = "stale";
    ASSERT_TRUE(write_play_style_settings(path, s, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(s.presentation.color_scale, 9.0f);
    EXPECT_EQ(test::read_text(path),
              "version=1\ngnv_camera=1\nstrafe=0\ngnv_weapons=0\ngnv_weapon=119\ngnv_wrench=126\nbooster_pack=0\n"
              "diver_pack=0\ncolor_scale=4\nvertex_color_strength=1\nsaturation=0.300000012\ncontrast=1\ngamma=1\n"
              "mip_bias=-1.75\ntexture_filter=1\nsmooth_effects=1\nfog=1\nfog_r=0.25\nfog_g=0.123456791\n"
              "fog_b=0.400000006\nfog_near=50\nfog_far=1234.56702\nfog_strength=1\n");

    const PlayStyleSettings back = read_play_style_settings(path);
    // The record read back is compared with the clamped one, since color_scale went out as 4 and
    // not 9.
    EXPECT_TRUE(presentation_equal(back.presentation, clamp_presentation(s.presentation)));
    EXPECT_EQ(back.gnv_camera, s.gnv_camera);
    EXPECT_EQ(back.strafe, s.strafe);
    EXPECT_EQ(back.gnv_weapon, 119);
    EXPECT_EQ(back.gnv_wrench, 126);
    EXPECT_EQ(back.diver_pack, false);
}

TEST(PlayStyleSettings, FailedWritesKeepTheOldFile) {
    TempFolder dir;
    std::string error;
    // A plain file in the place of the parent folder makes the directory step fail.
    test::write_text(dir / "file", "x");
    EXPECT_FALSE(write_play_style_settings(dir / "file/play-style.ini", {}, &error));
    EXPECT_EQ(error, "Cannot create play-style preferences directory: " + (dir / "file").string() + ": Not a directory");

    // A folder at the target lets the temporary file be written but makes the rename fail; the
    // temporary file must then go.
    std::filesystem::create_directories(dir / "taken.ini/inside");
    EXPECT_FALSE(write_play_style_settings(dir / "taken.ini", {}, &error));
    EXPECT_EQ(error, "Cannot publish play-style preferences: " + (dir / "taken.ini").string() + ": Is a directory");
    EXPECT_FALSE(std::filesystem::exists(settings_temp_path(dir / "taken.ini")));

    // At 254 characters the target name still fits the usual limit of 255, but the longer
    // temporary name does not.
    const auto long_path = dir / (std::string(250, 'p') + ".ini");
    test::write_text(long_path, "strafe=0\n");
    EXPECT_FALSE(write_play_style_settings(long_path, {}, &error));
    EXPECT_EQ(error,
              "Cannot write play-style preferences: " + long_path.string() + ": File name too long");
    EXPECT_EQ(test::read_text(long_path), "strafe=0\n");
}

TEST(PresentationSettings, ClampAndEquality) {
    PresentationSettings p;
    // Infinity goes to the default of 1, not to the upper limit of 4. NaN likewise becomes the
    // default, as mip_bias shows.
    p.color_scale = std::numeric_limits<float>::infinity();
    p.gamma = 0.1f;
    p.mip_bias = std::nanf("");
    // An unknown filter becomes 0 and not the nearest valid number.
    p.texture_filter = 3;
    p.fog_near = 20000.0f;
    // Near is settled first, from 20000 down to 9999, and far is then raised above that result.
    p.fog_far = -5.0f;
    const PresentationSettings c = clamp_presentation(p);
    EXPECT_EQ(c.color_scale, 1.0f);
    EXPECT_EQ(c.gamma, 0.25f);
    EXPECT_EQ(c.mip_bias, 0.0f);
    EXPECT_EQ(c.texture_filter, 0u);
    EXPECT_EQ(c.fog_near, 9999.0f);
    EXPECT_EQ(c.fog_far, 9999.0f + 0.01f);

    // Equality goes by value and not by bytes: 0 and -0 are equal though their bits differ, and
    // NaN is unequal even to itself. A record holding NaN therefore never equals its own copy
    // unless it is clamped first.
    PresentationSettings a, b;
    a.mip_bias = 0.0f;
    b.mip_bias = -0.0f;
    EXPECT_TRUE(presentation_equal(a, b));
    a.saturation = b.saturation = std::nanf("");
    EXPECT_FALSE(presentation_equal(a, b));
    EXPECT_FALSE(presentation_equal(PresentationSettings{}, gnv_presentation_preset()));
    EXPECT_EQ(gnv_presentation_preset().color_scale, 1.9921875f);
}

}  // namespace
}  // namespace pel
