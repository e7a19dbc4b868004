/*
 * Derives button edges from two successive samples bit by bit, and turns the left stick into
 * direction bits with edges of their own.
 */
#include "input/pad_edges.h"

#include <cmath>

namespace pel {

float pad_axis(std::uint8_t byte) {
    const float a = static_cast<float>(byte) / 255.0f * 2.0f - 1.0f;
    // The middle half of the travel reads as 0 and the rest is stretched to full range: byte 204
    // gives 0.6, so about 0.2, and byte 255 gives 1.
    if (std::fabs(a) <= 0.5f) return 0.0f;
    return a > 0.0f ? (a - 0.5f) * 2.0f : (a + 0.5f) * 2.0f;
}

PadEdges make_pad_edges(const PadEdges& previous, const PadState& current) {
    PadEdges e;
    e.pad = current;
    const std::uint32_t p = previous.pad.buttons;
    const std::uint32_t c = current.buttons;
    e.pressed = c & ~p;
    e.released = p & ~c;
    e.held = p & c;
    e.idle = ~(p | c);
    e.left_x = pad_axis(current.left_x);
    e.left_y = pad_axis(current.left_y);
    e.right_x = pad_axis(current.right_x);
    e.right_y = pad_axis(current.right_y);
    if (e.left_x > 0.0f) e.directions |= kPadRight;
    if (e.left_x < 0.0f) e.directions |= kPadLeft;
    if (e.left_y > 0.0f) e.directions |= kPadDown;
    if (e.left_y < 0.0f) e.directions |= kPadUp;
    e.new_directions = e.directions & ~previous.directions;
    return e;
}

}  // namespace pel
