#include "platform/keyboard.h"

#include <SDL.h>

namespace pel::platform {
namespace {

struct KeyCode {
    Key key;
    SDL_Keycode code;
};

// Letters by key code, so that the layout decides which key is W; the rest
// are the same on every layout.
constexpr KeyCode kKeys[] = {
    {Key::up, SDLK_UP},       {Key::down, SDLK_DOWN},     {Key::left, SDLK_LEFT},
    {Key::right, SDLK_RIGHT}, {Key::enter, SDLK_RETURN},  {Key::space, SDLK_SPACE},
    {Key::escape, SDLK_ESCAPE}, {Key::tab, SDLK_TAB},
    {Key::a, SDLK_a}, {Key::b, SDLK_b}, {Key::c, SDLK_c}, {Key::d, SDLK_d}, {Key::e, SDLK_e},
    {Key::f, SDLK_f}, {Key::g, SDLK_g}, {Key::h, SDLK_h}, {Key::q, SDLK_q}, {Key::r, SDLK_r},
    {Key::s, SDLK_s}, {Key::w, SDLK_w}, {Key::z, SDLK_z},
    {Key::left_shift, SDLK_LSHIFT}, {Key::left_ctrl, SDLK_LCTRL},
    {Key::f1, SDLK_F1}, {Key::f2, SDLK_F2}, {Key::f9, SDLK_F9}, {Key::f11, SDLK_F11}, {Key::f12, SDLK_F12},
};

}  // namespace

bool window_has_keyboard_focus(const GlWindow& window) {
    auto* w = static_cast<SDL_Window*>(window.handle);
    if (w == nullptr || SDL_GetKeyboardFocus() != w) return false;
    const Uint32 flags = SDL_GetWindowFlags(w);
    return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0 && (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
}

KeyboardState read_keyboard(const GlWindow& window) {
    KeyboardState state;
    if (!window_has_keyboard_focus(window)) return state;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    auto held = [&](SDL_Scancode code) { return code > SDL_SCANCODE_UNKNOWN && code < count && keys[code] != 0; };
    for (const KeyCode& k : kKeys) state.set(k.key, held(SDL_GetScancodeFromKey(k.code)));
    state.set(Key::shift, held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT));
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    state.set(Key::mouse_left, (buttons & SDL_BUTTON_LMASK) != 0);
    state.set(Key::mouse_right, (buttons & SDL_BUTTON_RMASK) != 0);
    return state;
}

}  // namespace pel::platform
