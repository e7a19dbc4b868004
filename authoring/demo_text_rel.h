#pragma once
// Demo disc files: the level-1 REL module and the two LOC_DATA text files.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "authoring/demo_disc.h"
#include "formats/armor_table.h"
#include "formats/enemy_level_table.h"
#include "formats/weapon_tables.h"

namespace pel::authoring {

inline constexpr std::size_t kDemoLevel01RelSize = 0x21D000;  // past every fixed-offset table
inline constexpr std::uint32_t kDemoVendorAmmoPrice = 10;
inline constexpr std::uint32_t kDemoHudAmmo = 40;
inline constexpr std::uint32_t kDemoHudWeaponIcon = 94;
// Asset ids of the six weapon-effect textures (glow, beam core, flash core,
// outer beam, spark, spare) that the hero's asset containers must hold.
inline constexpr std::array<std::uint32_t, 6> kDemoEffectTextureIds = {0x7E0031, 0x7E0012, 0x7E0083,
                                                                       0x7E0030, 0x7E0060, 0x7E0015};

// Text ids of weapon d's name (every tier's word 4) and description (word 16).
inline constexpr std::uint32_t kDemoWeaponNameTexts = 2000;
inline constexpr std::uint32_t kDemoWeaponDescriptionTexts = 2500;

WeaponTables demo_weapon_tables();
// The weapons' names and descriptions by those ids.
std::vector<std::pair<std::uint32_t, std::string>> demo_weapon_texts();
ArmorTable demo_armor_table();
EnemyLevelTable demo_enemy_levels();

std::vector<std::uint8_t> demo_level01_rel();   // "/LVL/LEVEL_01.REL"
std::vector<std::uint8_t> demo_localdat();      // "/HUD/LOCALDAT.BIN"
std::vector<std::uint8_t> demo_helpdat();       // "/HUD/HELPDAT.BIN"

// Puts the three files on the demo disc.
void add_demo_text_rel(DemoDisc& disc);

}  // namespace pel::authoring
