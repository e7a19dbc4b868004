#include "session/settings_path.h"

#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/process.h"

namespace pel {

namespace {

constexpr std::size_t kMaxBaseLength = 32767;

// An absolute path from a variable, not too long; nullopt otherwise.
std::optional<std::string> absolute_variable(const char* variable) {
    const auto value = platform::environment_variable(variable);
    if (!value || value->empty() || value->front() != '/' || value->size() > kMaxBaseLength) return std::nullopt;
    return value;
}

}  // namespace

std::filesystem::path settings_folder() {
    // LOCALAPPDATA is taken as it is, made when missing; it must be set, not empty, and fit 32,767 characters.
    std::optional<std::filesystem::path> base;
    if (const auto local = platform::environment_variable("LOCALAPPDATA");
        local && !local->empty() && local->size() <= kMaxBaseLength)
        base = std::filesystem::path(*local);
    // XDG_CONFIG_HOME as well, unless something other than a folder has its name.
    if (const auto config = absolute_variable("XDG_CONFIG_HOME");
        !base && config && (platform::is_folder(*config) || !platform::name_in_use(*config).taken))
        base = std::filesystem::path(*config);
    // Else ~/.config, made when missing, for any HOME that is a folder.
    if (const auto home = absolute_variable("HOME"); !base && home && platform::is_folder(*home))
        base = std::filesystem::path(*home) / ".config";
    if (!base) return {};
    return *base / "Ostrel" / "Pellamore";
}

std::filesystem::path settings_file_path(std::string_view file_name, std::string_view fallback_name) {
    const std::filesystem::path folder = settings_folder();
    if (folder.empty()) return std::filesystem::path(fallback_name);
    return folder / file_name;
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
