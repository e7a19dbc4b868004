#pragma once
// Reading a settings file line by line and publishing a new one.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace pel {

using platform::kMaxSettingsFileBytes;
inline constexpr std::size_t kMaxSettingsLineBytes = 64u << 10;

// Calls on_line for every line of the file (without its line feed, and the
// first without a UTF-8 byte-order mark). False, and
// no call at all, when the file cannot be opened, is not a regular file, holds
// more than kMaxSettingsFileBytes or has a line longer than kMaxSettingsLineBytes.
bool for_each_setting_line(const std::filesystem::path& path, const std::function<void(std::string_view)>& on_line);

// Removes one trailing carriage return.
std::string_view trim_carriage_return(std::string_view line);

// Creates the parent folder of path and its missing ancestors, each for the
// user alone (mode 0700); false on error.
bool create_parent_folder(const std::filesystem::path& path, std::error_code* error = nullptr);

struct SettingsPublish {
    platform::ReplaceResult result = platform::ReplaceResult::replaced;
    int error_number = 0;  // the system's error when it failed
};

// Replaces the file through a new temporary file named after settings_temp_path.
SettingsPublish publish_settings_file(const std::filesystem::path& path, std::string_view contents);

// "<step>: <file>: <the system's reason>", naming the settings file itself (the
// temporary one is gone after a failure).
std::string settings_failure(const char* step, const std::filesystem::path& path, int error_number);

// The message for a failed publish, as settings_failure words it; empty when the file was replaced.
std::string publish_failure(const SettingsPublish& publish, const std::filesystem::path& path,
                            const char* write_failed, const char* replace_failed);

}  // namespace pel
