#pragma once
// The keyboard and mouse added to the frame's pad word, so that a keyboard
// player produces the same PadState as a pad.
#include <cstdint>

#include "input/pad_state.h"
#include "platform/keyboard.h"

namespace pel {

using platform::Key;
using platform::KeyboardState;

// The frame's situation, which decides the keys that count.
struct KeyboardPadContext {
    bool window_in_front = false;    // the game window has the keyboard focus
    bool gameplay_screen = false;    // the front end shows the level (its gameplay screen)
    bool pause_screen = false;       // the front end shows the pause menu
    bool movie_playing = false;
    bool interaction_offered = false;  // a vendor, mechanism or crank, the help desk or an object's prompt
    bool photo_mode = false;
    bool free_camera = false;          // the options window's free camera is on
    bool ui_wants_keyboard = false;    // Dear ImGui captures the keyboard
    bool ui_wants_mouse = false;       // Dear ImGui captures the mouse
};

// keys: the window's key state this frame (platform::read_keyboard).
bool key_down(const KeyboardState& keys, Key key);

// ORs mask into the pad word's buttons when the key is down.
void add_key_bits(PadState& pad, const KeyboardState& keys, Key key, std::uint32_t mask);

// The keyboard of one run: the Esc latch lives across frames.
struct KeyboardPad {
    // The button Esc produces while it is held, decided when it went down; 0 while Esc is up.
    std::uint32_t esc_latch = 0;
    // Buttons of the last add_to_pad that only keys or pad buttons pressed since the
    // frame before produce: each is a new press, even when its bit was already set then.
    std::uint32_t fresh_buttons = 0;
    // The pad of the last add_to_pad without the keys and pad buttons pressed and released since
    // the frame before: those count for the frame's first tick only, this pad is the later ticks'.
    PadState lasting;
    // R pressed while an interaction was offered and held since, the offer still standing: an
    // R held from before the offer came is no press.
    bool r_live = false;

    // Once per frame, after the pad was read: pad starts as the XInput pad word,
    // keys is this frame's key state, context the frame's situation. The pad's
    // buttons pressed since the last poll (pad_pressed) are new presses like keys,
    // and those already up again (pad_tapped) are left out of `lasting`. With the
    // window in the background nothing is added and the Esc latch is cleared.
    void add_to_pad(PadState& pad, const KeyboardState& keys, const KeyboardPadContext& context,
                    std::uint32_t pad_pressed = 0, std::uint32_t pad_tapped = 0);
};

}  // namespace pel
