#pragma once
// The level's object assets: one model per distinct model/animation pair that a
// placement uses, the collision models placements name, the class records and
// tables of the level's REL module, and the level number. Loaded once per level.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/armor_table.h"
#include "formats/class_records.h"
#include "formats/col.h"
#include "formats/enemy_level_table.h"
#include "formats/gde_model.h"
#include "formats/gim.h"
#include "formats/iso_image.h"
#include "formats/skinned_gde.h"
#include "formats/weapon_tables.h"
#include "levels/level_data.h"

namespace pel {

class ArchiveCache;

struct ObjectModel {
    std::uint32_t model_id = 0;
    std::uint32_t anim_id = 0;  // 0: no animation bank
    std::string name;
    bool animated = false;
    SkinnedModel skinned;          // empty for a static model
    std::vector<AnimClip> clips;   // empty without a bank or when it does not decode
    GdeModel static_model;         // empty for a skinned model
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    ColModel box;                  // the bounds as a box

    // First clip whose name begins with the text (ASCII case-insensitive); an empty
    // text matches clip 0; -1 when the model has no clips or none matches.
    std::int32_t find_clip(std::string_view text) const;
    // Half the larger of the x and z extents of the bounds.
    float half_extent() const;
};

struct ObjectCollisionModel {
    std::uint32_t id = 0;
    ColModel model;
};

inline constexpr std::size_t kWornArmorPieces = 8;

struct ObjectCatalog {
    std::vector<ObjectModel> models;                 // in the order first met
    std::vector<ObjectCollisionModel> colliders;     // one per collision id that decodes
    std::vector<ClassRecord> class_records;
    std::uint32_t level_number = 0;
    std::uint32_t enemy_table_found = 0;
    EnemyLevelTable enemy_table;
    bool weapon_tables_found = false;
    WeaponTables weapon_tables;
    std::uint8_t armor_found = 0;
    ArmorTable armor_table;
    // By armour slot and piece id: a model index, -1 none. Filled only with the armour table.
    std::array<std::array<std::int32_t, kWornArmorPieces>, kArmorSlotCount> worn_armor_models{};
    bool worn_armor_loaded = false;
    std::vector<std::string> notes;
    std::vector<std::pair<std::uint32_t, std::int32_t>> class_models;  // {class id, model}, one per class

    ObjectCatalog();

    // Replaces the catalogue and the texture list (extended by the models' textures)
    // on success; on failure neither changes. Shared archives come through the
    // cache when one is given.
    bool load(const IsoImage& image, const LevelData& level, std::vector<NamedImage>& textures,
              std::string* error = nullptr, ArchiveCache* archives = nullptr);

    std::int32_t find_model(std::uint32_t model_id, std::uint32_t anim_id) const;
    const ClassRecord* find_class(std::uint32_t class_id) const;
    const ColModel* find_collider(std::uint32_t collision_id) const;
    // The model of the first recorded class with that id, or -1.
    std::int32_t find_power_model(std::uint32_t class_id) const;
};

// The part after the last '/' or '\', cut before the first ".mb." that is not at its start.
std::string asset_base_name(std::string_view path);

// A box of 8 corners and 12 bare triangles, without a grid.
ColModel make_box_collision(const float min[3], const float max[3]);

}  // namespace pel
