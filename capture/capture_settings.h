#pragma once
// The capture module's choices: where files go, the recording's quality,
// frame rate, height and audio, and the screenshot format.
#include <cstdint>
#include <filesystem>
#include <string>

namespace pel {

struct CaptureSettings {
    std::filesystem::path folder;  // empty until the settings are loaded
    std::uint32_t quality = 2;     // 0 low, 1 medium, 2 high, 3 ultra
    std::uint32_t fps = 60;        // 30 or 60
    std::uint32_t height = 0;      // 0 = the window's size, 720, 1080, 1440
    bool audio = true;
    bool hide_overlays = true;
    std::string screenshot_format = "png";  // "png" or "jpg"
    std::uint32_t jpeg_quality = 92;        // 50..100
};

}  // namespace pel
