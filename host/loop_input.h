#pragma once
// The window run's input between its steps: the menu input the ticks take, and
// the frame's readings of the pads.
#include "input/menu_pad.h"
#include "input/pad_edges.h"
#include "input/pad_input.h"
#include "input/pad_state.h"

namespace pel {

// Gathered by the frame, taken by its ticks; steps that took long start it afresh.
struct MenuInput {
    MenuPad pad;
    KeyRepeat key_repeat;
    bool hold = false;  // a button still held is no press until released

    void reset() {
        pad.reset();
        key_repeat = KeyRepeat{};
    }
};

// Written by the frame's input steps, read by the rest of the frame.
struct FrameInput {
    bool foreground = false;
    XInputReading xinput;
    PadState frame_pad;
    PadState later_pad;  // the frame's pad for its ticks after the first
    PadEdges last_tick_edges;
    bool pad_in_use = false;  // for the button hints
};

}  // namespace pel
