#pragma once
// The window run's frame timing: the fixed-step clock and what the frames
// measure, and the reference a frame's real time is measured from.
#include <chrono>
#include <cstdint>

#include "host/sim_clock.h"

namespace pel {

using FrameClock = std::chrono::steady_clock;

// Written by the frame's time step and its frame count.
struct FrameTiming {
    SimClock clock{30};
    FrameClock::time_point origin{};
    float dt = 0.0f;
    float present_fps = 0.0f;
    std::uint32_t frames_presented = 0;
    double fraction = 1.0;  // the interpolation fraction of the frame's drawing
};

// The frame's real time. A step that took long restarts the reference or drops
// the frame's elapsed time: that time is not simulated.
struct FrameReference {
    FrameClock::time_point at{};
    std::int64_t elapsed_ns = 0;  // this frame's, as given to the clock

    void restart() { at = FrameClock::now(); }
};

}  // namespace pel
