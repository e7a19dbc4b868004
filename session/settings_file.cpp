#include "session/settings_file.h"

#include <vector>

#include "session/settings_path.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace pel {

bool for_each_setting_line(const std::filesystem::path& path, const std::function<void(std::string_view)>& on_line) {
    std::string text;
    if (platform::read_regular_file(path.string(), kMaxSettingsFileBytes, text) != platform::ReadResult::read)
        return false;
    const std::vector<std::string_view> lines = platform::text_lines(text);
    for (std::string_view line : lines)
        if (line.size() > kMaxSettingsLineBytes) return false;
    for (std::string_view line : lines) on_line(line);
    return true;
}

std::string_view trim_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool create_parent_folder(const std::filesystem::path& path, std::error_code* error) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (error) *error = ec;
    return !ec;
}

SettingsPublish publish_settings_file(const std::filesystem::path& path, std::string_view contents) {
    SettingsPublish p;
    p.result = platform::replace_file(path.string(), settings_temp_path(path).string(), contents, &p.temp,
                                      &p.error_number);
    return p;
}

std::string publish_failure(const SettingsPublish& publish, const std::filesystem::path& path,
                            const char* write_failed, const char* replace_failed) {
    const auto text = [&](const char* step, const std::string& file) {
        return std::string(step) + ": " + file + ": " + platform::system_reason(publish.error_number);
    };
    switch (publish.result) {
        case platform::ReplaceResult::write_failed: return text(write_failed, publish.temp);
        case platform::ReplaceResult::replace_failed: return text(replace_failed, path.string());
        case platform::ReplaceResult::replaced: break;
    }
    return {};
}

}  // namespace pel
