/*
 * Reads the entry table of a container, taking the count at byte 12 and the 8-byte rows from byte
 * 16, and accepts a row only if its range ends inside the container.
 */
#include "formats/pakk.h"

#include <cstring>

#include "formats/decode_error.h"

namespace pel {

bool read_pakk(ByteSpan container, std::vector<PakkEntry>& out, std::string* error) {
    if (container.size < 16 || std::memcmp(container.data, "PAKK", 4) != 0)
        return decode_fail(error, "not a PAKK container");
    const std::uint64_t count = container.u32_at(12);
    // Bounding count by the container's size first keeps the reserve below in proportion.
    if (!container.has_range(16, count, 8)) return decode_fail(error, "PAKK entry table out of bounds");
    out.clear();
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        PakkEntry e;
        e.offset = container.u32_at(16 + 8 * i);
        e.size = container.u32_at(20 + 8 * i);
        // The 64-bit sum cannot wrap, as 0xFFFFFFFF + 1 would in 32 bits.
        if (std::uint64_t{e.offset} + e.size > container.size) {
            if (error) *error = "PAKK entry " + std::to_string(i) + " out of bounds";
            return false;
        }
        out.push_back(e);
    }
    return decode_ok(error);
}

}  // namespace pel
