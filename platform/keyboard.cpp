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

// Keys and buttons that went down since the last read, one bit per Key.
std::uint64_t latched_presses = 0;
// Key presses after a mouse button change since the last read: they are the next read's, by
// when Dear ImGui tells whether the click gave a text field the keyboard.
std::uint64_t later_presses = 0;
bool mouse_changed = false;

std::uint64_t bit(Key key) { return std::uint64_t{1} << static_cast<unsigned>(key); }

}  // namespace

void note_key_event(const void* sdl_event) {
    if (sdl_event == nullptr) return;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
        const SDL_Scancode code = e.key.keysym.scancode;
        std::uint64_t& presses = mouse_changed ? later_presses : latched_presses;
        for (const KeyCode& k : kKeys)
            if (SDL_GetScancodeFromKey(k.code) == code) presses |= bit(k.key);
        if (code == SDL_SCANCODE_LSHIFT || code == SDL_SCANCODE_RSHIFT) presses |= bit(Key::shift);
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            if (e.button.button == SDL_BUTTON_LEFT) latched_presses |= bit(Key::mouse_left);
            if (e.button.button == SDL_BUTTON_RIGHT) latched_presses |= bit(Key::mouse_right);
        }
        mouse_changed = true;
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        latched_presses = later_presses = 0;
        mouse_changed = false;
    }
}

bool window_has_keyboard_focus(const GlWindow& window) {
    auto* w = static_cast<SDL_Window*>(window.handle);
    if (w == nullptr || SDL_GetKeyboardFocus() != w) return false;
    const Uint32 flags = SDL_GetWindowFlags(w);
    return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0 && (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
}

KeyboardState read_keyboard(const GlWindow& window) {
    KeyboardState state;
    const std::uint64_t pressed = latched_presses;
    // Pressed after a click: up until the next read.
    const std::uint64_t later = later_presses & ~pressed;
    latched_presses = later_presses;
    later_presses = 0;
    mouse_changed = false;
    if (!window_has_keyboard_focus(window)) {
        latched_presses = 0;
        return state;
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    auto held = [&](SDL_Scancode code) { return code > SDL_SCANCODE_UNKNOWN && code < count && keys[code] != 0; };
    for (const KeyCode& k : kKeys) state.set(k.key, held(SDL_GetScancodeFromKey(k.code)));
    state.set(Key::shift, held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT));
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    state.set(Key::mouse_left, (buttons & SDL_BUTTON_LMASK) != 0);
    state.set(Key::mouse_right, (buttons & SDL_BUTTON_RMASK) != 0);
    state.down_bits &= ~later;
    state.pressed_bits = pressed;
    state.tapped_bits = pressed & ~state.down_bits;
    state.down_bits |= pressed;
    return state;
}

}  // namespace pel::platform
