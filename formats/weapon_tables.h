#pragma once
// Weapon definitions with their upgrade tiers, the weapon damage table and the
// per-level experience table, found in a REL module by anchor and signatures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct WeaponTier {
    std::uint32_t model_class = 0;  // class id of the weapon's model
    std::uint32_t word4 = 0;
    std::uint32_t word16 = 0;
    std::uint32_t word20 = 0;
    std::uint32_t hud_icon = 0;
    std::uint32_t price = 0;
    std::uint32_t next_tier_experience = 0;
    std::uint32_t word52 = 0;
    std::uint32_t ammo_capacity = 0;
    float value60 = 0.0f;
};

struct WeaponDef {
    std::string name;               // at most 32 characters
    std::uint32_t kind = 0;         // 2 = sold by vendors
    std::uint32_t first_level = 0;  // first level with the weapon on sale (0 = none)
    std::vector<WeaponTier> tiers;  // 1..8
};

struct WeaponStatRow {
    std::uint32_t kind = 0;
    float value = 0.0f;
    std::uint32_t param1 = 0;
    std::uint32_t param2 = 0;
};

inline constexpr std::size_t kWeaponCount = 23;
inline constexpr std::size_t kWeaponDefSize = 88;
inline constexpr std::size_t kWeaponTierSize = 80;
inline constexpr std::size_t kMaxWeaponTiers = 8;
inline constexpr std::size_t kMaxWeaponStats = 256;
inline constexpr std::size_t kWeaponLevelCount = 16;

// The first three damage-table rows and level-table pairs, by which the tables are found.
inline constexpr std::array<WeaponStatRow, 3> kWeaponStatSignature = {{{0, 0.0f, 0, 1}, {0, 2.5f, 5, 2}, {0, 5.0f, 5, 2}}};
inline constexpr std::array<std::array<std::uint32_t, 2>, 3> kWeaponLevelSignature = {{{0, 0}, {6500, 25000}, {9000, 35500}}};

struct WeaponTables {
    std::vector<WeaponDef> defs;       // exactly 23; the index is the weapon id
    std::vector<WeaponStatRow> stats;  // at most 256
    std::array<std::uint32_t, kWeaponLevelCount> level_experience{};
    std::array<std::uint32_t, kWeaponLevelCount> level_values_b{};
};

// On failure the output is left as it was.
bool read_weapon_tables(ByteSpan module, WeaponTables& out, std::string* error = nullptr);

}  // namespace pel
