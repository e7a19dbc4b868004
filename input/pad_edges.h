#pragma once
// Per-tick view of the pad: axes behind a dead zone, button edges and stick directions.
#include <cstdint>

#include "input/pad_state.h"

namespace pel {

struct PadEdges {
    PadState pad;  // the current pad word
    float left_x = 0.0f;   // -1 full left .. 1 full right
    float left_y = 0.0f;   // -1 full up .. 1 full down
    float right_x = 0.0f;
    float right_y = 0.0f;
    std::uint32_t pressed = 0;   // down now, up before
    std::uint32_t released = 0;  // up now, down before
    std::uint32_t held = 0;      // down now and before
    std::uint32_t idle = ~std::uint32_t{0};  // up now and before
    std::uint32_t directions = 0;      // left stick, as the D-pad bits 0x10/0x20/0x40/0x80
    std::uint32_t new_directions = 0;  // directions not set in the previous value
};

// Stick byte to axis: byte / 255 * 2 - 1, zero within half of each half-range,
// the rest stretched back to -1..1.
float pad_axis(std::uint8_t byte);

PadEdges make_pad_edges(const PadEdges& previous, const PadState& current);

}  // namespace pel
