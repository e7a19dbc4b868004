#pragma once
// The window run's input between its steps: the menu input the ticks take, the
// frame's readings of the pads, and the hold of the inputs down at a change of
// screen.
#include <cstdint>
#include <initializer_list>

#include "input/menu_pad.h"
#include "input/pad_edges.h"
#include "input/pad_input.h"
#include "input/pad_state.h"
#include "platform/keyboard.h"

namespace pel {

// Physical inputs: keys and mouse buttons (platform::Key bits), the controller's buttons
// (as pad bits) and the left stick's menu directions (the D-pad bits).
struct HeldInputs {
    std::uint64_t keys = 0;
    std::uint32_t pad_buttons = 0;
    std::uint32_t directions = 0;
};

// KeyboardState bits of the keys.
constexpr std::uint64_t key_bits(std::initializer_list<platform::Key> keys) {
    std::uint64_t bits = 0;
    for (const platform::Key k : keys) bits |= std::uint64_t{1} << static_cast<unsigned>(k);
    return bits;
}

// The keys that steer the hero: they steer while held, whatever the hold.
inline constexpr std::uint64_t kStickKeys =
    key_bits({platform::Key::w, platform::Key::a, platform::Key::s, platform::Key::d});
// Held controls: the steering keys and the right mouse button, which turns the camera while it
// is down; no hold covers them (Dear ImGui's does: it sees no click of them on a new screen).
inline constexpr std::uint64_t kHeldControls = kStickKeys | key_bits({platform::Key::mouse_right});
// The keys that keep their meaning while a text field has the keyboard.
inline constexpr std::uint64_t kFunctionKeys = key_bits(
    {platform::Key::f1, platform::Key::f2, platform::Key::f9, platform::Key::f11, platform::Key::f12});
inline constexpr std::uint64_t kMouseKeys = key_bits({platform::Key::mouse_left, platform::Key::mouse_right});

// The menu directions of a stick position.
std::uint32_t stick_directions(const PadState& pad);

// Gathered by the frame, taken by its ticks; steps that took long start it afresh.
struct MenuInput {
    MenuPad pad;
    KeyRepeat key_repeat;
    // Held since the screen changed: none of them gives anything until it is released; every
    // other input acts at once.
    HeldInputs hold;
    HeldInputs down;  // the physical inputs down at the frame's reading
    // The frame's press state, owned here: read() starts it, hold_down() clears it.
    std::uint32_t frame_buttons = 0;  // the frame's pad bits
    // After a change within the frame, the frame's pad bits: they were made with the old
    // screen's meaning, and the rest of the frame (its ticks, and the next frame's) does not
    // see them.
    std::uint32_t frame_hold = 0;
    // Buttons of keys tapped (down and up again) before a frame that ran no tick, on a screen
    // that did not change since: they are down for the next frame's first tick, so that a tick
    // sees them held.
    std::uint32_t untaken_taps = 0;
    bool ui_had_keyboard = false;  // a Dear ImGui window had the keyboard at the last reading

    void reset() {
        pad.reset();
        key_repeat = KeyRepeat{};
        untaken_taps = 0;
        ui_had_keyboard = false;
    }
    // The inputs down now are held; Dear ImGui holds them too.
    void hold_down();
    // After a change of screen: the presses gathered go, and the inputs down now are held.
    void restart() {
        reset();
        hold_down();
    }
    // At the frame's reading, before the keys and the pad make the pad word: notes what is down,
    // ends the hold of each input released since (also released and pressed again), and takes
    // the held ones out. While a text field has the keyboard, it takes every key but the
    // function keys, and those still held after it are held. When a Dear ImGui window gives the
    // keyboard back (`ui_keyboard` turns false), the keys down since before are held.
    void read(platform::KeyboardState& keys, XInputReading& xinput, bool text_field, bool ui_keyboard = false);
    // After the pad word is made: its buttons and the stick's directions.
    void read_pad(const PadState& frame_pad);
    // A sample for the ticks (MenuPad::feed), without the frame's held bits.
    void feed(PadState sample, std::uint32_t fresh = 0);
    // Before the frame's ticks: the taps a frame without a tick left join the frame's pad,
    // which goes to the ticks.
    void feed_frame(PadState& frame_pad, std::uint32_t fresh);
    // After the clock: with no tick to run, the frame's taps wait for the next frame's first
    // tick, unless the screen changed since they were made.
    void clock_advanced(std::uint32_t ticks, const PadState& frame_pad, const PadState& later_pad);
    // The tick's edges, without the held directions.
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
