#include "session/settings_path.h"

#include <string>

#include "platform/environment.h"
#include "platform/process.h"

namespace pel {

std::filesystem::path settings_file_path(std::string_view file_name, std::string_view fallback_name) {
    // The variable must be set, not empty, and fit 32,767 characters.
    const auto base = platform::environment_variable("LOCALAPPDATA");
    if (!base || base->empty() || base->size() > 32767) return std::filesystem::path(fallback_name);
    return std::filesystem::path(*base) / "Ostrel" / "Pellamore" / file_name;
}

std::filesystem::path display_settings_path() { return settings_file_path("display.ini", "pel-display.ini"); }

std::filesystem::path play_style_settings_path() {
    return settings_file_path("play-style.ini", "pel-play-style.ini");
}

std::filesystem::path hero_import_settings_path() { return settings_file_path("vandrel.ini", "pel-vandrel.ini"); }

std::filesystem::path pause_options_path(const std::filesystem::path& display_path) {
    return display_path.parent_path() / "pel_pause_options.ini";
}

std::filesystem::path settings_temp_path(const std::filesystem::path& path) {
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(platform::process_id());
    return temp;
}

}  // namespace pel
