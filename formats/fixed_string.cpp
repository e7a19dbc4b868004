/*
 * Copies raw bytes without a printable check; testing offset < span.size first keeps the
 * subtraction from wrapping.
 */
#include "formats/fixed_string.h"

namespace pel {

std::string read_fixed_string(ByteSpan span, std::uint64_t offset, std::uint64_t n) {
    std::string out;
    for (std::uint64_t i = 0; i < n && offset < span.size && i < span.size - offset; ++i) {
        char c = static_cast<char>(span.data[offset + i]);
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

}  // namespace pel
