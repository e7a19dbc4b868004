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

void KeyboardPad::add_to_pad(PadState& pad, const KeyboardState& keys, const KeyboardPadContext& context) {
    if (!context.window_in_front) {
        esc_latch = 0;
        return;
    }
    add_key_bits(pad, keys, Key::up, kPadUp);
    add_key_bits(pad, keys, Key::down, kPadDown);
    add_key_bits(pad, keys, Key::enter, kPadA);
    if (context.movie_playing) add_key_bits(pad, keys, Key::space, kPadA);
    if (key_down(keys, Key::escape)) {
        if (esc_latch == 0) esc_latch = context.gameplay_screen ? kPadStart : kPadB;
        pad.buttons |= esc_latch;
    } else {
        esc_latch = 0;
    }

    if (!context.gameplay_screen || context.movie_playing) return;
    add_key_bits(pad, keys, Key::h, kPadBack);
    if (context.interaction_offered) add_key_bits(pad, keys, Key::r, kPadY);
    add_key_bits(pad, keys, Key::left, kPadLeft);
    add_key_bits(pad, keys, Key::right, kPadRight);

    if (context.photo_mode || context.free_camera || context.ui_wants_keyboard) return;
    if (key_down(keys, Key::a) || key_down(keys, Key::d)) pad.left_x = key_down(keys, Key::d) ? 255 : 0;
    if (key_down(keys, Key::w) || key_down(keys, Key::s)) pad.left_y = key_down(keys, Key::s) ? 255 : 0;
    for (const KeyBits& k : kActionKeys) add_key_bits(pad, keys, k.key, k.bits);
    if (!context.ui_wants_mouse) add_key_bits(pad, keys, Key::mouse_left, kPadB);
}

}  // namespace pel
