/*
 * Scales a requested client size down so that the window with its frame fits the monitor's work
 * area, then centres it: fit_window reads the live rectangles and fit_window_placement does the
 * arithmetic.
 */
#include "host/fit_window.h"

#include <algorithm>
#include <cmath>

#include "platform/window_events.h"

namespace pel {

WindowPlacement fit_window_placement(std::uint32_t width, std::uint32_t height, int work_x, int work_y,
                                     int work_width, int work_height, int frame_width, int frame_height) {
    const double w = width, h = height;
    // One scale for both sides keeps the aspect. Asking 1920 x 1080 of a 1920 x 1040 area with a
    // 16 x 39 frame gives min(1, 0.992, 0.927), so the client is 1780 x 1001 and x is inset by 62.
    const double scale = std::min({1.0, (work_width - frame_width) / w, (work_height - frame_height) / h});
    // std::round rounds half away from zero; the product is finite and below the requested size.
    const double cw = std::round(w * std::max(scale, 0.0)), ch = std::round(h * std::max(scale, 0.0));
    WindowPlacement p;
    p.client_width = std::max(1, static_cast<int>(cw));
    p.client_height = std::max(1, static_cast<int>(ch));
    const int outer_width = frame_width + p.client_width, outer_height = frame_height + p.client_height;
    p.x = work_x + (work_width - outer_width) / 2;
    p.y = work_y + (work_height - outer_height) / 2;
    return p;
}

void fit_window(const platform::GlWindow& window, std::uint32_t width, std::uint32_t height) {
    // A 0 side would make the placement divide by zero.
    if (width == 0 || height == 0 || platform::window_is_maximized(window)) return;
    platform::WindowRect work;
    if (!platform::window_work_area(window, work)) return;
    int frame_width = 0, frame_height = 0;
    platform::window_frame_size(window, frame_width, frame_height);
    const WindowPlacement p =
        fit_window_placement(width, height, work.x, work.y, work.width, work.height, frame_width, frame_height);
    platform::place_window(window, p.x, p.y, p.client_width, p.client_height);
}

}  // namespace pel
