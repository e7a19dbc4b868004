#pragma once
// Fixed-step clock: turns elapsed real time into whole simulation ticks.
#include <cstdint>

namespace pel {

struct SimClock {
    static constexpr std::int64_t kCatchUpCapNs = 250'000'000;  // longest frame that is simulated

    std::uint32_t rate = 30;       // ticks per second, 1..1000
    std::uint64_t remainder = 0;   // left-over time in rate x nanoseconds, below 1e9
    std::uint64_t total_ticks = 0;
    std::uint64_t discarded = 0;   // nanoseconds dropped by the catch-up cap

    explicit SimClock(std::uint32_t requested_rate = 30);

    // Ticks due after elapsed_ns more nanoseconds; negative counts as 0.
    std::uint32_t advance(std::int64_t elapsed_ns);

    // Part of the next tick already elapsed, 0 <= fraction < 1.
    double fraction() const { return static_cast<double>(remainder) / 1e9; }
};

}  // namespace pel
