#pragma once
// The window run's input between its steps: the menu input the ticks take, and
// the frame's readings of the pads.
#include <cstdint>

#include "input/menu_pad.h"
#include "input/pad_edges.h"
#include "input/pad_input.h"
#include "input/pad_state.h"

namespace pel {

// Gathered by the frame, taken by its ticks; steps that took long start it afresh.
struct MenuInput {
    MenuPad pad;
    KeyRepeat key_repeat;
    // Buttons held since the screen changed: none of them is a press until it is released;
    // the other buttons act.
    std::uint32_t hold = 0;
    std::uint32_t down = 0;  // the buttons down at the frame's reading

    void reset() {
        pad.reset();
        key_repeat = KeyRepeat{};
    }
    // After a change of screen: the presses gathered go, and the buttons down now are held. The
    // pad keeps them as its last sample, so that one let go and pressed again within a frame
    // is seen released.
    void restart() {
        reset();
        hold = down;
        pad.latest.pad.buttons = down;
    }
    // The tick's edges, the held buttons taken out as if they were up.
    PadEdges take();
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
