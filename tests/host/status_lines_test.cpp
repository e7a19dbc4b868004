// Status lines of level 3's boss and shaft on the demo disc, read from the handlers' words.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/demo_shaft.h"
#include "demo_disc_file.h"
#include "formats/name_hash.h"
#include "input/pad_state.h"
#include "host/status_lines.h"
#include "host_test_support.h"
#include "run_host.h"
#include "tools/level_session.h"

namespace pel {
namespace {

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The hero starts in the arena's enter trigger: the fight starts on the first tick.
TEST(StatusLines, MungoLineShowsTheFightsPhaseEntriesAndRepositionTime) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const std::string disc = test::write_demo_disc(dir);
    const auto& entry = authoring::kDemoMungoEntry;
    char at[64];
    std::snprintf(at, sizeof at, "%.1f,%.1f,%.1f", entry[0], authoring::kDemoMungoAt[1] + 0.1f, entry[2]);
    const test::RunResult r = test::run_host(
        {"pel_pc", disc, "--level", "/WAD/03.WAD", "--player-position", at, "--gameplay-script", "idle:5,idle:30,idle:30"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_starting(r.out, "Mungo: ");
    ASSERT_EQ(lines.size(), 3u) << r.out;
    float previous_repos = 0.0f;
    for (const std::string& line : lines) {
        unsigned state = 0;
        int phase = -1, entries = -1;
        float health = 0.0f, max_health = 0.0f, repos = -1.0f;
        ASSERT_EQ(std::sscanf(line.c_str(), "Mungo: state=%u health=%f/%f phase=%d entries=%d at %*f,%*f,%*f clip=%*d "
                                            "time=%*f repos=%f",
                              &state, &health, &max_health, &phase, &entries, &repos),
                  6)
            << line;
        EXPECT_GE(state, 2u) << line;  // the fight has started
        EXPECT_EQ(entries, 1) << line;
        EXPECT_GE(phase, 0) << line;
        EXPECT_LE(phase, 4) << line;
        EXPECT_FLOAT_EQ(health, 375.0f) << line;  // the first entry at full speed
        EXPECT_GT(repos, previous_repos) << line;
        previous_repos = repos;
    }
}

// The shaft's waves wait for nothing on the demo disc: each releases at once the crawler
// that the level load made an enemy of its class.
TEST(StatusLines, ShaftLineCountsWhatItsWavesReleased) {
    test::TempFolder dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    tools::LevelSession s;
    s.open(test::write_demo_disc(dir));
    const SessionResult loaded = s.load("/WAD/03.WAD");
    ASSERT_TRUE(loaded) << loaded.message;
    std::size_t crawlers = 0;
    for (const Enemy& e : s.world.enemies)
        crawlers += s.player().actors.enemy_types.at(e.type).class_id == hash_name("ShaftCrawler");
    EXPECT_EQ(crawlers, 7u);
    s.tick(PadState{}, false);

    testing::internal::CaptureStdout();
    print_status_lines({s.world, s.level_loop, s.player()}, "idle");
    const std::vector<std::string> lines = lines_starting(testing::internal::GetCapturedStdout(), "Shaft: ");
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const std::size_t waves = line.find("waves=[");
    ASSERT_NE(waves, std::string::npos) << line;
    EXPECT_EQ(line.substr(waves), "waves=[ 3:1/1 3:1/1 3:1/1 3:1/1 3:1/1 3:1/1 3:1/1 ]") << line;
}

}  // namespace
}  // namespace pel
