#pragma once
// Number conversions with the behaviour and messages of the standard string
// conversions (stoi, stoul with a 32-bit unsigned long, stof, stod), independent
// of the locale: leading blanks are skipped, text after the number is ignored,
// no digits throws std::invalid_argument("invalid stoi argument") and a value out
// of range throws std::out_of_range("stoi argument out of range"), and likewise
// for stoul, stof and stod.
#include <cstdint>
#include <string_view>

namespace pel {

// The blanks that the standard conversions skip (isspace in the C locale).
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::int32_t text_stoi(std::string_view text, int base = 10);
std::uint32_t text_stoul(std::string_view text, int base = 10);  // a leading '-' wraps, as strtoul does
float text_stof(std::string_view text);
double text_stod(std::string_view text);

}  // namespace pel
