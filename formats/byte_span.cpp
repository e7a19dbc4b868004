/*
 * Reads a short printable name; the whole field must fit the span even when a NUL ends it early,
 * and one bad byte discards everything.
 */
#include "formats/byte_span.h"

namespace pel {

std::string read_printable_name(ByteSpan span, std::uint64_t offset, std::uint64_t max) {
    if (max == 0 || !span.has_range(offset, max)) return {};
    std::string out;
    for (std::uint64_t i = 0; i < max; ++i) {
        std::uint8_t c = span.data[offset + i];
        if (c == 0) break;
        if (c < 0x20 || c > 0x7E) return {};
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace pel
