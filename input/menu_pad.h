#pragma once
// Menu input between two ticks: presses gathered frame by frame, and the
// auto-repeat of a held up or down.
#include <cstdint>

#include "input/pad_edges.h"

namespace pel {

// Gathers the presses of every frame's pad sample so that a press shorter than
// a tick still reaches the next tick.
struct MenuPad {
    PadEdges latest;
    PadEdges base;
    std::uint32_t gathered_pressed = 0;
    std::uint32_t gathered_released = 0;
    std::uint32_t gathered_directions = 0;

    void reset();
    void feed(const PadState& sample);
    // The same, where the buttons of `fresh` were pressed anew since the last
    // sample: one already set there is first seen released, so the new press counts.
    void feed(const PadState& sample, std::uint32_t fresh);
    PadEdges take();
};

// Held up or down repeats on the 12th call after the press and every 4th after it.
struct KeyRepeat {
    std::uint32_t held_mask = 0;
    std::uint32_t count = 0;

    std::uint32_t apply(const PadEdges& edges);
};

}  // namespace pel
