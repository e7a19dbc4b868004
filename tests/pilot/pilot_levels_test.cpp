// The pilot playing the demo levels headless: each frame its pad drives one world tick.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pilot/pilot.h"
#include "tests/host/demo_disc_file.h"
#include "tests/host/host_test_support.h"
#include "tools/level_session.h"

namespace pel {
namespace {

// The plan's clock advances by this much per frame, so 30 frames make one second in the trace and
// in the frame counts below.
constexpr float kLevelFrame = 1.0f / 30.0f;

// What is left of a run once its session and pilot are gone. A failed load leaves the counters at
// zero.
struct PilotPlay {
    std::string trace;  // one line per second: status, position, counters
    std::uint32_t defeated = 0;
    std::uint32_t alive_at_start = 0;
    std::uint32_t view_pauses = 0;  // tour goals reached
    std::uint32_t engagements = 0, fire_frames = 0, wrench = 0, stuck = 0, routes = 0;
    std::uint64_t grid_nodes = 0;
    float travelled = 0;
    std::string status;
};

// Loads the level in a fresh session and plays it with a fresh pilot, so two calls share no play
// state and their traces can be compared.
PilotPlay play(const std::string& disc, const char* level, const char* plan, int frames) {
    // GoogleTest allows one stdout capture at a time, so this one is ended before the early return
    // below; otherwise the next call could not start its own.
    testing::internal::CaptureStdout();  // the load report
    tools::LevelSession s;
    s.open(disc);
    const SessionResult loaded = s.load(level);
    testing::internal::GetCapturedStdout();
    PilotPlay out;
    // ASSERT cannot be used in a function that returns a value, so a failed load is recorded here
    // and the next line leaves.
    EXPECT_TRUE(loaded) << loaded.message;
    if (!loaded) return out;
    for (const Enemy& e : s.world.enemies) out.alive_at_start += e.health > 0 && !e.inactive;
    Pilot p(plan);
    bool pausing = false;
    for (int f = 0; f < frames; ++f) {
        // The pilot decides on the world as the last tick left it, then the tick applies that pad.
        // A trace line thus pairs a pad with the position it led to.
        const PadState pad = p.think(s.world, s.camera_yaw, kLevelFrame);
        s.tick(pad, false);
        // Counts the frame a pause starts, not its length: a pause of 20 frames adds one.
        if (p.view_pause > 0 && !pausing) ++out.view_pauses;
        pausing = p.view_pause > 0;
        // Frames 29, 59 and so on are written, so 1205 frames give 40 lines, the last at frame
        // 1199.
        if (f % 30 == 29) {
            char line[200];
            std::snprintf(line, sizeof line, "%d %s | %.4f %.4f %.4f | %u %u %u %u\n", f, p.status_text().c_str(),
                          s.world.position[0], s.world.position[1], s.world.position[2], pad.buttons, pad.left_x,
                          pad.left_y, s.world.defeated);
            out.trace += line;
        }
    }
    out.defeated = s.world.defeated;
    out.engagements = p.engagements;
    out.fire_frames = p.fire_frames;
    out.wrench = p.wrench;
    out.stuck = p.stuck;
    out.routes = p.routes;
    out.grid_nodes = p.grid_node_count;
    out.travelled = p.travelled;
    out.status = p.status_text();
    return out;
}

class PilotLevels : public testing::Test {
  protected:
    // The folder must exist before the environment variable points into it, and teardown goes the
    // other way round. The disc is written once for the whole suite.
    static void SetUpTestSuite() {
        dir = new test::TempFolder;
        env = new test::ScopedEnv("LOCALAPPDATA", dir->path().string());
        disc = test::write_demo_disc(*dir);
    }
    static void TearDownTestSuite() {
        delete env;
        delete dir;
    }
    static inline test::TempFolder* dir = nullptr;
    static inline test::ScopedEnv* env = nullptr;
    static inline std::string disc;
};

TEST_F(PilotLevels, CombatOnLevel01DefeatsTheCrawlersItReaches) {
    // 40 s are 1200 frames; the 5 extra let the plan finish even if the summed 1/30 steps fall
    // just short of 40.
    const PilotPlay a = play(disc, "/WAD/01.WAD", "combat:40", 40 * 30 + 5);
    std::printf("%s | grid %llu, travelled %.0f, engagements %u, fire %u, wrench %u, stuck %u, routes %u, defeated %u of %u\n",
                a.status.c_str(), static_cast<unsigned long long>(a.grid_nodes), a.travelled,
                a.engagements, a.fire_frames, a.wrench, a.stuck, a.routes, a.defeated, a.alive_at_start);
    EXPECT_GT(a.grid_nodes, 100u);
    EXPECT_GT(a.engagements, 0u);
    EXPECT_GT(a.defeated, 0u);
    // Either weapon counts, since the distance to an enemy decides which one is used.
    EXPECT_GT(a.fire_frames + a.wrench, 0u);
    // rfind with position 0 tests only the start of the text.
    EXPECT_EQ(a.status.rfind("finished: ", 0), 0u);
    // The same plan and dt give the same play.
    const PilotPlay b = play(disc, "/WAD/01.WAD", "combat:40", 40 * 30 + 5);
    EXPECT_EQ(a.trace, b.trace);
}

TEST_F(PilotLevels, TourOnLevel05ReachesSeveralGoals) {
    // Exactly 1800 frames, with no spare ones, because this test does not ask for a finished plan.
    const PilotPlay a = play(disc, "/WAD/05.WAD", "tour:60", 60 * 30);
    std::printf("%s | grid %llu, travelled %.0f, stuck %u, routes %u, goals %u\n", a.status.c_str(),
                static_cast<unsigned long long>(a.grid_nodes), a.travelled, a.stuck, a.routes, a.view_pauses);
    EXPECT_GE(a.view_pauses, 3u);
    EXPECT_GT(a.travelled, 45.0f);
    const PilotPlay b = play(disc, "/WAD/05.WAD", "tour:60", 60 * 30);
    EXPECT_EQ(a.trace, b.trace);
}

}  // namespace
}  // namespace pel
