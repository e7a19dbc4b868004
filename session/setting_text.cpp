/*
 * Turns the text of a settings value into numbers. One scan gathers the sign, whether a digit was
 * seen and a capped magnitude, and the extractors differ only in how they treat a missing digit or
 * a number out of range: extract_u32 refuses both, while the signed ones clamp the range. Whatever
 * follows the digits is ignored, so "12px" reads as 12.
 */
#include "session/setting_text.h"

#include <limits>

#include "formats/text_number.h"

namespace pel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Scanned {
    bool digits = false;
    bool negative = false;
    bool too_big = false;  // magnitude above 2^32 - 1
    std::uint64_t magnitude = 0;
};

Scanned scan(std::string_view t) {
    Scanned s;
    std::size_t i = 0;
    while (i < t.size() && is_blank(t[i])) ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) s.negative = t[i++] == '-';
    for (; i < t.size() && is_digit(t[i]); ++i) {
        s.digits = true;
        // Once too_big is set the magnitude stops growing, so a long run of digits cannot wrap the
        // 64-bit sum back into range.
        if (!s.too_big) {
            s.magnitude = s.magnitude * 10 + static_cast<std::uint64_t>(t[i] - '0');
            if (s.magnitude > 0xFFFFFFFFull) s.too_big = true;
        }
    }
    return s;
}

std::int32_t saturate(const Scanned& s) {
    if (s.negative) {
        if (s.too_big || s.magnitude > 2147483648ull) return std::numeric_limits<std::int32_t>::min();
        // Negated in 64 bits, since 2147483648 is allowed here and does not fit a signed 32-bit
        // integer.
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(s.magnitude));
    }
    if (s.too_big || s.magnitude > 2147483647ull) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(s.magnitude);
}

}  // namespace

bool has_control_character(std::string_view text) {
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as below
        // 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

bool split_setting_line(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

bool extract_u32(std::string_view text, std::uint32_t& value) {
    const Scanned s = scan(text);
    if (!s.digits || s.too_big) return false;
    const auto v = static_cast<std::uint32_t>(s.magnitude);
    // "-1" gives 4294967295. A refused text leaves the caller's value as it was.
    value = s.negative ? static_cast<std::uint32_t>(0u - v) : v;
    return true;
}

bool extract_i32(std::string_view text, std::int32_t& value) {
    const Scanned s = scan(text);
    if (!s.digits) return false;
    value = saturate(s);
    return true;
}

std::int32_t leading_i32(std::string_view text) {
    const Scanned s = scan(text);
    return s.digits ? saturate(s) : 0;
}

}  // namespace pel
