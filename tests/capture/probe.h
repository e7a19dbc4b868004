#pragma once
// ffprobe as the oracle for the files the recorder writes.
#include <string>
#include <vector>

#include "tests/command_output.h"

namespace pel::test {

// ffprobe's "key=value" lines for `entries` (e.g. "stream=codec_name,width") of the streams `select`
// ("v", "a" or empty for all), one value per line.
inline std::vector<std::string> probe(const std::string& path, const std::string& entries,
                                      const std::string& select = {}, const std::string& extra = {}) {
    std::string command = "ffprobe -v error " + extra + " ";
    if (!select.empty()) command += "-select_streams " + select + " ";
    command += "-show_entries " + entries + " -of default=noprint_wrappers=1 '" + path + "' 2>/dev/null";
    std::vector<std::string> lines;
    std::string text = run_command(command);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace pel::test
