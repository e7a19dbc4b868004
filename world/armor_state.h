#pragma once
// Armour worn and owned by the hero.
#include <cstdint>

namespace pel {

// Slots: 0 body, 1 helmet, 2 and 3 gloves, 4 and 5 boots. Piece ids 0 (none) to 7.
struct ArmorState {
    std::uint8_t worn[6] = {0, 0, 0, 0, 0, 0};
    std::uint8_t owned[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // per piece id: bit n = owned for slot n
};
static_assert(sizeof(ArmorState) == 14);

}  // namespace pel
