#pragma once
// The result of a decoder or loader step, with its message.
#include <string>
#include <utility>

namespace pel {

// Decoders and loaders report a fixed or composed message through an optional error string.
inline bool decode_fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

inline bool decode_ok(std::string* error) {
    if (error) error->clear();
    return true;
}

// " (in <path>)": what follows a message about the contents of a disc file.
inline std::string in_archive(const std::string& path) { return " (in " + path + ")"; }

}  // namespace pel
