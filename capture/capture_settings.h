#pragma once
// The capture choices and their key=value file "pel_pc.capture.ini".
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pel {

struct CaptureSettings {
    std::filesystem::path folder;  // empty until load_capture_settings fills it
    std::uint32_t quality = 2;     // 0 low, 1 medium, 2 high, 3 ultra
    std::uint32_t fps = 60;        // 30 or 60
    std::uint32_t height = 0;      // 0 = the window's size, else 720, 1080 or 1440
    bool audio = true;
    bool hide_overlays = true;
    std::string screenshot_format = "png";  // "png" or "jpg"
    std::uint32_t jpeg_quality = 92;        // 50..100

    bool operator==(const CaptureSettings&) const = default;
};

// The user's videos folder joined with the game title; without one,
// the working directory's "captures" joined with the title.
std::filesystem::path default_capture_folder(const std::string& game_title);

// The defaults, with the folder of the game title, replaced by the file's
// values (a leading UTF-8 byte-order mark skipped). Never fails: a missing
// file, one that is not a regular file or is larger than the settings bound,
// and a bad line keep the defaults.
CaptureSettings load_capture_settings(const std::filesystem::path& path, const std::string& game_title);

// Writes every setting to a new file beside it and renames that over the path
// (a link there is replaced, not followed); false when that failed, with the
// system's reason in `reason` when given. The folder of the file is not created.
bool save_capture_settings(const std::filesystem::path& path, const CaptureSettings& settings,
                           std::string* reason = nullptr);

// Without trailing carriage returns, blanks and tabs and leading blanks and tabs.
std::string trim_setting(std::string_view text);

}  // namespace pel
