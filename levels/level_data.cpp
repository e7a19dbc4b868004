/*
 * Finds the surface table in a raw payload by its tag and looks surfaces up by linear search.
 */
#include "levels/level_data.h"

namespace pel {

bool LevelData::scan_std_table(ByteSpan p) {
    constexpr std::uint32_t kTag = 0x20445453;  // "STD "
    if (p.size < 12) return false;
    for (std::uint64_t at = 0; at + 12 <= p.size; at += 4) {
        if (p.u32_at(at) != kTag || p.u32_at(at + 4) != 3) continue;
        const std::uint64_t count = p.u32_at(at + 8);
        // A count of 2 needs 32 bytes after the 12-byte head. A chance tag match that fails here
        // does not end the search.
        if (count < 1 || count > 4096 || !p.has_range(at + 12, count, 16)) continue;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t e = at + 12 + 16 * i;
            surfaces.push_back({p.u32_at(e), p.u32_at(e + 8), p.u16_at(e + 4)});
        }
        return true;
    }
    return false;
}

const StdEntry* LevelData::find_surface(std::uint32_t surface) const {
    for (const StdEntry& e : surfaces)
        if (e.surface == surface) return &e;
    return nullptr;
}

}  // namespace pel
