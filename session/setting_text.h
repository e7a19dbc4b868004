#pragma once
// Small text scanners shared by the settings readers.
#include <cstdint>
#include <string_view>

namespace pel {

inline constexpr const char* kControlCharacterMessage =
    "a settings value cannot hold a line break or other control character";

// True when the text holds a byte below 0x20 or 0x7F; such a value would break
// or inject lines of a key=value file.
bool has_control_character(std::string_view text);

// Splits "key=value" at the first '='; false when the line has none.
bool split_setting_line(std::string_view line, std::string_view& key, std::string_view& value);

// Formatted extraction of an unsigned 32-bit number, as a text stream does it:
// leading blanks skipped, an optional sign ('-' wraps), digits up to the first
// non-digit. False when no digit follows or the magnitude does not fit 32 bits.
bool extract_u32(std::string_view text, std::uint32_t& value);

// Formatted extraction of a signed 32-bit number: as extract_u32, but a value
// past the range saturates to the nearest limit. False when no digit follows.
bool extract_i32(std::string_view text, std::int32_t& value);

// atol: leading blanks, optional sign, digits; 0 when the text does not begin
// with a number; saturates at the 32-bit limits.
std::int32_t leading_i32(std::string_view text);

}  // namespace pel
