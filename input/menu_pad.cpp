/*
 * Samples enter through feed, which ORs their edges into the gathered masks; take hands these out
 * and starts a new gathering. KeyRepeat works on such edges and adds repeats of a held up or down.
 */
#include "input/menu_pad.h"

namespace pel {

void MenuPad::reset() {
    latest = PadEdges{};
    base = PadEdges{};
    gathered_pressed = 0;
    gathered_released = 0;
    gathered_directions = 0;
}

void MenuPad::feed(const PadState& sample) {
    latest = make_pad_edges(latest, sample);
    gathered_pressed |= latest.pressed;
    gathered_released |= latest.released;
    gathered_directions |= latest.new_directions;
}

void MenuPad::feed(const PadState& sample, std::uint32_t fresh) {
    if ((latest.pad.buttons & fresh) != 0) {
        PadState released = sample;
        released.buttons &= ~fresh;
        feed(released);
    }
    feed(sample);
}

PadEdges MenuPad::take() {
    // Compared with the pad of the previous take, so held and idle span the whole interval; the
    // masks add presses that ended within it.
    PadEdges result = make_pad_edges(base, latest.pad);
    result.pressed |= gathered_pressed;
    result.released |= gathered_released;
    result.new_directions |= gathered_directions;
    gathered_pressed = 0;
    gathered_released = 0;
    gathered_directions = 0;
    base = result;
    return result;
}

std::uint32_t KeyRepeat::apply(const PadEdges& edges) {
    const std::uint32_t held = (edges.pad.buttons | edges.directions) & (kPadUp | kPadDown);
    const std::uint32_t result = edges.pressed | edges.new_directions;
    // A new press of a held key (released and pressed again since the last tick) starts over too.
    if (held != held_mask || (result & held) != 0) {
        held_mask = held;
        count = 0;
        return result;
    }
    if (held == 0) {
        count = 0;
        return result;
    }
    ++count;
    // With up held, the press returns at count 0, counts 1 to 11 add nothing, then 12, 16 and 20
    // repeat it.
    if (count >= 12 && count % 4 == 0) return result | held;
    return result;
}

}  // namespace pel
