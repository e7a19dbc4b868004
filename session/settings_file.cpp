#include "session/settings_file.h"

#include <vector>

#include "session/settings_path.h"
#include "platform/file_read.h"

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

platform::ReplaceResult publish_settings_file(const std::filesystem::path& path, std::string_view contents,
                                              std::string* temp_used) {
    return platform::replace_file(path.string(), settings_temp_path(path).string(), contents, temp_used);
}

const char* publish_failure(platform::ReplaceResult result, const char* write_failed, const char* replace_failed) {
    switch (result) {
        case platform::ReplaceResult::write_failed: return write_failed;
        case platform::ReplaceResult::replace_failed: return replace_failed;
        case platform::ReplaceResult::replaced: break;
    }
    return nullptr;
}

}  // namespace pel
