// The hero's armour: worn set, protection, ownership, wearing and the set-7 cloak.
#include <cmath>

#include "formats/armor_table.h"
#include "math/vector.h"
#include "world/world.h"

namespace pel {

namespace {

// A set row lists its pieces as helmet, body, gloves, boots, while worn starts with the body;
// these constants map the one order to the other.
constexpr std::uint32_t kHelmetSlot = 1;
constexpr std::uint32_t kBodySlot = 0;
constexpr std::uint32_t kGloveSlot = 2;
constexpr std::uint32_t kBootSlot = 4;

// An id above 7 reads entry 7, so an outsized id in a set row cannot index past it.
float defence_of(const ArmorTable& table, std::uint32_t piece) { return table.defence[piece > 7 ? 7 : piece]; }

}  // namespace

std::uint32_t World::armor_set() const {
    if (!armor_table) return 0;
    const std::uint8_t* w = armor.worn;
    // Six equal ids make the set of that number: 5 in all six slots is set 5.
    if (w[0] != 0 && w[0] == w[1] && w[0] == w[2] && w[0] == w[3] && w[0] == w[4] && w[0] == w[5]) return w[0];
    // Sets 8 to 13 mix pieces. One glove and one boot are enough to compare, as the wearing
    // methods write both slots of a pair together.
    for (std::uint32_t s = 8; s <= 13; ++s) {
        const auto& p = armor_table->sets[s].pieces;
        if (p[0] == w[kHelmetSlot] && p[1] == w[kBodySlot] && p[2] == w[3] && p[3] == w[5]) return s;
    }
    return 0;
}

float World::armor_protection() const {
    if (!armor_table) return 0.0f;
    // Gloves and boots count once per pair, through slots 2 and 4. Without a full set, the bonus
    // comes from row 0.
    const float p = defence_of(*armor_table, armor.worn[0]) + defence_of(*armor_table, armor.worn[1]) +
                    defence_of(*armor_table, armor.worn[2]) + defence_of(*armor_table, armor.worn[4]) +
                    armor_table->sets[armor_set()].bonus;
    return clamp01(p);
}

float World::armor_set_protection(std::uint32_t set) const {
    if (!armor_table || set < 1 || set > 13) return 0.0f;
    const ArmorSetRow& row = armor_table->sets[set];
    float p = row.bonus;
    for (std::uint8_t piece : row.pieces) p += defence_of(*armor_table, piece);
    return clamp01(p);
}

bool World::owns_armor_piece(std::uint32_t piece, std::uint32_t slot) const {
    // Piece 0 means an empty slot, which needs no ownership.
    if (piece == 0) return true;
    // The range checks come before the index and the shift. An owned value of 0x05 stands for
    // slots 0 and 2.
    return piece < 8 && slot < 6 && (armor.owned[piece] & (1u << slot)) != 0;
}

bool World::owns_armor_set(std::uint32_t set) const {
    if (!armor_table || set < 1 || set > 13) return false;
    const auto& p = armor_table->sets[set].pieces;
    const std::uint32_t slots[4] = {kHelmetSlot, kBodySlot, kGloveSlot, kBootSlot};
    // Id 0 is refused here because owns_armor_piece would accept it as owned.
    for (int i = 0; i < 4; ++i)
        if (p[i] < 1 || p[i] > 7 || !owns_armor_piece(p[i], slots[i])) return false;
    return true;
}

bool World::wear_armor_piece(std::uint32_t piece, std::uint32_t slot) {
    if (piece > 7 || slot > 5) return false;
    if (piece > 0 && !owns_armor_piece(piece, slot)) return false;
    const auto id = static_cast<std::uint8_t>(piece);
    if (slot == 2 || slot == 3) {
        armor.worn[2] = armor.worn[3] = id;
    } else if (slot == 4 || slot == 5) {
        armor.worn[4] = armor.worn[5] = id;
    } else {
        armor.worn[slot] = id;
    }
    return true;
}

bool World::wear_armor_set(std::uint32_t set) {
    // Success also proves that the table is present and the set number is in range, so the row can
    // be read without further checks.
    if (!owns_armor_set(set)) return false;
    const auto& p = armor_table->sets[set].pieces;
    armor.worn[kHelmetSlot] = p[0];
    armor.worn[kBodySlot] = p[1];
    armor.worn[2] = armor.worn[3] = p[2];
    armor.worn[4] = armor.worn[5] = p[3];
    return true;
}

void World::pick_up_armor(std::uint32_t row) {
    if (!armor_table || row >= kArmorPickupCount) return;
    const ArmorPickupRow& pickup = armor_table->pickups[row];
    if (pickup.piece < 1 || pickup.piece > 7 || pickup.slot > 5) return;
    armor.owned[pickup.piece] = static_cast<std::uint8_t>(armor.owned[pickup.piece] | (1u << pickup.slot));
    // A second slot of 6 or more means that the pickup fills one slot only.
    if (pickup.second_slot < 6)
        armor.owned[pickup.piece] = static_cast<std::uint8_t>(armor.owned[pickup.piece] | (1u << pickup.second_slot));
    // The ownership bits must be set by now, since wear_armor_piece checks them. A slot already in
    // use keeps its piece.
    if (armor.worn[pickup.slot] == 0) wear_armor_piece(pickup.piece, pickup.slot);
}

void World::set_armor_table(const ArmorTable* table, bool all_pieces) {
    armor_table = table;
    if (!table) {
        armor = ArmorState{};
        return;
    }
    // 0x3F sets the bits of slots 0 to 5. Worn pieces stay as they are.
    if (all_pieces)
        for (std::uint32_t piece = 1; piece <= 7; ++piece) armor.owned[piece] = 0x3F;
}

bool World::is_cloaked() const {
    if (armor_set() != 7) return false;
    // Only horizontal speed counts, so falling or jumping on the spot does not cloak.
    return std::sqrt(velocity[0] * velocity[0] + velocity[2] * velocity[2]) > 1.0f;
}

Float3 World::perceived_hero_position() const {
    // The entry due to be overwritten next is the oldest one, so once the ring has filled this is
    // the position kHeroTrailLength updates ago.
    if (is_cloaked()) return hero_trail[hero_trail_count % kHeroTrailLength];
    return position;
}

}  // namespace pel
