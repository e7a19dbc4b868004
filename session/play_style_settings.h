#pragma once
// The player's play-style choices and the scene's presentation ("play-style.ini").
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "scene/presentation_settings.h"

namespace pel {

struct PlayStyleSettings {
    bool gnv_camera = false;
    bool strafe = true;
    bool gnv_weapons = false;
    std::int32_t gnv_weapon = 39;  // 39 or 119
    std::int32_t gnv_wrench = 0;   // 0 none, 118, 122 or 126
    bool booster_pack = false;
    bool diver_pack = true;
    PresentationSettings presentation;
};

// The target takes the value only when the whole text is an optional '-' and
// decimal digits within the signed 32-bit range.
void parse_int_setting(std::string_view text, std::int32_t& target);

// The target takes the value only when the text (leading blanks allowed) is one
// whole decimal or hexadecimal float that is finite.
void parse_float_setting(std::string_view text, float& target);

// Nine significant digits in the general notation; enough to read back the same float.
std::string format_setting_float(float value);

// Never fails: a missing file gives the defaults, and a bad value keeps its default.
PlayStyleSettings read_play_style_settings(const std::filesystem::path& path);

// Writes the clamped presentation; the record itself is unchanged. On success the error text is emptied.
bool write_play_style_settings(const std::filesystem::path& path, const PlayStyleSettings& s, std::string* error);

}  // namespace pel
