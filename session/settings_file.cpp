/*
 * Reads a settings file whole before passing on its lines, and writes one by replacing it through
 * a temporary file. Making the parent folder is a separate step that a writer takes before
 * publishing. Failures of the system travel as error numbers and become text only in
 * settings_failure.
 */
#include "session/settings_file.h"

#include <system_error>
#include <vector>

#include "session/settings_path.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace pel {

bool for_each_setting_line(const std::filesystem::path& path, const std::function<void(std::string_view)>& on_line) {
    std::string text;
    if (platform::read_regular_file(path.string(), kMaxSettingsFileBytes, text) != platform::ReadResult::read)
        return false;
    // These views do not own their bytes; on_line must copy what it wants to keep after this
    // function returns.
    const std::vector<std::string_view> lines = platform::text_lines(text);
    // Every length is checked before the first call, so a reader never applies the first half of a
    // file that is then refused.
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
    // A bare file name has no parent; there is nothing to make, and that counts as success.
    const std::filesystem::path parent = path.parent_path();
    // The user's own: the folders made here are for the user alone.
    const int failure = parent.empty() ? 0 : platform::make_folders(parent.string(), 0700);
    // Set on success too, so an old error in the caller's variable is cleared.
    if (error) *error = std::error_code(failure, std::generic_category());
    return failure == 0;
}

SettingsPublish publish_settings_file(const std::filesystem::path& path, std::string_view contents) {
    SettingsPublish p;
    // The temporary name carries the process id, so two running processes saving the same file do
    // not share one.
    p.result = platform::replace_file(path.string(), settings_temp_path(path).string(), contents, nullptr,
                                      &p.error_number);
    return p;
}

std::string settings_failure(const char* step, const std::filesystem::path& path, int error_number) {
    return std::string(step) + ": " + path.string() + ": " + platform::system_reason(error_number);
}

std::string publish_failure(const SettingsPublish& publish, const std::filesystem::path& path,
                            const char* write_failed, const char* replace_failed) {
    switch (publish.result) {
        case platform::ReplaceResult::write_failed: return settings_failure(write_failed, path, publish.error_number);
        case platform::ReplaceResult::replace_failed:
            return settings_failure(replace_failed, path, publish.error_number);
        case platform::ReplaceResult::replaced: break;
    }
    return {};
}

}  // namespace pel
