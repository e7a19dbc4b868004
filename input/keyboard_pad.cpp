#include "input/keyboard_pad.h"

namespace pel {
namespace {

struct KeyBits {
    Key key;
    std::uint32_t bits;
};

// Actions of a hero driven from the keyboard.
constexpr KeyBits kActionKeys[] = {
    {Key::space, kPadA},      {Key::e, kPadB},         {Key::f, kPadX},      {Key::b, kPadL3},
    {Key::left_shift, kPadR1}, {Key::left_ctrl, kPadR2}, {Key::c, kPadR1},     {Key::z, kPadL2},
    {Key::g, kPadThrow},      {Key::tab, kPadY},
};

}  // namespace

bool key_down(const KeyboardState& keys, Key key) { return keys.down(key); }

void add_key_bits(PadState& pad, const KeyboardState& keys, Key key, std::uint32_t mask) {
    if (key_down(keys, key)) pad.buttons |= mask;
}

void KeyboardPad::add_to_pad(PadState& pad, const KeyboardState& keys, const KeyboardPadContext& context,
                             std::uint32_t pad_pressed, std::uint32_t pad_tapped) {
    fresh_buttons = 0;
    lasting = pad;
    lasting.buttons &= ~pad_tapped;
    if (!context.window_in_front) {
        esc_latch = 0;
        r_live = false;
        return;
    }
    // Bits of keys and pad buttons pressed since the last frame, and of those held from before it.
    std::uint32_t fresh = pad.buttons & pad_pressed, steady = pad.buttons & ~pad_pressed;
    const auto add = [&](Key key, std::uint32_t mask) {
        if (!key_down(keys, key)) return;
        pad.buttons |= mask;
        if (!keys.tapped(key)) lasting.buttons |= mask;
        (keys.pressed(key) ? fresh : steady) |= mask;
    };
    // A stick axis from two opposite keys, the second winning.
    const auto axis = [&](Key low, Key high, std::uint8_t PadState::*stick) {
        const auto set = [&](PadState& p, bool l, bool h) {
            if (l || h) p.*stick = h ? 255 : 0;
        };
        set(pad, key_down(keys, low), key_down(keys, high));
        set(lasting, key_down(keys, low) && !keys.tapped(low), key_down(keys, high) && !keys.tapped(high));
    };
    add(Key::up, kPadUp);
    add(Key::down, kPadDown);
    add(Key::enter, kPadA);
    if (context.movie_playing) add(Key::space, kPadA);
    if (key_down(keys, Key::escape)) {
        // A new press decides anew, also when the last one was released within the frame.
        if (esc_latch == 0 || keys.pressed(Key::escape)) esc_latch = context.gameplay_screen ? kPadStart : kPadB;
        add(Key::escape, esc_latch);
    } else {
        esc_latch = 0;
    }

    // Left and Right act in gameplay and on the pause menu, which changes its values with them.
    if ((context.gameplay_screen || context.pause_screen) && !context.movie_playing) {
        add(Key::left, kPadLeft);
        add(Key::right, kPadRight);
    }
    const bool in_play = context.gameplay_screen && !context.movie_playing;
    r_live = in_play && context.interaction_offered && key_down(keys, Key::r) && (r_live || keys.pressed(Key::r));
    if (in_play) {
        add(Key::h, kPadBack);
        if (r_live) add(Key::r, kPadY);
        if (!context.photo_mode && !context.free_camera && !context.ui_wants_keyboard) {
            axis(Key::a, Key::d, &PadState::left_x);
            axis(Key::w, Key::s, &PadState::left_y);
            for (const KeyBits& k : kActionKeys) add(k.key, k.bits);
            if (!context.ui_wants_mouse) add(Key::mouse_left, kPadB);
        }
    }
    fresh_buttons = fresh & ~steady;
}

}  // namespace pel
