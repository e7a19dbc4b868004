#pragma once
// Everything the hero is drawn and animated with, read from the disc: his
// model and clips, the four attachments, their textures, the weapon-effect
// table and the hero skin in use; and the current level's actor assets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/armor_table.h"
#include "formats/byte_span.h"
#include "formats/gim.h"
#include "formats/iso_image.h"
#include "formats/skinned_gde.h"
#include "formats/weapon_tables.h"
#include "levels/archive_cache.h"
#include "world/enemy_type.h"
#include "world/weapon_effects.h"

namespace pel {

// The bone of the hero's skeleton that holds the wrench.
inline constexpr std::size_t kHeroHandBone = 56;

// Defined by the layers above the world; held by pointer here.
struct MechanismModel;
struct ObjectCatalog;
struct Ps2Weapons;
struct Ps2Packs;
struct Ps2Vandrel;

inline constexpr const char* kHeroSkinPakPath = "/ART/HEROSKIN.PAK";
inline constexpr const char* kHeroBootExecutablePath = "/ZORQ_512.01";
inline constexpr std::size_t kHeroSkinPakEntries = 56;
inline constexpr std::size_t kHeroStandardModelEntry = 29;
inline constexpr std::uint32_t kHeroSkinTableAddress = 0x1EDCC10;
inline constexpr std::int32_t kHeroSkinCount = 7;
inline constexpr std::size_t kHeroBoneCount = 112;
inline constexpr std::size_t kHeroClipCount = 100;

// The current level's actor assets; filled by the level load.
struct ActorAssets {
    std::vector<EnemyType> enemy_types;  // training types first, then level classes
    SkinnedModel vendor_model;
    AnimBank vendor_clips;  // exactly three
    std::vector<std::shared_ptr<MechanismModel>> mechanism_models;
    WeaponTables weapon_tables;
    bool has_weapon_tables = false;
    ArmorTable armor_table;
    bool has_armor_table = false;
    std::uint32_t level_number = 0;
    std::shared_ptr<ObjectCatalog> catalog;  // null until the catalogue is loaded
};

struct PlayerAssets {
    SkinnedModel hero_model;       // standard model: 112 bones
    SkinnedModel blaster_model;
    SkinnedModel wrench_model;
    SkinnedModel pack_model;       // the Gorbu pack
    SkinnedModel rotorpack_model;
    AnimBank hero_clips;           // 100 clips
    AnimBank pack_clips;           // 5
    AnimBank rotorpack_clips;      // 7
    AnimBank blaster_clips;        // 4
    AnimBank wrench_clips;         // 5
    std::vector<NamedImage> textures;  // keyed by texture id; meshes index it
    ActorAssets actors;
    WeaponEffectTable weapon_effects;
    // Imports from the series' other discs, owned by the host; empty here.
    std::shared_ptr<Ps2Weapons> borrowed_weapons;
    std::shared_ptr<Ps2Packs> borrowed_packs;
    std::shared_ptr<Ps2Vandrel> borrowed_hero;
    std::int32_t skin = 0;         // 0 to 6; 0 is the standard skin
};

// One row of the skin table in the boot executable (24 bytes).
struct HeroSkinEntry {
    std::uint32_t model_entry = 0;    // of the skin archive, counted from 1
    std::uint32_t texture_entry = 0;  // counted from 1; 0: no texture of its own
};

// Row n of the skin table, located through the first program header; words
// past the end of the file read as 0. False when the file is not an ELF
// file or its segment starts above the table.
bool read_hero_skin_entry(ByteSpan boot_executable, std::uint32_t n, HeroSkinEntry& out);

// Fills a fresh record from "/GLOBAL.WAD", "/SP.WAD" (from the disc's archive
// cache when one is given) and the skin archive; the caller's record is
// replaced only on success.
bool load_player_assets(const IsoImage& iso, PlayerAssets& out, std::string* error = nullptr,
                        ArchiveCache* archives = nullptr);

// Replaces the hero model by skin n (0..6) and records it; nothing changes on failure.
bool load_hero_skin(const IsoImage& iso, std::int32_t skin, PlayerAssets& assets, std::string* error = nullptr);

}  // namespace pel
