#pragma once
// Decoders report one fixed message through an optional error string.
#include <string>
#include <utility>

namespace pel {

inline bool decode_fail(std::string* error, const char* message) {
    if (error) *error = message;
    return false;
}

// Loaders report a composed message the same way.
inline bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

inline bool decode_ok(std::string* error) {
    if (error) error->clear();
    return true;
}

}  // namespace pel
