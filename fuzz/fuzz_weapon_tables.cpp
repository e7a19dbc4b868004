/*
 * Runs the weapon, armor and enemy level readers in turn over the same arbitrary bytes, whatever
 * the earlier ones made of them, and checks none of the results.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/armor_table.h"
#include "formats/enemy_level_table.h"
#include "formats/weapon_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pel::ByteSpan module{data, size};
    pel::WeaponTables weapons;
    std::string error;
    pel::read_weapon_tables(module, weapons, &error);
    pel::ArmorTable armor;
    pel::read_armor_table(module, armor);
    pel::EnemyLevelTable enemies;
    pel::read_enemy_level_table(module, enemies);
    return 0;
}
