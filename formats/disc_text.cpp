/*
 * Copies text while turning control characters and invalid UTF-8 into visible escapes. disc_text
 * handles ASCII bytes itself and asks utf8_sequence about the others, copying a valid sequence
 * whole.
 */
#include "formats/disc_text.h"

#include <cstdint>

namespace pel {
namespace {

// Byte 0x1B becomes the four characters \x1b.
void escape(std::string& out, std::uint8_t b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// Length of the valid UTF-8 sequence of two or more bytes at i, 0 when none.
std::size_t utf8_sequence(std::string_view t, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(t[k]); };
    const std::uint8_t b0 = at(i);
    std::size_t n = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    // Lead bytes that match no branch, such as 0x80..0xC1 and 0xF5 up, keep n at 0 and are
    // invalid.
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 == 0xE0) n = 3, lo = 0xA0;                   // no overlong forms
    else if (b0 == 0xED) n = 3, hi = 0x9F;                   // no surrogates
    else if (b0 >= 0xE1 && b0 <= 0xEF) n = 3;
    else if (b0 == 0xF0) n = 4, lo = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) n = 4;
    else if (b0 == 0xF4) n = 4, hi = 0x8F;                   // nothing past U+10FFFF
    // The length test comes before the reads of later bytes, so a sequence cut off by the end of
    // the text is rejected.
    if (n == 0 || t.size() - i < n) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string disc_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) escape(out, b);
            else out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence(text, i);
        const bool c1_control = n == 2 && b == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
        if (n == 0 || c1_control) {
            // A C1 control is valid UTF-8, so both its bytes are escaped together. An invalid byte
            // is escaped alone and decoding resumes at the next: E2 82 41 gives \xe2\x82A.
            const std::size_t bytes = c1_control ? 2 : 1;
            for (std::size_t k = 0; k < bytes; ++k) escape(out, static_cast<std::uint8_t>(text[i + k]));
            i += bytes;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace pel
