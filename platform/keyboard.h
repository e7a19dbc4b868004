#pragma once
// Key and mouse-button state of the game window, by the program's own key names.
#include <cstdint>

#include "platform/gl_window.h"

namespace pel::platform {

// Keys the game reads. Letters follow the keyboard layout (the key that types
// the letter), the others are fixed keys.
enum class Key : std::uint8_t {
    up, down, left, right, enter, space, escape, tab,
    a, b, c, d, e, f, g, h, q, r, s, w, z,
    shift,        // either Shift key
    left_shift,
    left_ctrl,
    f1, f2, f9, f11, f12,
    mouse_left,
    mouse_right,
    count
};

// Which keys are down in one frame; all up by default. A key that went down
// since the previous read counts as down even when it is up again, so a tap
// shorter than a frame is seen. A key pressed after a mouse button change is up
// until the next read, which sees it pressed.
struct KeyboardState {
    std::uint64_t down_bits = 0;
    std::uint64_t pressed_bits = 0;  // went down since the previous read
    std::uint64_t tapped_bits = 0;   // went down since the previous read and is up again

    bool tapped(Key key) const { return (tapped_bits >> static_cast<unsigned>(key) & 1u) != 0; }

    bool down(Key key) const { return (down_bits >> static_cast<unsigned>(key) & 1u) != 0; }
    bool pressed(Key key) const { return (pressed_bits >> static_cast<unsigned>(key) & 1u) != 0; }
    void set(Key key, bool is_down) {
        const std::uint64_t bit = std::uint64_t{1} << static_cast<unsigned>(key);
        down_bits = is_down ? down_bits | bit : down_bits & ~bit;
    }
    // Down and pressed in this frame.
    void press(Key key) {
        set(key, true);
        pressed_bits |= std::uint64_t{1} << static_cast<unsigned>(key);
    }
};

static_assert(static_cast<unsigned>(Key::count) <= 64, "KeyboardState holds one bit per key");

// True when the window is shown, not minimised and has the keyboard focus.
bool window_has_keyboard_focus(const GlWindow& window);

// The keys held now, as of the last event pump, and those that went down since
// the previous call. Reads nothing (all up) unless the window has the keyboard
// focus, so a hidden or background window never sees keys, and none pressed
// before the focus was lost.
KeyboardState read_keyboard(const GlWindow& window);

// Notes a key or mouse-button press among the window's events (an SDL_Event);
// the event pump hands every event here.
void note_key_event(const void* sdl_event);

}  // namespace pel::platform
