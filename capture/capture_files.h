#pragma once
// Names of screenshot and recording files, and the mm:ss of a duration.
#include <filesystem>
#include <string>

namespace pel {

// The names of new capture files: folder / prefix_YYYY-MM-DD_HH-MM-SS.extension in
// the local time of the construction, then the same with _2, _3, ... before the dot.
class CaptureNames {
public:
    CaptureNames(std::filesystem::path folder, std::string prefix, std::string extension);
    // The first name after the last one given that is free now. A name can still be
    // taken before a file is made under it: a file is made exclusively, and when its
    // name was taken meanwhile, the next name is asked for. A missing folder counts
    // as free. Throws std::filesystem::filesystem_error ("exists") when a name cannot
    // be checked.
    std::filesystem::path next();

private:
    std::filesystem::path folder_;
    std::string stem_;  // prefix_stamp
    std::string extension_;
    unsigned long long counter_ = 1;  // of the last name given; 1: the name without a counter
    bool started_ = false;
};

// The first free name of a new CaptureNames.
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
