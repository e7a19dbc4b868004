// The gameplay script on every demo level, compared line by line with the
// checked-in output. Each run's output is also kept under
// <build>/gameplay_out/ so that CI can compare the builds byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo_disc_file.h"
#include "host_test_support.h"
#include "run_host.h"

namespace pel {
namespace {

struct LevelScript {
    const char* name;  // of the expected file under tests/host/gameplay/
    const char* level;
    const char* waypoints;
    const char* script;
};

// Walks, breaks a crate, jumps and fires, refills ammunition at the vendor,
// takes a checkpoint and fights the crawlers.
constexpr LevelScript kScripts[] = {
    {"level01", "/WAD/01.WAD", "4,4.6;6,1.8;8,-4",
     "idle:10,go:0,turn:0,wrench:20,jump,fire:10,go:1,interact,accept,back,go:2,seekfire:90,clear:6,idle:30"},
    // Played as Gorbu: three robots lined up follow him to a button that sinks and
    // counts, then back to the flinger, which he steps into and out of again.
    {"level02", "/WAD/02.WAD", "-6,-4;7.4,0",
     "idle:5,gorbu:1,bots:3,idle:30,go:0,idle:25,go:1,interact,idle:5,interact,idle:5"},
    // Opens the arena door, walks past the grind-rail lock and onto the belt, then sends
    // the shaft platform down and caps the boss's health.
    {"level03", "/WAD/03.WAD", "0,5;-5,20;6,-10",
     "idle:10,go:0,idle:20,go:1,interact,idle:10,go:2,idle:60,shaft:2,idle:10,foe:5,idle:10"},
    // Waits out the arena, takes the Zezozu Duz into the Dozar Ured and leans over to the
    // side rail at the start of the ride, which bends back past the bomb into the ride's
    // end; then on to the belt.
    {"level03_rail", "/WAD/03.WAD", "0,5;-5,20;6,-10",
     "go:0,idle:1500,equip:20,go:1,interact,idle:21,hopleft,idle:30,rail:40,go:2,idle:60"},
    // Played as Gorbu from the start (with the start movie): both growth pads offer
    // "Grow", the second starts its movie and the travel; then past the crane as Vandrel.
    {"level04", "/WAD/04.WAD", "4,-14;8,-14;0,20", "idle:10,go:0,go:1,interact,idle:10,jump,idle:20,gorbu:0,go:2,idle:10"},
    // Picks up the sprout gadget, wakes a sprout with its spray, leads it to the garden
    // and sprays a soil, where it plants a cannon, then walks onto the point portal,
    // which carries him to its exit, and on onto the magnetic plate beyond it.
    {"level05", "/WAD/05.WAD", "0,6;0,9;0,19;10,-10;23.5,-23.5",
     "idle:5,go:0,idle:10,equip:15,go:1,turn:0,fire:30,idle:30,go:2,turn:0,fire:30,idle:60,go:3,idle:70,go:4,idle:5"},
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The differing lines with their numbers, at most 20 of them.
std::string line_diff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> e = lines_of(expected), a = lines_of(actual);
    std::ostringstream out;
    int shown = 0;
    for (std::size_t i = 0; i < std::max(e.size(), a.size()) && shown < 20; ++i) {
        const std::string* el = i < e.size() ? &e[i] : nullptr;
        const std::string* al = i < a.size() ? &a[i] : nullptr;
        if (el && al && *el == *al) continue;
        out << "line " << i + 1 << ":\n  expected: " << (el ? *el : "(none)") << "\n  actual:   " << (al ? *al : "(none)")
            << "\n";
        ++shown;
    }
    if (e.size() != a.size()) out << e.size() << " lines expected, " << a.size() << " printed\n";
    return out.str();
}

TEST(GameplayLevels, ScriptsPrintTheExpectedLines) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    const std::filesystem::path kept = PEL_GAMEPLAY_OUT;
    std::filesystem::remove_all(kept);
    std::filesystem::create_directories(kept);

    for (const LevelScript& s : kScripts) {
        SCOPED_TRACE(s.name);
        const std::string wav = (dir / (std::string(s.name) + ".wav")).string();
        const test::RunResult r = test::run_host({"pel_pc", disc, "--level", s.level, "--waypoints", s.waypoints,
                                                  "--gameplay-script", s.script, "--audio-capture", wav});
        EXPECT_EQ(r.code, 0) << r.err;
        test::write_text(kept / (std::string(s.name) + ".txt"), r.out);
        const std::filesystem::path expected_path =
            std::filesystem::path(PEL_SOURCE_DIR) / "tests/host/gameplay" / (std::string(s.name) + ".txt");
        const std::string expected = test::read_text(expected_path);
        ASSERT_FALSE(expected.empty()) << expected_path;
        EXPECT_TRUE(r.out == expected) << "output differs from " << expected_path << " (the run's output is in "
                                       << (kept / (std::string(s.name) + ".txt")) << ")\n"
                                       << line_diff(expected, r.out);
        // Every level's sounds are bound: its capture is not silence.
        const std::string capture = test::read_text(wav);
        ASSERT_GT(capture.size(), 44u);
        EXPECT_TRUE(std::any_of(capture.begin() + 44, capture.end(), [](char b) { return b != 0; }))
            << "the capture of " << s.name << " is silent";
    }
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The diagnostic dumps of the status block: the clip dumps after the first command
// only, the hero-debug lines after every command.
TEST(GameplayLevels, DiagnosticDumpsOfTheStatusBlock) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    test::ScopedEnv debug("PEL_HERO_DEBUG", "");
    test::ScopedEnv clips("PEL_CLIPS", "1");
    test::ScopedEnv enemy_clips("PEL_ENEMY_CLIPS", "1");
    test::ScopedEnv object_clips("PEL_OBJECT_CLIPS", "Hookshot");
    const test::RunResult r =
        test::run_host({"pel_pc", disc, "--level", "/WAD/01.WAD", "--gameplay-script", "idle,idle:2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count_of(r.out, "\nClip 0 (0x0): "), 1u) << r.out;
    EXPECT_EQ(count_of(r.out, "\nEnemyModel "), 4u) << r.out;  // one per enemy type
    EXPECT_EQ(count_of(r.out, "\nObjectModel Hookshot@"), 1u) << r.out;
    EXPECT_EQ(count_of(r.out, "\n  power class 3fdd057b: "), 2u) << r.out;
    EXPECT_EQ(platform::environment_variable("PEL_CLIPS"), "0");
    EXPECT_EQ(platform::environment_variable("PEL_ENEMY_CLIPS"), "0");
    EXPECT_FALSE(platform::environment_variable("PEL_OBJECT_CLIPS").has_value());
    // The dumps come after the first command's lines and before the second's.
    EXPECT_LT(r.out.find("\nidle: position="), r.out.find("\nClip 0 (0x0): "));
    EXPECT_LT(r.out.find("\nClip 0 (0x0): "), r.out.find("\nidle:2: position="));
}

}  // namespace
}  // namespace pel
