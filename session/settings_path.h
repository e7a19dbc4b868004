#pragma once
// Where the settings files live: Ostrel/Pellamore under LOCALAPPDATA, else
// under XDG_CONFIG_HOME, else under ~/.config, each made when a file is saved;
// a bare file name in the working directory only without a usable HOME.
#include <filesystem>
#include <string_view>

namespace pel {

// The folder of the settings files; empty for the working directory. The
// writers make its missing folders when they save.
std::filesystem::path settings_folder();

std::filesystem::path settings_file_path(std::string_view file_name, std::string_view fallback_name);

std::filesystem::path display_settings_path();      // display.ini or pel-display.ini
std::filesystem::path play_style_settings_path();   // play-style.ini or pel-play-style.ini
std::filesystem::path hero_import_settings_path();  // vandrel.ini or pel-vandrel.ini

// The pause options file beside the display settings file.
std::filesystem::path pause_options_path(const std::filesystem::path& display_path);

// The temporary file a settings writer replaces its file from: path + ".tmp-" + process id.
std::filesystem::path settings_temp_path(const std::filesystem::path& path);

}  // namespace pel
