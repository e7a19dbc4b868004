#pragma once
// Writes REL modules: class records, the weapon, armour and enemy-level
// tables, and values at fixed offsets. Unwritten bytes stay zero.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/byte_writer.h"
#include "formats/armor_table.h"
#include "formats/class_records.h"
#include "formats/enemy_level_table.h"
#include "formats/weapon_tables.h"

namespace pel::authoring {

struct RelClassSpec {
    std::string name;
    std::string declaration;  // empty: no declaration
    std::uint32_t instance_size = 0;
    std::uint32_t header_word7 = 0;
    std::array<std::uint32_t, 8> extra_words{};  // header words 8..15; 13 and 14 set by the level blocks
    std::optional<std::array<float, 11>> level_block_1;
    std::optional<std::array<float, 11>> level_block_2;
};

class RelWriter {
public:
    // Data starts at 256, where the first class name may lie.
    RelWriter();

    std::uint32_t cursor() const { return static_cast<std::uint32_t>(w_.size()); }
    // Zero bytes at the end of the module, aligned; returns their offset.
    std::uint32_t reserve(std::size_t n, std::size_t align = 4);
    // A NUL-terminated text; returns its offset.
    std::uint32_t add_text(std::string_view text);

    // A class header with its name, declaration, a data word before it and
    // the per-level blocks after it; returns the header offset.
    std::uint32_t add_class(const RelClassSpec& def);

    // The 23 definitions with names and tier rows; returns the table offset.
    std::uint32_t add_weapon_defs(const std::vector<WeaponDef>& defs);
    std::uint32_t add_weapon_stats(const std::vector<WeaponStatRow>& rows);
    std::uint32_t add_weapon_levels(const std::array<std::uint32_t, kWeaponLevelCount>& a,
                                    const std::array<std::uint32_t, kWeaponLevelCount>& b,
                                    std::size_t pairs = kWeaponLevelCount);
    void add_weapon_tables(const WeaponTables& tables);

    // Returns the offset of the first pickup row.
    std::uint32_t add_armor_block(const ArmorTable& table);
    std::uint32_t add_enemy_levels(const EnemyLevelTable& table);

    void put_u32(std::size_t at, std::uint32_t v) { w_.put_u32(at, v); }
    void put_f32(std::size_t at, float v) { w_.put_f32(at, v); }
    void pad_to(std::size_t size) { w_.pad_to(size); }

    const std::vector<std::uint8_t>& bytes() const { return w_.bytes; }
    std::vector<std::uint8_t> take() { return std::move(w_.bytes); }

private:
    ByteWriter w_;
};

}  // namespace pel::authoring
