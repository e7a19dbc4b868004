#pragma once
// Names of screenshot and recording files, and the mm:ss of a duration.
#include <filesystem>
#include <string>

namespace pel {

// folder / prefix_YYYY-MM-DD_HH-MM-SS.extension in local time, or with _2, _3, ...
// before the dot while the name is taken. A missing folder counts as free.
// Throws std::filesystem::filesystem_error ("exists") when a name cannot be checked.
std::filesystem::path make_capture_file_name(const std::filesystem::path& folder, const std::string& prefix,
                                             const std::string& extension);

// The user's home ($HOME) when the folder lies in it or is it and the home is not
// there: capture folders are made inside a home, never the home itself. Else empty.
std::filesystem::path missing_home_of(const std::filesystem::path& folder);

// The UTF-8 text of a path.
inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

// "%02d:%02d" of the whole seconds; minutes are not wrapped (6000 s: "100:00").
std::string format_minutes_seconds(double seconds);

}  // namespace pel
