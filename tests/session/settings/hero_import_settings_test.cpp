/*
 * Checks the file that records which hero to import and how. A bad value falls back to the default
 * for its own field, and the other fields keep what the file gave them. Writing makes missing
 * folders and replaces the target through a temporary file. On failure it returns false with a
 * message; on success it leaves the caller's error text untouched.
 */
#include <gtest/gtest.h>

#include "session/hero_import_settings.h"
#include "session/settings_path.h"
#include "tests/host/host_test_support.h"

namespace pel {
namespace {

using test::TempFolder;

// Runs the reader, which takes a path, on literal text by way of the shared test helper.
HeroImportSettings read_text_as_hero(const std::string& text) { return test::read_from_text(text, read_hero_import_settings); }

TEST(HeroImportSettings, FileContentsToRecord) {
    EXPECT_EQ(read_text_as_hero(""), HeroImportSettings{});
    EXPECT_EQ(read_text_as_hero("model=gnv\n").model, "gnv");
    // Names must match in case too. An unknown model becomes "pel", while an unknown animation set
    // becomes "gnv".
    EXPECT_EQ(read_text_as_hero("model=GNV\n").model, "pel");
    EXPECT_EQ(read_text_as_hero("animations=pel\n").animations, "pel");
    EXPECT_EQ(read_text_as_hero("animations=xyz\n").animations, "gnv");
    struct NumberRow { const char* line; std::int32_t armor, skin; };
    // A number out of range goes back to 0 and is not clamped: armor 15 and skin 6 are accepted,
    // armor 20 and skin 7 both give 0. Digits before other text still count, so "7x" gives 7.
    const NumberRow numbers[] = {
        {"armor=7\nskin=6\n", 7, 6}, {"armor=20\nskin=7\n", 0, 0}, {"armor=-1\nskin=-1\n", 0, 0},
        {"armor=abc\n", 0, 0},       {"armor=7x\n", 7, 0},         {"armor= 15\n", 15, 0},
        {"armor=99999999999\n", 0, 0},
    };
    for (const NumberRow& r : numbers) {
        const HeroImportSettings s = read_text_as_hero(r.line);
        EXPECT_EQ(s.armor, r.armor) << r.line;
        EXPECT_EQ(s.skin, r.skin) << r.line;
    }
    struct FlagRow { const char* value; bool want; };
    // Just the exact text "0" turns a flag off. "false", an empty value and "0 " with a trailing
    // blank all turn it on.
    const FlagRow flags[] = {{"0", false}, {"false", true}, {"", true}, {"1", true}, {"0 ", true}};
    for (const FlagRow& r : flags) {
        EXPECT_EQ(read_text_as_hero(std::string("dash_boots=") + r.value + "\n").dash_boots, r.want) << r.value;
        EXPECT_EQ(read_text_as_hero(std::string("own_controller=") + r.value + "\n").own_controller, r.want) << r.value;
    }
    // A line splits at its first equals sign, so a path may contain more of them. "model" has no
    // sign and "model " has a blank in its key, so both lines are skipped.
    const HeroImportSettings s = read_text_as_hero("iso_gnv=/discs/a=b.iso\nskimboots=\nmodel\nmodel =bkl\n");
    EXPECT_EQ(s.iso_gnv, "/discs/a=b.iso");
    EXPECT_EQ(s.skimboots, "");
    EXPECT_EQ(s.model, "pel");
}

// The carriage return must go before values are compared: "bkl" with one attached would not match
// a model, and "0" with one would read as true.
TEST(HeroImportSettings, CarriageReturnLineEnds) {
    const HeroImportSettings s =
        read_text_as_hero("model=bkl\r\nanimations=vng1\r\narmor=3\r\ndash_boots=0\r\niso_bkl=C:\\b.iso\r\n");
    EXPECT_EQ(s.model, "bkl");
    EXPECT_EQ(s.animations, "vng1");
    EXPECT_EQ(s.armor, 3);
    EXPECT_FALSE(s.dash_boots);
    EXPECT_EQ(s.iso_bkl, "C:\\b.iso");
}

TEST(HeroImportSettings, WriteThenRead) {
    TempFolder dir;
    const auto path = dir / "a/b/vandrel.ini";
    HeroImportSettings s;
    s.model = "vng1";
    s.animations = "bkl";
    s.armor = 15;
    s.iso_gnv = "/isos/g.iso";
    // An equals sign inside a value has to survive the trip through the file.
    s.iso_vng1 = "x=y";
    s.skimboots = "red";
    s.dash_boots = false;
    s.skin = 6;
    s.own_controller = true;
    // Unlike the display settings writer, this one does not clear the text on success.
    std::string error = "kept";
    ASSERT_TRUE(write_hero_import_settings(path, s, &error));
    EXPECT_EQ(error, "kept");
    EXPECT_EQ(test::read_text(path),
              "model=vng1\nanimations=bkl\narmor=15\niso_gnv=/isos/g.iso\niso_bkl=\niso_vng1=x=y\nskimboots=red\n"
              "dash_boots=0\nskin=6\nown_controller=1\n");
    EXPECT_EQ(read_hero_import_settings(path), s);
}

TEST(HeroImportSettings, FailedWrites) {
    TempFolder dir;
    std::string error;
    // The temporary file carries the process id, so two writers do not collide.
    const auto temp = settings_temp_path(dir / "taken.ini");
    EXPECT_EQ(temp.filename().string(), "taken.ini.tmp-" + std::to_string(platform::process_id()));

    // A folder that is not empty cannot be replaced by a rename, so the write fails at its last
    // step and must still remove the temporary file.
    std::filesystem::create_directories(dir / "taken.ini/inside");
    EXPECT_FALSE(write_hero_import_settings(dir / "taken.ini", {}, &error));
    EXPECT_EQ(error, "cannot replace " + (dir / "taken.ini").string() + ": Is a directory");
    EXPECT_FALSE(std::filesystem::exists(temp));

    test::write_text(dir / "file", "x");
    // The message names the file to be written, not the folder that could not be made.
    EXPECT_FALSE(write_hero_import_settings(dir / "file/vandrel.ini", {}, &error));
    EXPECT_EQ(error, "cannot write " + (dir / "file/vandrel.ini").string() + ": Not a directory");
}

}  // namespace
}  // namespace pel
