/*
 * Searches a module at 4-byte steps for the exact bytes of the anchor row and reads the table from
 * the first match.
 */
#include "formats/enemy_level_table.h"

#include <cstring>

namespace pel {

bool read_enemy_level_table(ByteSpan m, EnemyLevelTable& out) {
    constexpr std::uint64_t kTableBytes = kEnemyLevelRows * kEnemyLevelColumns * 4;
    if (m.size < kTableBytes) return false;
    std::uint8_t anchor[64];
    // The anchor is spelled out in little-endian order, so memcmp works on any host: 1.0f becomes
    // 00 00 80 3F.
    for (std::size_t c = 0; c < kEnemyLevelColumns; ++c) {
        std::uint32_t bits;
        std::memcpy(&bits, &kEnemyLevelAnchor[c], 4);
        for (int b = 0; b < 4; ++b) anchor[4 * c + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    for (std::uint64_t s = 0; s + kTableBytes <= m.size; s += 4) {
        // Only the first row is compared.
        if (std::memcmp(m.data + s, anchor, sizeof anchor) != 0) continue;
        for (std::size_t r = 0; r < kEnemyLevelRows; ++r)
            for (std::size_t c = 0; c < kEnemyLevelColumns; ++c)
                out.rows[r][c] = m.f32_at(s + 4 * (kEnemyLevelColumns * r + c));
        return true;
    }
    return false;
}

}  // namespace pel
