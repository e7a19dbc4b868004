#pragma once
// The game options of the pause menu ("pel_pause_options.ini").
#include <cstdint>
#include <filesystem>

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
};

// Every field, the reserved one included.
bool pause_options_equal(const PauseOptions& a, const PauseOptions& b);

// Never fails: a missing file gives the defaults.
PauseOptions read_pause_options(const std::filesystem::path& path);

// Replaces the file whole through a new temporary file beside it; true when the
// file now holds every line.
bool write_pause_options(const std::filesystem::path& path, const PauseOptions& o);

}  // namespace pel
