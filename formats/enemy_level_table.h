#pragma once
// Enemy health and damage by level, found in a REL module by its first row.
#include <array>
#include <cstdint>

#include "formats/byte_span.h"

namespace pel {

inline constexpr std::size_t kEnemyLevelRows = 10;
inline constexpr std::size_t kEnemyLevelColumns = 16;

struct EnemyLevelTable {
    // Row n - 1 is level n; columns 0..7 health, 8..15 damage.
    std::array<std::array<float, kEnemyLevelColumns>, kEnemyLevelRows> rows{};
};

// The first row as stored on the disc; the table is found by it.
inline constexpr std::array<float, kEnemyLevelColumns> kEnemyLevelAnchor = {
    1, 3, 5, 0, 48, 192, 288, 0, 1, 1.75f, 2, 0, 32, 59.5f, 80, 0};

// False when the anchor row is absent; the output is then left as it was.
bool read_enemy_level_table(ByteSpan module, EnemyLevelTable& out);

}  // namespace pel
