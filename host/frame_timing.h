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
// the frame's elapsed time: that time is not simulated. A stepped clock (tests)
// makes each frame exactly `step_ns` long, whatever the frame really takes.
struct FrameReference {
    FrameClock::time_point at{};
    std::int64_t elapsed_ns = 0;  // this frame's, as given to the clock
    std::int64_t step_ns = 0;     // with a stepped clock
    FrameClock::time_point stepped{};

    bool stepping() const { return step_ns > 0; }
    FrameClock::time_point now() const { return stepping() ? stepped : FrameClock::now(); }
    // The stepped clock moves on by a frame.
    void step() {
        if (stepping()) stepped += std::chrono::nanoseconds(step_ns);
    }
    void restart() { at = now(); }
};

}  // namespace pel
