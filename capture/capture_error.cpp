/*
 * Joins a step's name, its code padded to eight hex digits (5 becomes 0x00000005) and optional
 * words into one message.
 */
#include "capture/capture_error.h"

#include <cstdio>

namespace pel {

std::string hresult_message(const std::string& step, std::uint32_t code, const std::string& words) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", code);
    std::string text = step + " failed (0x" + hex + ")";
    if (!words.empty()) text += ": " + words;
    return text;
}

}  // namespace pel
