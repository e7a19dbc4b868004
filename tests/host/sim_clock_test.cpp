/*
 * Checks how SimClock turns elapsed nanoseconds into whole ticks at a fixed rate. What falls short
 * of a tick carries over to the next advance(), so a row's steps run in order on one clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/sim_clock.h"

namespace pel {
namespace {

// Rates outside 1 to 1000 are clamped to the nearer end, not refused.
TEST(SimClock, RateIsHeldToItsRange) {
    EXPECT_EQ(SimClock(0).rate, 1u);
    EXPECT_EQ(SimClock(30).rate, 30u);
    EXPECT_EQ(SimClock(1000).rate, 1000u);
    EXPECT_EQ(SimClock(1001).rate, 1000u);
}

TEST(SimClock, ElapsedSequencesToTicks) {
    struct Step { std::int64_t elapsed; std::uint32_t ticks; };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        // The remainder is in nanoseconds times the rate, so 1'000'000'000 makes a tick:
        // 33'333'333 x 30 = 999'999'990, ten short. The discarded time is in plain nanoseconds.
        std::uint64_t remainder, total, discarded;
    };
    // One call counts at most 250 ms: 250'000'000 x 30 = 7'500'000'000, so 7 ticks with
    // 500'000'000 left. A carried remainder adds to that, which can make 8.
    const Row rows[] = {
        {"just short of a tick", {{33'333'333, 0}}, 999'999'990, 0, 0},
        {"then one nanosecond", {{33'333'333, 0}, {1, 1}}, 20, 1, 0},
        {"just over a tick", {{33'333'334, 1}}, 20, 1, 0},
        {"a stall is capped", {{1'000'000'000, 7}}, 500'000'000, 7, 750'000'000},
        {"cap plus remainder", {{33'333'333, 0}, {250'000'000, 8}}, 499'999'990, 8, 0},
        {"exactly the cap", {{250'000'000, 7}}, 500'000'000, 7, 0},
        {"negative counts as nothing", {{-5, 0}, {-9'000'000'000'000, 0}}, 0, 0, 0},
        {"zero keeps the remainder", {{20'000'000, 0}, {0, 0}, {20'000'000, 1}}, 200'000'000, 1, 0},
        {"steady 60 Hz frames", {{16'666'667, 0}, {16'666'667, 1}, {16'666'667, 0}, {16'666'667, 1}}, 40, 2, 0},
        {"largest elapsed time", {{INT64_MAX, 7}}, 500'000'000, 7, static_cast<std::uint64_t>(INT64_MAX) - 250'000'000},
    };
    for (const Row& r : rows) {
        SimClock clock(30);
        for (const Step& s : r.steps) EXPECT_EQ(clock.advance(s.elapsed), s.ticks) << r.name;
        EXPECT_EQ(clock.remainder, r.remainder) << r.name;
        EXPECT_EQ(clock.total_ticks, r.total) << r.name;
        EXPECT_EQ(clock.discarded, r.discarded) << r.name;
        EXPECT_LT(clock.fraction(), 1.0) << r.name;
    }
}

TEST(SimClock, FastestRateStaysWithinOneFrame) {
    SimClock clock(1000);
    // 250'000'000 x 1000 is exactly 250 ticks, leaving nothing over.
    EXPECT_EQ(clock.advance(250'000'000), 250u);
    EXPECT_EQ(clock.remainder, 0u);
    SimClock slow(1);
    EXPECT_EQ(slow.advance(999'999'999), 0u);
    EXPECT_NEAR(slow.fraction(), 0.25, 1e-12);  // only 250 ms of it counted
}

}  // namespace
}  // namespace pel
