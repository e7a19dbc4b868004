/*
 * Integers are scanned by hand into a sign and a 64-bit magnitude, which the stoi and stoul entry
 * points then check against their own 32-bit range. Floats go to std::from_chars once the blanks,
 * sign and hexadecimal prefix have been consumed. Each entry point passes down its standard name,
 * which the exceptions carry.
 */
#include "formats/text_number.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace pel {
namespace {

// 99 is above any base up to 36, so the digit loop stops at such a character.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

[[noreturn]] void invalid(const char* name) { throw std::invalid_argument(std::string("invalid ") + name + " argument"); }
[[noreturn]] void out_of_range(const char* name) { throw std::out_of_range(std::string(name) + " argument out of range"); }

// Once overflow is set, value no longer holds the number, so overflow has to be tested first.
struct Magnitude {
    bool negative = false;
    bool overflow = false;  // above 2^64 - 1
    std::uint64_t value = 0;
};

// Sign and digits in the manner of strtol/strtoul; throws when no digit is found.
Magnitude scan_integer(std::string_view t, int base, const char* name) {
    std::size_t i = 0;
    while (i < t.size() && is_blank(t[i])) ++i;
    Magnitude m;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) m.negative = t[i++] == '-';
    // Without a hexadecimal digit after it the prefix is not consumed: "0xg" gives 0 and the scan
    // stops at the x.
    if ((base == 16 || base == 0) && i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') &&
        i + 2 < t.size() && digit_value(t[i + 2]) < 16) {
        i += 2;
        base = 16;
    } else if (base == 0) {
        // The leading 0 stays in the text, so that "0" alone still has a digit to convert.
        base = (i < t.size() && t[i] == '0') ? 8 : 10;
    }
    const std::size_t first = i;
    for (; i < t.size() && digit_value(t[i]) < base; ++i) {
        const std::uint64_t d = static_cast<std::uint64_t>(digit_value(t[i]));
        // Tested before the multiplication, which could wrap: in base 10, 1844674407370955161 can
        // take a further 5 but not a 6.
        if (m.value > (~std::uint64_t{0} - d) / static_cast<std::uint64_t>(base)) m.overflow = true;
        else m.value = m.value * static_cast<std::uint64_t>(base) + d;
    }
    if (i == first) invalid(name);
    return m;
}

template <typename T>
T scan_float(std::string_view t, const char* name) {
    std::size_t i = 0;
    while (i < t.size() && is_blank(t[i])) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // from_chars accepts a minus itself, so "+-1" would convert without this test.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) invalid(name);
    // "0x" needs a hexadecimal digit after it (or after its point); else only the 0 converts.
    auto format = std::chars_format::general;
    if (i + 2 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        const std::size_t d = t[i + 2] == '.' ? i + 3 : i + 2;
        if (d < t.size() && digit_value(t[d]) < 16) {
            format = std::chars_format::hex;
            i += 2;
        }
    }
    T value{};
    const char* begin = t.data() + i;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(begin, end, value, format);
    if (ec == std::errc::invalid_argument || ptr == begin) invalid(name);
    if (ec == std::errc::result_out_of_range) out_of_range(name);
    return negative ? -value : value;
}

}  // namespace

std::int32_t text_stoi(std::string_view text, int base) {
    const Magnitude m = scan_integer(text, base, "stoi");
    if (m.overflow) out_of_range("stoi");
    // The negative side reaches one further: "-2147483648" passes and "2147483648" does not. That
    // magnitude does not fit an int32, hence the negation in 64 bits.
    if (m.negative ? m.value > 2147483648ull : m.value > 2147483647ull) out_of_range("stoi");
    return m.negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(m.value)) : static_cast<std::int32_t>(m.value);
}

std::uint32_t text_stoul(std::string_view text, int base) {
    const Magnitude m = scan_integer(text, base, "stoul");
    if (m.overflow || m.value > 0xFFFFFFFFull) out_of_range("stoul");
    const auto v = static_cast<std::uint32_t>(m.value);
    // The range test saw the magnitude alone, so "-1" gives 4294967295 and "-4294967295" gives 1.
    return m.negative ? static_cast<std::uint32_t>(0u - v) : v;
}

float text_stof(std::string_view text) { return scan_float<float>(text, "stof"); }
double text_stod(std::string_view text) { return scan_float<double>(text, "stod"); }

}  // namespace pel
