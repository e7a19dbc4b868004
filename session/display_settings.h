#pragma once
// The player's window size, frame cap and V-sync choice ("display.ini").
#include <cstdint>
#include <filesystem>
#include <string>

namespace pel {

struct DisplaySettings {
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    bool vsync = false;

    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// Width 320..7680, height 200..4320, fps one of 30, 60, 120, 144, 240.
bool display_settings_valid(const DisplaySettings& s);

// Never fails: a missing file or an invalid size or frame cap gives the defaults.
DisplaySettings read_display_settings(const std::filesystem::path& path);

// Replaces the file whole; on success the error text is emptied.
bool write_display_settings(const std::filesystem::path& path, const DisplaySettings& s, std::string* error);

}  // namespace pel
