/*
 * Converts time to ticks in integer arithmetic, carrying the unused part between calls so that
 * rounding loses nothing.
 */
#include "host/sim_clock.h"

namespace pel {

SimClock::SimClock(std::uint32_t requested_rate)
    : rate(requested_rate == 0 ? 1 : (requested_rate > 1000 ? 1000 : requested_rate)) {}

std::uint32_t SimClock::advance(std::int64_t elapsed_ns) {
    if (elapsed_ns < 0) elapsed_ns = 0;
    if (elapsed_ns > kCatchUpCapNs) {
        discarded += static_cast<std::uint64_t>(elapsed_ns - kCatchUpCapNs);
        elapsed_ns = kCatchUpCapNs;
    }
    // At rate 30, 50 ms gives 1.5e9: one tick, with 5e8 carried over.
    const std::uint64_t c = static_cast<std::uint64_t>(elapsed_ns) * rate + remainder;
    const std::uint64_t ticks = c / 1'000'000'000ull;
    total_ticks += ticks;
    remainder = c % 1'000'000'000ull;
    return static_cast<std::uint32_t>(ticks);
}

}  // namespace pel
