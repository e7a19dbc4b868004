// The gameplay script of every demo level (from tests/host/gameplay/scripts.txt),
// compared line by line with the checked-in output. Each run's output is also kept under
// <build>/gameplay_out/ so that CI can compare the builds byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc_file.h"
#include "gameplay_scripts.h"
#include "host_test_support.h"
#include "run_host.h"

namespace pel {
namespace {

using test::kGameplayFolder;
using test::LevelScript;
using test::level_scripts;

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

    std::string error;
    const std::vector<LevelScript> scripts = level_scripts(&error);
    ASSERT_TRUE(error.empty()) << error;
    // Every expected output beside the scripts file has its script.
    for (const auto& entry : std::filesystem::directory_iterator(kGameplayFolder)) {
        if (entry.path().filename() == "scripts.txt") continue;
        const std::string stem = entry.path().stem().string();
        EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(), [&](const LevelScript& s) { return s.name == stem; }))
            << "no script for " << entry.path();
    }
    for (const LevelScript& s : scripts) {
        SCOPED_TRACE(s.name);
        const std::string wav = (dir / (s.name + ".wav")).string();
        const test::RunResult r = test::run_host({"pel_pc", disc, "--level", s.level, "--waypoints", s.waypoints,
                                                  "--gameplay-script", s.script, "--audio-capture", wav});
        EXPECT_EQ(r.code, 0) << r.err;
        test::write_text(kept / (s.name + ".txt"), r.out);
        const std::filesystem::path expected_path = kGameplayFolder / (s.name + ".txt");
        const std::string expected = test::read_text(expected_path);
        ASSERT_FALSE(expected.empty()) << expected_path;
        EXPECT_TRUE(r.out == expected) << "output differs from " << expected_path << " (the run's output is in "
                                       << (kept / (s.name + ".txt")) << ")\n"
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
