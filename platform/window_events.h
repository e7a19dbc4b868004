#pragma once
// The game window's events and placement (SDL2): close requests, focus,
// minimised and maximised state and the usable display area.
#include <cstdint>
#include <string>

#include "platform/gl_window.h"

namespace pel::platform {

// Drains every queued event. Dear ImGui's back end sees each one first when it
// runs; a quit, a close of the window or a quit signal (quit_signals.h) makes
// the result true.
bool pump_window_events(const GlWindow& window);

// The window has the keyboard focus (a hidden window never has it).
bool window_is_foreground(const GlWindow& window);
bool window_is_minimized(const GlWindow& window);
bool window_is_maximized(const GlWindow& window);
void show_window(const GlWindow& window);
void set_window_title(const GlWindow& window, const std::string& title);

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Work area of the display the window is on; false when it cannot be read.
bool window_work_area(const GlWindow& window, WindowRect& out);
// Width and height the window manager's frame adds around the client area (0 without one).
void window_frame_size(const GlWindow& window, int& width, int& height);
// Size of the client area in window coordinates.
void window_client_size(const GlWindow& window, int& width, int& height);
// Moves the outer window to (x, y) and gives the client area that size.
void place_window(const GlWindow& window, int x, int y, int client_width, int client_height);

}  // namespace pel::platform
