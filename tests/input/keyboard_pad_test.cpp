// The keys that count on each screen, with a movie, under ImGui and the free
// camera, and in the background; the Esc latch across screens.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "input/keyboard_pad.h"
#include "input/menu_pad.h"

namespace pel {
namespace {

KeyboardState held(std::initializer_list<Key> keys) {
    KeyboardState s;
    for (Key k : keys) s.set(k, true);
    return s;
}

// The keys held, R pressed in this frame among them.
KeyboardState with_r_pressed(std::initializer_list<Key> keys) {
    KeyboardState s = held(keys);
    s.press(Key::r);
    return s;
}

KeyboardPadContext gameplay() {
    KeyboardPadContext c;
    c.window_in_front = true;
    c.gameplay_screen = true;
    return c;
}

KeyboardPadContext menu() {
    KeyboardPadContext c;
    c.window_in_front = true;
    return c;
}

KeyboardPadContext pause() {
    KeyboardPadContext c = menu();
    c.pause_screen = true;
    return c;
}

KeyboardPadContext with(KeyboardPadContext c, bool KeyboardPadContext::*flag) {
    c.*flag = true;
    return c;
}

struct KeyCase {
    std::string name;
    KeyboardPadContext context;
    KeyboardState keys;
    std::uint32_t buttons;
    std::uint8_t left_x = kPadStickCentre;
    std::uint8_t left_y = kPadStickCentre;
};

TEST(KeyboardPad, KeyTables) {
    using K = KeyboardPadContext;
    const KeyboardState all_action = held({Key::space, Key::e, Key::f, Key::b, Key::left_shift, Key::left_ctrl, Key::c,
                                           Key::z, Key::g, Key::tab, Key::mouse_left});
    const KeyCase cases[] = {
        // Menus: only Up, Down, Enter and Esc.
        {"menu arrows and enter", menu(), held({Key::up, Key::down, Key::enter}), kPadUp | kPadDown | kPadA},
        {"menu esc is back", menu(), held({Key::escape}), kPadB},
        {"menu ignores space, left, right, H", menu(), held({Key::space, Key::left, Key::right, Key::h}), 0},
        {"menu ignores WASD and actions", menu(), held({Key::w, Key::d, Key::e, Key::tab}), 0},
        // The pause menu also takes Left and Right, which change its values.
        {"pause arrows", pause(), held({Key::up, Key::left, Key::right}), kPadUp | kPadLeft | kPadRight},
        {"pause esc is back", pause(), held({Key::escape}), kPadB},
        {"pause ignores space, H, R, WASD and actions", with(pause(), &K::interaction_offered),
         held({Key::space, Key::h, Key::r, Key::w, Key::d, Key::e, Key::tab, Key::mouse_left}), 0},
        {"pause under a movie", with(pause(), &K::movie_playing), held({Key::left, Key::right, Key::space}), kPadA},
        // Movie: Space and Enter accept, Esc keeps its screen meaning, nothing else.
        {"movie space and enter", with(menu(), &K::movie_playing), held({Key::space, Key::enter}), kPadA},
        {"movie esc in gameplay is start", with(gameplay(), &K::movie_playing), held({Key::escape}), kPadStart},
        {"movie esc on a menu is back", with(menu(), &K::movie_playing), held({Key::escape}), kPadB},
        {"movie blocks gameplay keys", with(gameplay(), &K::movie_playing),
         held({Key::h, Key::left, Key::w, Key::e, Key::mouse_left}), 0},
        // Gameplay.
        {"gameplay esc is start", gameplay(), held({Key::escape}), kPadStart},
        {"gameplay H, left, right", gameplay(), held({Key::h, Key::left, Key::right}), kPadBack | kPadLeft | kPadRight},
        {"R without an interaction", gameplay(), held({Key::r}), 0},
        {"R with an interaction", with(gameplay(), &K::interaction_offered), with_r_pressed({}), kPadY},
        {"action keys", gameplay(), all_action,
         kPadA | kPadB | kPadX | kPadL3 | kPadR1 | kPadR2 | kPadL2 | kPadThrow | kPadY},
        {"G alone is strafe and wrench", gameplay(), held({Key::g}), kPadL2 | kPadX},
        {"C crouches like left shift", gameplay(), held({Key::c}), kPadR1},
        {"A steers left", gameplay(), held({Key::a}), 0, 0},
        {"D steers right", gameplay(), held({Key::d}), 0, 255},
        {"A and D: D wins", gameplay(), held({Key::a, Key::d}), 0, 255},
        {"W forward", gameplay(), held({Key::w}), 0, kPadStickCentre, 0},
        {"W and S: S wins", gameplay(), held({Key::w, Key::s}), 0, kPadStickCentre, 255},
        {"left mouse fires", gameplay(), held({Key::mouse_left}), kPadB},
        {"left mouse over ImGui", with(gameplay(), &K::ui_wants_mouse), held({Key::mouse_left}), 0},
        // ImGui keyboard capture, the free camera and photo mode keep H, R, Left, Right.
        {"ImGui typing", with(with(gameplay(), &K::ui_wants_keyboard), &K::interaction_offered),
         with_r_pressed({Key::w, Key::a, Key::space, Key::e, Key::h, Key::left, Key::right, Key::mouse_left}),
         kPadBack | kPadY | kPadLeft | kPadRight},
        {"free camera", with(gameplay(), &K::free_camera), held({Key::w, Key::d, Key::space, Key::e, Key::q, Key::left}),
         kPadLeft},
        {"photo mode", with(gameplay(), &K::photo_mode), held({Key::s, Key::tab, Key::h, Key::up}), kPadBack | kPadUp},
        {"up in gameplay", with(gameplay(), &K::free_camera), held({Key::up, Key::enter}), kPadUp | kPadA},
        // Background: nothing at all.
        {"background gameplay", KeyboardPadContext{.gameplay_screen = true},
         held({Key::escape, Key::up, Key::enter, Key::w, Key::d, Key::space, Key::mouse_left}), 0},
        {"background menu", KeyboardPadContext{}, held({Key::escape, Key::down}), 0},
    };
    for (const KeyCase& c : cases) {
        KeyboardPad keyboard;
        PadState pad;
        keyboard.add_to_pad(pad, c.keys, c.context);
        EXPECT_EQ(pad.buttons, c.buttons) << c.name;
        EXPECT_EQ(pad.left_x, c.left_x) << c.name;
        EXPECT_EQ(pad.left_y, c.left_y) << c.name;
        EXPECT_EQ(pad.right_x, kPadStickCentre) << c.name;
        EXPECT_EQ(pad.right_y, kPadStickCentre) << c.name;
    }
}

// R acts on a press made while it is offered: held from before the offer came (walking into a
// prompt with R down), or across a gap in it, it is no press until pressed again.
TEST(KeyboardPad, RHeldBeforeTheOfferIsNoPress) {
    const KeyboardPadContext offered = with(gameplay(), &KeyboardPadContext::interaction_offered);
    struct Frame {
        KeyboardPadContext context;
        KeyboardState keys;
        std::uint32_t buttons;
    };
    const Frame frames[] = {
        {gameplay(), with_r_pressed({}), 0},  // pressed with nothing offered
        {offered, held({Key::r}), 0},         // the prompt appears under it
        {offered, with_r_pressed({}), kPadY}, // released and pressed again
        {offered, held({Key::r}), kPadY},     // held on
        {gameplay(), held({Key::r}), 0},      // the offer goes
        {offered, held({Key::r}), 0},         // and comes back
    };
    KeyboardPad keyboard;
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        PadState pad;
        keyboard.add_to_pad(pad, frames[i].keys, frames[i].context);
        EXPECT_EQ(pad.buttons, frames[i].buttons) << i;
    }
}

TEST(KeyboardPad, KeysAddToThePadWord) {
    KeyboardPad keyboard;
    PadState pad;
    pad.buttons = kPadL1;
    pad.left_x = 40;
    pad.left_y = 200;
    pad.right_x = 10;
    keyboard.add_to_pad(pad, held({Key::w, Key::enter}), gameplay());
    EXPECT_EQ(pad.buttons, kPadL1 | kPadA);
    EXPECT_EQ(pad.left_x, 40);  // no A or D: the pad's stick stays
    EXPECT_EQ(pad.left_y, 0);
    EXPECT_EQ(pad.right_x, 10);
}

TEST(KeyboardPad, EscKeepsTheMeaningItHadWhenPressed) {
    KeyboardPad keyboard;
    const KeyboardState esc = held({Key::escape});
    PadState pad;
    keyboard.add_to_pad(pad, esc, gameplay());
    EXPECT_EQ(pad.buttons, kPadStart);
    // The game paused: the pause menu is not the gameplay screen, Esc is still held.
    for (int frame = 0; frame < 3; ++frame) {
        pad = {};
        keyboard.add_to_pad(pad, esc, menu());
        EXPECT_EQ(pad.buttons, kPadStart) << frame;
    }
    pad = {};
    keyboard.add_to_pad(pad, {}, menu());
    EXPECT_EQ(pad.buttons, 0u);
    EXPECT_EQ(keyboard.esc_latch, 0u);
    pad = {};
    keyboard.add_to_pad(pad, esc, menu());  // a new press in the menu goes back
    EXPECT_EQ(pad.buttons, kPadB);
}

KeyboardState tapped(std::initializer_list<Key> keys) {
    KeyboardState s;
    for (Key k : keys) s.press(k);
    return s;
}

TEST(KeyboardPad, KeysPressedSinceTheLastFrameAreFreshButtons) {
    KeyboardPad keyboard;
    PadState pad;
    // Down tapped again while Up is held from before; Shift held and C tapped both give crouch.
    KeyboardState keys = held({Key::up, Key::left_shift});
    keys.press(Key::down);
    keys.press(Key::c);
    keyboard.add_to_pad(pad, keys, gameplay());
    EXPECT_EQ(pad.buttons, kPadUp | kPadDown | kPadR1);
    EXPECT_EQ(keyboard.fresh_buttons, kPadDown);  // crouch was held already: no new press
    // Esc tapped again between two frames means what it means now: back in the menu.
    pad = {};
    keyboard.add_to_pad(pad, held({Key::escape}), gameplay());
    EXPECT_EQ(pad.buttons, kPadStart);
    pad = {};
    keyboard.add_to_pad(pad, tapped({Key::escape}), menu());
    EXPECT_EQ(pad.buttons, kPadB);
    EXPECT_EQ(keyboard.fresh_buttons, kPadB);
    pad = {};
    keyboard.add_to_pad(pad, tapped({Key::f}), menu());
    EXPECT_EQ(keyboard.fresh_buttons, 0u);  // F does nothing in the menu
    // Left tapped on the pause menu is a press of its own, also with Right held from before.
    pad = {};
    keyboard.add_to_pad(pad, held({Key::right}), pause());
    pad = {};
    keys = held({Key::right});
    keys.press(Key::left);
    keyboard.add_to_pad(pad, keys, pause());
    EXPECT_EQ(pad.buttons, kPadLeft | kPadRight);
    EXPECT_EQ(keyboard.fresh_buttons, kPadLeft);
    pad = {};
    keyboard.add_to_pad(pad, tapped({Key::left}), menu());
    EXPECT_EQ(keyboard.fresh_buttons, 0u);  // nor on the title or options screens
    pad = {};
    pad.buttons = kPadA;  // the pad holds A: Enter pressed anew adds no new press of it
    keyboard.add_to_pad(pad, tapped({Key::enter}), menu());
    EXPECT_EQ(keyboard.fresh_buttons, 0u);
    KeyboardPadContext away = menu();
    away.window_in_front = false;
    keyboard.add_to_pad(pad, tapped({Key::enter}), away);
    EXPECT_EQ(keyboard.fresh_buttons, 0u);
}

// Keys pressed and released since the last frame make the frame's pad but not the pad of its later ticks.
TEST(KeyboardPad, TappedKeysLeaveTheLastingPad) {
    KeyboardState keys = held({Key::f, Key::a});
    keys.press(Key::e);
    keys.press(Key::d);
    keys.press(Key::w);
    keys.tapped_bits = keys.pressed_bits;  // all three up again
    KeyboardPad kp;
    PadState pad;
    pad.buttons = kPadL1;  // the pad's own
    kp.add_to_pad(pad, keys, gameplay());
    EXPECT_EQ(pad.buttons, kPadL1 | kPadX | kPadB);
    EXPECT_EQ(pad.left_x, 255);  // D wins over A
    EXPECT_EQ(pad.left_y, 0);
    EXPECT_EQ(kp.lasting.buttons, kPadL1 | kPadX);
    EXPECT_EQ(kp.lasting.left_x, 0);  // A still held
    EXPECT_EQ(kp.lasting.left_y, kPadStickCentre);
}

// Pad buttons pressed since the last frame are new presses as keys are, and those up
// again leave the lasting pad unless a held key gives the same bit.
TEST(KeyboardPad, PadButtonsTappedBetweenFramesCountForTheFirstTickOnly) {
    KeyboardPad kp;
    PadState pad;
    pad.buttons = kPadA | kPadB | kPadUp | kPadL1;  // as read: Up held anew, A and B tapped, L1 held from before
    kp.add_to_pad(pad, held({Key::enter}), menu(), kPadA | kPadB | kPadUp, kPadA | kPadB);
    EXPECT_EQ(pad.buttons, kPadA | kPadB | kPadUp | kPadL1);
    EXPECT_EQ(kp.fresh_buttons, kPadB | kPadUp);  // A is held on the keyboard from before
    EXPECT_EQ(kp.lasting.buttons, kPadA | kPadUp | kPadL1);

    // Through the menu pad: a frame of several ticks sees one press of B and one release.
    MenuPad menu_pad;
    menu_pad.feed(PadState{}, 0);
    (void)menu_pad.take();
    pad = {};
    pad.buttons = kPadB;
    kp.add_to_pad(pad, held({}), menu(), kPadB, kPadB);
    menu_pad.feed(pad, kp.fresh_buttons);
    EXPECT_EQ(menu_pad.take().pressed, kPadB);
    menu_pad.feed(kp.lasting);
    for (int tick = 1; tick < 4; ++tick) EXPECT_EQ(menu_pad.take().pressed, 0u) << tick;
}

TEST(KeyboardPad, LosingTheFocusDropsTheEscLatch) {
    KeyboardPad keyboard;
    PadState pad;
    keyboard.add_to_pad(pad, held({Key::escape}), menu());
    EXPECT_EQ(keyboard.esc_latch, kPadB);
    pad = {};
    keyboard.add_to_pad(pad, held({Key::escape}), KeyboardPadContext{.gameplay_screen = true});
    EXPECT_EQ(pad.buttons, 0u);
    EXPECT_EQ(keyboard.esc_latch, 0u);
    // Back in front on the gameplay screen with Esc down: a fresh press, not the menu's back.
    pad = {};
    keyboard.add_to_pad(pad, held({Key::escape}), gameplay());
    EXPECT_EQ(pad.buttons, kPadStart);
}

}  // namespace
}  // namespace pel
