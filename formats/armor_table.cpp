/*
 * Finds the armour block in a module by scanning for its 28 pickup rows, then reads the other
 * tables at fixed offsets from the first row. rows_match is the search pattern, and valid checks
 * the tables around it, so that a chance match is rejected. The caller's table is reset first and
 * filled only after both have passed.
 */
#include "formats/armor_table.h"

#include <cmath>

#include "formats/name_hash.h"

namespace pel {

namespace {

constexpr std::uint32_t kSlot[4] = {0, 1, 2, 4};
constexpr std::uint32_t kSecondSlot[4] = {6, 6, 3, 5};

// The rows run through four slots for each of seven pieces: row 5 must hold slot 1, second slot 6
// and piece 2. The caller ensures that 1584 bytes follow p, more than the 560 read here.
bool rows_match(ByteSpan m, std::uint64_t p) {
    for (std::uint64_t r = 0; r < kArmorPickupCount; ++r) {
        const std::uint64_t at = p + 20 * r;
        const std::uint32_t value = m.u32_at(at + 16);
        if (m.u32_at(at) == 0 || m.u32_at(at + 4) != kSlot[r % 4] || m.u32_at(at + 8) != kSecondSlot[r % 4] ||
            m.u32_at(at + 12) != r / 4 + 1 || value < 144 || value > 207)
            return false;
    }
    return true;
}

bool unit_fraction(float v) { return std::isfinite(v) && v >= 0.0f && v < 1.0f; }

bool valid(const ArmorTable& t) {
    if (t.defence[0] != 0.0f) return false;
    for (std::size_t n = 1; n < kArmorPieceCount; ++n)
        if (!std::isfinite(t.defence[n]) || !(t.defence[n] > t.defence[n - 1]) || !(t.defence[n] < 1.0f)) return false;
    static const std::uint32_t torso = hash_name("ArmorTorso", 10);
    static const std::uint32_t helmet = hash_name("ArmorHelmet", 11);
    if (t.slot_classes[0] != torso || t.slot_classes[1] != helmet) return false;
    if (t.piece_types[0] != 0) return false;
    for (std::size_t n = 1; n < kArmorPieceCount; ++n)
        if (t.piece_types[n] == 0) return false;
    // Sets 1 to 7 must each consist of four pieces of their own number; the pieces of set 0 and of
    // sets 8 to 13 are not restricted.
    for (std::size_t s = 1; s <= 7; ++s)
        for (std::uint8_t piece : t.sets[s].pieces)
            if (piece != s) return false;
    for (const ArmorSetRow& set : t.sets)
        if (!unit_fraction(set.bonus)) return false;
    return true;
}

}  // namespace

bool read_armor_table(ByteSpan m, ArmorTable& out) {
    out = ArmorTable();
    if (m.size < 1728) return false;
    // The tables before the rows reach back 136 bytes, so a start at 144 keeps them inside the
    // module. The first match decides: if valid rejects it, the search does not go on.
    std::uint64_t p = 144;
    while (p + 1584 <= m.size && !rows_match(m, p)) p += 4;
    if (p + 1584 > m.size) return false;

    ArmorTable t;
    for (std::size_t r = 0; r < kArmorPickupCount; ++r) {
        const std::uint64_t at = p + 20 * r;
        ArmorPickupRow& row = t.pickups[r];
        row.type_word = m.u32_at(at);
        row.slot = m.u8_at(at + 4);
        row.second_slot = m.u8_at(at + 8);
        row.piece = m.u8_at(at + 12);
        row.value = m.u32_at(at + 16);
    }
    for (std::size_t n = 0; n < kArmorPieceCount; ++n) {
        // The offset is negative; added to the unsigned p it wraps round to p - 80.
        t.defence[n] = m.f32_at(p + kArmorDefenceAt + 4 * n);
        t.piece_types[n] = m.u32_at(p + kArmorPieceTypesAt + 4 * n);
    }
    for (std::size_t s = 0; s < kArmorSlotCount; ++s) t.slot_classes[s] = m.u32_at(p + kArmorSlotClassesAt + 4 * s);
    for (std::size_t s = 0; s < kArmorSetCount; ++s) {
        ArmorSetRow& set = t.sets[s];
        set.name_text = m.u32_at(p + kArmorSetTextsAt + 12 * s);
        set.description_text = m.u32_at(p + kArmorSetTextsAt + 12 * s + 4);
        const std::uint64_t at = p + kArmorSetPiecesAt + 20 * s;
        for (std::size_t k = 0; k < 4; ++k) set.pieces[k] = m.u8_at(at + 4 * k);
        set.bonus = m.f32_at(at + 16);
    }
    if (!valid(t)) return false;
    out = t;
    return true;
}

}  // namespace pel
