#pragma once
// Armour pickups, piece defence, armour sets and worn-armour classes of a REL
// module, found by the pattern of the 28 pickup rows.
#include <array>
#include <cstdint>

#include "formats/byte_span.h"

namespace pel {

struct ArmorPickupRow {
    std::uint32_t type_word = 0;     // placement type word of the pickup
    std::uint8_t slot = 0;           // 0..5
    std::uint8_t second_slot = 6;    // 6 or more = none
    std::uint8_t piece = 0;          // 1..7
    std::uint8_t zero = 0;
    std::uint32_t value = 0;         // 144..207, carried
};

struct ArmorSetRow {
    std::array<std::uint8_t, 4> pieces{};  // slot 1, slot 0, glove pair, boot pair
    float bonus = 0.0f;
    std::uint32_t name_text = 0;
    std::uint32_t description_text = 0;
};

inline constexpr std::size_t kArmorPickupCount = 28;
inline constexpr std::size_t kArmorPieceCount = 8;
inline constexpr std::size_t kArmorSetCount = 14;
inline constexpr std::size_t kArmorSlotCount = 6;

struct ArmorTable {
    std::array<ArmorPickupRow, kArmorPickupCount> pickups{};
    std::array<float, kArmorPieceCount> defence{};
    std::array<ArmorSetRow, kArmorSetCount> sets{};
    std::array<std::uint32_t, kArmorSlotCount> slot_classes{};
    std::array<std::uint32_t, kArmorPieceCount> piece_types{};

    ArmorTable() = default;
};

// Offsets of the armour block's parts, from the first pickup row.
inline constexpr std::int64_t kArmorPieceTypesAt = -136;
inline constexpr std::int64_t kArmorSlotClassesAt = -104;
inline constexpr std::int64_t kArmorDefenceAt = -80;
inline constexpr std::int64_t kArmorSetTextsAt = 616;   // + 12 per set
inline constexpr std::int64_t kArmorSetPiecesAt = 784;  // + 20 per set

// False (and the default table) when the module holds no valid armour block.
bool read_armor_table(ByteSpan module, ArmorTable& out);

}  // namespace pel
