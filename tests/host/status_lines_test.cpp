// The status line of level 3's shaft on the demo disc, read from the handlers' words.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "demo_disc_file.h"
#include "formats/name_hash.h"
#include "input/pad_state.h"
#include "host/status_lines.h"
#include "host_test_support.h"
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
