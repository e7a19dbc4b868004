#pragma once
// The game options that the pause menu shows and changes.
#include <cstdint>

namespace pel {

struct PauseOptions {
    bool subtitles = true;
    bool helpdesk_text = true;
    bool helpdesk_voice = true;
    bool widescreen = true;
    std::int32_t music = 7;    // 0..10
    std::int32_t effects = 9;  // 0..10
    bool invert_y = false;
    bool invert_x = false;
    bool passive_camera = false;
    bool strafe = true;
    bool vibration = true;
    bool reserved = false;  // never read or written
    bool quick_select_pause = true;
    bool invert_flight = false;

    friend bool operator==(const PauseOptions&, const PauseOptions&) = default;
};

}  // namespace pel
