/*
 * Drains SDL's event queue and answers questions about one window or changes it through its
 * handle. A null handle is accepted throughout: queries give false or zero sizes and setters do
 * nothing. Key, controller and interface state advance only while pump_window_events runs.
 */
#include "platform/window_events.h"

#include <SDL.h>

#include "platform/game_controller.h"
#include "platform/imgui_backend.h"
#include "platform/keyboard.h"
#include "platform/quit_signals.h"

namespace pel::platform {
namespace {

SDL_Window* sdl(const GlWindow& window) { return static_cast<SDL_Window*>(window.handle); }

bool has_flag(const GlWindow& window, Uint32 flag) {
    return window.handle != nullptr && (SDL_GetWindowFlags(sdl(window)) & flag) != 0;
}

}  // namespace

bool pump_window_events(const GlWindow& window) {
    bool quit = false;
    SDL_Event event;
    const Uint32 id = window.handle != nullptr ? SDL_GetWindowID(sdl(window)) : 0;
    while (SDL_PollEvent(&event) != 0) {
        // Each event reaches all three consumers before the quit checks, so even a closing event
        // is seen by them.
        imgui_backend_process_event(&event);
        note_key_event(&event);
        note_controller_event(&event);
        if (event.type == SDL_QUIT) quit = true;
        // SDL_QUIT normally comes when the last window closes; matching the id also ends the run
        // when this window closes while others remain.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE && event.window.windowID == id)
            quit = true;
    }
    // The signal flag is not cleared here, so once set it is reported again by later calls, unlike
    // a quit event, which is reported once.
    return quit || quit_signalled();
}

bool window_is_foreground(const GlWindow& window) {
    return has_flag(window, SDL_WINDOW_INPUT_FOCUS) && !has_flag(window, SDL_WINDOW_HIDDEN);
}

bool window_is_minimized(const GlWindow& window) { return has_flag(window, SDL_WINDOW_MINIMIZED); }
bool window_is_maximized(const GlWindow& window) { return has_flag(window, SDL_WINDOW_MAXIMIZED); }

void show_window(const GlWindow& window) {
    if (window.handle != nullptr) SDL_ShowWindow(sdl(window));
}

void set_window_title(const GlWindow& window, const std::string& title) {
    if (window.handle != nullptr) SDL_SetWindowTitle(sdl(window), title.c_str());
}

bool window_work_area(const GlWindow& window, WindowRect& out) {
    if (window.handle == nullptr) return false;
    const int display = SDL_GetWindowDisplayIndex(sdl(window));
    if (display < 0) return false;
    SDL_Rect r;
    // Usable bounds leave out desktop panels and may start away from 0,0 on a second display. On
    // failure `out` keeps its old value.
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) return false;
    out = {r.x, r.y, r.w, r.h};
    return true;
}

void window_frame_size(const GlWindow& window, int& width, int& height) {
    width = 0;
    height = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window.handle != nullptr && SDL_GetWindowBordersSize(sdl(window), &top, &left, &bottom, &right) == 0) {
        width = left + right;
        height = top + bottom;
    }
}

void window_client_size(const GlWindow& window, int& width, int& height) {
    width = 0;
    height = 0;
    // The size is in SDL's window units, which can differ from drawable pixels on a high-density
    // display.
    if (window.handle != nullptr) SDL_GetWindowSize(sdl(window), &width, &height);
}

void place_window(const GlWindow& window, int x, int y, int client_width, int client_height) {
    if (window.handle == nullptr) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    // Unknown borders count as zero, which puts the client area itself at x, y.
    if (SDL_GetWindowBordersSize(sdl(window), &top, &left, &bottom, &right) != 0) top = left = 0;
    SDL_SetWindowSize(sdl(window), client_width, client_height);
    // SDL places the client area; the frame sits around it.
    SDL_SetWindowPosition(sdl(window), x + left, y + top);
}

}  // namespace pel::platform
