#pragma once
// Fitting the window's client area to the requested display size on its monitor.
#include <cstdint>

#include "platform/gl_window.h"

namespace pel {

struct WindowPlacement {
    int x = 0;  // outer top-left
    int y = 0;
    int client_width = 0;
    int client_height = 0;
};

// The client area width x height scaled down to fit the work area with the
// frame around it, centred: scale = min(1, (work - frame) / size) per side,
// client = max(1, round(size x scale)).
WindowPlacement fit_window_placement(std::uint32_t width, std::uint32_t height, int work_x, int work_y,
                                     int work_width, int work_height, int frame_width, int frame_height);

// The client size the window was last fitted to, and the size the frame renders at.
struct WindowSizes {
    std::uint32_t fitted_width = 0;
    std::uint32_t fitted_height = 0;
    std::uint32_t render_width = 0;
    std::uint32_t render_height = 0;
};

// Resizes and centres the window; nothing for a 0 side, a maximised window or
// an unreadable work area.
void fit_window(const platform::GlWindow& window, std::uint32_t width, std::uint32_t height);

}  // namespace pel
