#pragma once
// Decoders report one fixed message through an optional error string.
#include <string>

namespace pel {

inline bool decode_fail(std::string* error, const char* message) {
    if (error) *error = message;
    return false;
}

inline bool decode_ok(std::string* error) {
    if (error) error->clear();
    return true;
}

}  // namespace pel
