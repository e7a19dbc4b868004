/*
 * Writes a PAKK archive, reserving the entry table first and filling it in as each entry's
 * position becomes known.
 */
#include "authoring/pakk_writer.h"

#include "authoring/byte_writer.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_pakk(const std::vector<std::vector<std::uint8_t>>& entries) {
    ByteWriter w;
    w.raw("PAKK", 4);
    w.zeros(8);
    w.u32(static_cast<std::uint32_t>(entries.size()));
    const std::size_t table = w.size();
    w.zeros(8 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        w.align(16);
        // Offset from the archive start, then the unpadded size; a single entry lands at 32, after
        // 16 + 8 bytes.
        w.put_u32(table + 8 * i, static_cast<std::uint32_t>(w.size()));
        w.put_u32(table + 8 * i + 4, static_cast<std::uint32_t>(entries[i].size()));
        w.raw(entries[i]);
    }
    return std::move(w.bytes);
}

}  // namespace pel::authoring
