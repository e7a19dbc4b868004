#pragma once
// The command line: pel_pc <disc image> [options...].
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "session/session_settings.h"

namespace pel {

struct OptionValues {
    // Run control and display.
    std::uint32_t frames = 0;  // 0 = unbounded
    std::filesystem::path capture;
    bool hidden = false;
    bool mute = false;
    bool debug = false;
    bool display_cycle = false;
    bool inspect = false;
    bool show_options = false;
    // Level, HUD and menus.
    std::string level;
    std::int32_t hud_screen = -1;
    bool menu_has_save = false;
    bool all_weapons = false;
    bool all_armor = false;
    std::int32_t armor_set = 0;
    bool has_player_position = false;
    std::array<float, 3> player_position{};
    float camera_yaw = 0.0f;  // radians
    // Headless scripts and the auto-pilot.
    std::string menu_script;
    std::string flow_script;
    std::string gameplay_script;
    std::vector<std::array<float, 2>> waypoints;   // x, z
    std::vector<std::array<float, 3>> waypoints3;  // x, y, z
    std::filesystem::path audio_capture;
    std::optional<std::string> pilot;  // the plan, when --pilot was given
    // Recording.
    std::filesystem::path record;
    std::uint32_t record_start = 1;
    std::string record_quality;
    std::optional<std::uint32_t> record_fps;
    std::optional<std::uint32_t> record_height;
    bool record_no_audio = false;
    std::filesystem::path capture_folder;
    std::filesystem::path capture_settings;
    // Photo mode and movie preview.
    bool photo = false;
    std::vector<std::string> photo_models;
    std::int32_t photo_clip = -1;
    float photo_time = 0.0f;
    std::int32_t photo_resolution = 0;
    bool photo_hide_ui = false;
    std::filesystem::path photo_shot;
    std::string movie;
    std::int32_t movie_frame = -1;
    double movie_skip_after = -1.0;
    std::filesystem::path export_font;
};

// The argument after index, which is advanced; past the end, "Missing option value"
// naming the option at index.
std::string read_option_value(std::size_t& index, const std::vector<std::string>& args);

// "x,y,z" with finite coordinates; trailing blanks allowed.
std::array<float, 3> parse_player_position(const std::string& text);

// "x,z;x,z;..." appended to points; finite values only.
void parse_waypoints(const std::string& text, std::vector<std::array<float, 2>>& points);
// "x,y,z;x,y,z;..." appended to points; finite values only.
void parse_waypoints3(const std::string& text, std::vector<std::array<float, 3>>& points);

// Applies args[first..] in order. Throws std::runtime_error (or a conversion's
// exception) on the first bad option.
void parse_options(const std::vector<std::string>& args, std::size_t first, SessionSettings& settings,
                   OptionValues& options);

// The checks that combine options, after the whole command line is applied.
void check_options(const SessionSettings& settings, const OptionValues& options);

// With an --audio-capture path: a gameplay script must be given and the path must
// name nothing, not even a dangling link; a path whose status cannot be read is
// refused with the system's reason.
void check_audio_capture_path(const OptionValues& options);

}  // namespace pel
