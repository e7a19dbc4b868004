/*
 * Builds the list of enemy types that spawning draws on. load_encounter_enemies decodes the
 * models, clips and textures of a fixed set of enemies, and of the vendor, from two archives.
 * build_enemy_types then adjusts those types to the current level and appends further types for
 * level classes found in the object catalog. The load replaces the whole ActorAssets, so the
 * catalog has to be put in after it and before the build. Both stages share the EnemyType layout,
 * in which six clip indices follow the order of the enemy states.
 */
#include "world/enemy_types.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "formats/name_hash.h"
#include "levels/archive_cache.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "world/world.h"

namespace pel {
namespace {

// The name is hashed into the class id that placements are matched by, while master is the stem of
// the asset paths. Health and bolts are starting values that tune_type may replace.
struct EncounterRow {
    std::uint32_t kind;
    const char* name;
    const char* master;
    std::array<std::uint32_t, 6> state_clips;
    float radius, height, speed, reach;
    std::uint32_t health, bolts;
};

// The clip lists run idle, alert, chase, attack, hurt, dead: the crab idles on clip 6 and chases
// on clip 15. The long reach of the third row belongs to the kind that shoots instead of striking.
constexpr EncounterRow kEncounterRows[] = {
    {0, "Crab", "CrabMaster", {6, 11, 15, 0, 5, 3}, 0.42f, 0.65f, 2.8f, 1.3f, 2, 3},
    {1, "TrainingBot", "TrainingRobotMaster", {10, 13, 14, 0, 8, 1}, 0.5f, 1.35f, 2.4f, 1.6f, 4, 5},
    {2, "TMRobotTorsoB", "TMRobotTorsoMaster", {17, 14, 5, 1, 12, 10}, 0.45f, 1.1f, 2.2f, 8.0f, 3, 5},
    {3, "TMRobotHeadB", "TMRobotHeadMaster", {0, 10, 2, 3, 16, 4}, 0.3f, 0.65f, 3.5f, 1.2f, 2, 3},
};

// Columns into a level's row of the enemy table. The damage column counts from the ninth entry,
// and -1 means no column, which tune_type treats as 0.
struct EnemyClassRow {
    std::int32_t level;
    const char* name;
    std::int32_t health_column;
    std::int32_t damage_column;
};

// Level and name together form the key: TorsoShrapnel appears for level 1 and again for level 3.
constexpr EnemyClassRow kEnemyClassRows[] = {
    {1, "Crab", 0, 0},           {1, "TMRobotHeadB", 0, 0},     {1, "TMRobotTorsoB", 2, 0},
    {1, "TorsoShrapnel", -1, 1}, {1, "TrainingBot", 1, 2},      {1, "TrainingBotShrapnel", -1, 2},
    {2, "BuryBlossom", 2, 2},    {2, "BuryBlossomShot", -1, 2}, {2, "Pygmy", 0, 0},
    {2, "PygmyB", -1, 0},        {2, "Razorback", 1, 1},        {2, "RazorbackSpike", -1, 1},
    {2, "Region", -1, 1},        {3, "Drone01", 0, 0},          {3, "DualBlasterHUD", -1, 0},
    {3, "FactoryWorker", -1, 0}, {3, "Lvl3Bomb", -1, 0},        {3, "Mungo", -1, 1},
    {3, "MungoDrone", -1, 1},    {3, "MungoShockwave", -1, 1},  {3, "TMRobotHead", 0, 0},
    {3, "TMRobotTorsoA", 1, 0},  {3, "TorsoShrapnel", -1, 1},
};

// Returns false so that a caller can report and leave in one return statement.
bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// Rounded half away from zero and saturated into i32; NaN gives 0.
std::int32_t round_to_i32(double v) {
    if (!(v == v)) return 0;
    const double r = std::round(v);
    // The limits are tested before the cast, because converting a double outside the integer's
    // range is undefined behaviour.
    if (r >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit in an int literal.
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(r);
}

// The same exact test by which spawn_enemies rejects a placement.
bool at_origin(const LevelInstance& instance) {
    return instance.transform[12] == 0.0f && instance.transform[13] == 0.0f && instance.transform[14] == 0.0f;
}

// Figures worked out once per level by build_enemy_types and shared by its calls to tune_type.
struct Tuning {
    std::uint32_t level = 0;
    std::size_t table_row = 0;  // counted from 0
    std::size_t block = 0;
    double bolt_total = 0.0;
    double experience_base = 0.0;
    const ObjectCatalog* catalog = nullptr;
};

// Overwrites health and damage from the enemy table, then bolts and experience from the class
// record. A source that is absent leaves the earlier values in place. A class without a row for
// this level uses column 0 for both.
void tune_type(EnemyType& type, std::uint32_t placements, const Tuning& t) {
    std::int32_t h = 0, d = 0;
    for (const EnemyClassRow& row : kEnemyClassRows)
        if (row.level == static_cast<std::int32_t>(t.level) && hash_name(row.name) == type.class_id) {
            h = std::max(row.health_column, 0);
            d = std::max(row.damage_column, 0);
        }
    if (t.catalog->enemy_table_found != 0) {
        const auto& row = t.catalog->enemy_table.rows[t.table_row];
        type.health = std::max(round_to_i32(row[static_cast<std::size_t>(h)]), 1);
        // For TrainingBot on level 1, health comes from entry 1 and damage from entry 8 + 2 = 10.
        // Both are held to at least 1.
        type.damage = std::max(round_to_i32(row[8 + static_cast<std::size_t>(d)]), 1);
    }
    const ClassRecord* record = t.catalog->find_class(type.class_id);
    // Requiring placements above zero prevents a division by zero. The level's total is shared out
    // among them: 70 bolts at a factor of 0.5 over 10 placements is 3.5, rounded to 4.
    if (record != nullptr && record->has_level_blocks && placements > 0) {
        type.bolts = round_to_i32(t.bolt_total * record->level_block_1[t.block] / placements);
        const double xp = t.experience_base * record->level_block_2[t.block] / placements;
        type.experience = std::isfinite(xp) ? static_cast<float>(xp) : 0.0f;
    }
}

// The order of names is the order of preference, and the first one the model has wins. found tells
// a real match from the fallback, which may be the same index.
std::uint32_t clip_by_names(const ObjectModel& model, std::initializer_list<const char*> names, std::uint32_t fallback,
                            bool& found) {
    for (const char* name : names) {
        const std::int32_t c = model.find_clip(name);
        if (c >= 0) {
            found = true;
            return static_cast<std::uint32_t>(c);
        }
    }
    found = false;
    return fallback;
}

}  // namespace

std::uint32_t EnemyType::clip_for_state(std::uint32_t state) const {
    return state >= 1 && state <= 5 ? state_clips[state] : state_clips[0];
}

// The pointer refers into clips and is valid only while that bank stays unchanged.
const AnimClip* EnemyType::state_clip(std::uint32_t state) const {
    const std::uint32_t c = clip_for_state(state);
    return c < clips.size() ? &clips[c] : nullptr;
}

const char* enemy_state_name(std::int64_t state) {
    static constexpr const char* kNames[] = {"idle", "alert", "chase", "attack", "hurt", "dead"};
    return state >= 0 && state <= 5 ? kNames[state] : "idle";
}

// The first entry whose path ends with the suffix wins, so the order of entries decides between
// duplicates. No match gives an empty span.
ByteSpan find_wad_asset(const std::vector<GdeEntry>& entries, std::string_view suffix) {
    for (const GdeEntry& e : entries)
        if (e.path.size() >= suffix.size() && e.path.compare(e.path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return e.data;
    return {};
}

// Gives meshes their position in the shared texture list, decoding an id only when index does not
// hold it yet. On failure the list and the model may be partly changed, so callers pass working
// copies.
bool bind_actor_textures(SkinnedModel& model, std::map<std::uint32_t, std::size_t>& index,
                         const std::vector<GdeEntry>& entries, std::vector<NamedImage>& textures,
                         std::string& error, const ArchiveCache* archives, const std::string& in_model) {
    for (SkinMesh& mesh : model.meshes) {
        const std::uint32_t id = mesh.material.texture_id;
        if (id == 0) {  // untextured
            mesh.material.texture_index = -1;
            continue;
        }
        const auto known = index.find(id);
        if (known != index.end()) {
            mesh.material.texture_index = static_cast<std::int32_t>(known->second);
            continue;
        }
        const GdeEntry* entry = nullptr;
        for (const GdeEntry& e : entries)
            if (e.id == id) {
                entry = &e;
                break;
            }
        if (entry == nullptr) return fail(error, "Missing actor texture " + std::to_string(id) + in_model);
        NamedImage image;
        image.key = id;
        image.name = entry->path;
        std::string message;
        if (!decode_gim(entry->data, image.image, &message))
            return fail(error, message + asset_context(entry->path, archives ? archives->archive_holding(entry->data.data)
                                                                              : std::string()));
        // Taken before the push, so it is the position the new image will have.
        const std::size_t slot = textures.size();
        textures.push_back(std::move(image));
        index.emplace(id, slot);
        mesh.material.texture_index = static_cast<std::int32_t>(slot);
    }
    return true;
}

// All or nothing: the work goes into fresh and list, and the caller's assets and textures change
// only after the last step has succeeded. Without a cache from the caller, a local one serves this
// call.
bool load_encounter_enemies(const IsoImage& iso, const std::string& level_wad_path, ActorAssets& assets,
                            std::vector<NamedImage>& textures, std::string& error, ArchiveCache* archives) {
    ArchiveCache own;
    ArchiveCache& cache = archives ? *archives : own;
    ActorAssets fresh;

    std::string message;
    const ArchivePayload* level_wad = cache.get(iso, level_wad_path, &message);
    if (level_wad == nullptr) return fail(error, message);
    if (!level_wad->crc_matches()) return fail(error, "Encounter WAD checksum mismatch");
    std::vector<GdeEntry> entries = scan_gde_assets(level_wad->span());

    const ArchivePayload* sp_wad = cache.get(iso, "/SP.WAD", &message);
    // A refusal over the budget keeps its own message instead of being reported as a damaged
    // archive.
    if (sp_wad == nullptr && is_budget_refusal(message)) return fail(error, message);
    if (sp_wad == nullptr || !sp_wad->crc_matches()) return fail(error, "Vendor SP.WAD checksum/decompression failure");
    std::vector<GdeEntry> shared = scan_gde_assets(sp_wad->span());
    // Appended after the level's entries, so an asset in the level archive takes precedence over a
    // shared one with the same suffix or id.
    entries.insert(entries.end(), std::make_move_iterator(shared.begin()), std::make_move_iterator(shared.end()));

    // Starting from the existing textures keeps indices already handed out valid. For a repeated
    // key, emplace retains the first position.
    std::vector<NamedImage> list = textures;
    std::map<std::uint32_t, std::size_t> index;
    for (std::size_t i = 0; i < list.size(); ++i) index.emplace(list[i].key, i);

    for (const EncounterRow& row : kEncounterRows) {
        const std::string master = row.master;
        const ByteSpan model = find_wad_asset(entries, master + ".mb.ps2.gde");
        // An enemy whose model is not in the archives is simply left out, whereas a model or clip
        // bank that fails to decode aborts the load.
        if (model.data == nullptr) continue;  // no such asset
        EnemyType type;
        type.kind = row.kind;
        type.class_id = hash_name(row.name);
        type.name = row.name;
        type.state_clips = row.state_clips;
        type.radius = row.radius;
        type.height = row.height;
        type.speed = row.speed;
        type.reach = row.reach;
        type.health = static_cast<std::int32_t>(row.health);
        type.bolts = static_cast<std::int32_t>(row.bolts);
        // The type names the asset; the archive follows the message.
        if (!decode_skinned_gde(model, type.model, &message))
            return fail(error, type.name + ": " + message + cache.in_archive_holding(model.data));
        const ByteSpan bank = find_wad_asset(entries, master + ".mb.anim");
        if (!decode_anim_bank(bank, type.clips, &message))
            return fail(error, type.name + ": " + message + cache.in_archive_holding(bank.data));
        // The clip numbers in the table are fixed, so a bank too short for them is rejected here
        // rather than yielding null clips in play.
        for (std::uint32_t c : type.state_clips)
            if (c >= type.clips.size())
                return fail(error, "Unsupported enemy animation revision" + cache.in_archive_holding(bank.data));
        if (!bind_actor_textures(type.model, index, entries, list, error, &cache, cache.in_archive_holding(model.data)))
            return false;
        fresh.enemy_types.push_back(std::move(type));
    }

    const ByteSpan vendor_model = find_wad_asset(entries, "VendorMaster.mb.ps2.gde");
    if (!decode_skinned_gde(vendor_model, fresh.vendor_model, &message))
        return fail(error, "Vendor: " + message + cache.in_archive_holding(vendor_model.data));
    const ByteSpan vendor_bank = find_wad_asset(entries, "VendorMaster.mb.anim");
    if (!decode_anim_bank(vendor_bank, fresh.vendor_clips, &message))
        return fail(error, "Vendor: " + message + cache.in_archive_holding(vendor_bank.data));
    if (fresh.vendor_clips.size() != 3)
        return fail(error, "Vendor: animation bank holds " + std::to_string(fresh.vendor_clips.size()) +
                               " clips, 3 expected" + cache.in_archive_holding(vendor_bank.data));
    // Errors go into message rather than error, so that the vendor prefix can be put in front.
    if (!bind_actor_textures(fresh.vendor_model, index, entries, list, message, &cache,
                             cache.in_archive_holding(vendor_model.data)))
        return fail(error, "Vendor: " + message);

    assets = std::move(fresh);
    textures = std::move(list);
    error.clear();
    return true;
}

// Types already in the list are only retuned, so a second call for the same level adds no
// duplicates.
void build_enemy_types(const LevelData& level, ActorAssets& assets) {
    if (!assets.catalog) return;  // no class records, models or tables to build from
    const ObjectCatalog& catalog = *assets.catalog;
    const std::vector<LevelInstance>& instances = level.content.instances;
    const std::vector<LevelClass>& classes = level.content.classes;

    Tuning t;
    t.catalog = &catalog;
    const std::uint32_t bolt_controller = hash_name("BoltController");
    for (const LevelInstance& instance : instances) {
        const LevelClass* cls = class_of(instance, classes);
        if (cls != nullptr && cls->class_id == bolt_controller && instance.properties.size() >= 4) {
            // Assembled byte by byte as little-endian, which works on any host and needs no
            // alignment. If several instances qualify, the last one sets the total; a raw value of
            // 100 gives 70.
            const std::uint32_t raw = std::uint32_t(instance.properties[0]) | std::uint32_t(instance.properties[1]) << 8 |
                                      std::uint32_t(instance.properties[2]) << 16 |
                                      std::uint32_t(instance.properties[3]) << 24;
            t.bolt_total = 0.7 * static_cast<double>(raw);  // unsigned: no overflow
        }
    }
    t.level = catalog.level_number;
    // Levels 1 to 10 map to rows 0 to 9, with level 0 using the first row and later levels the
    // last. The block index below is not shifted: level 0 keeps block 0.
    t.table_row = std::clamp<std::uint32_t>(t.level, 1, 10) - 1;
    t.block = std::min<std::uint32_t>(t.level, 10);
    if (catalog.weapon_tables_found) t.experience_base = catalog.weapon_tables.level_experience[std::min<std::uint32_t>(t.level, 15)];

    for (EnemyType& type : assets.enemy_types)
        for (const LevelClass& cls : classes)
            if (cls.class_id == type.class_id) tune_type(type, cls.instance_count, t);

    for (const LevelClass& cls : classes) {
        const ClassRecord* record = catalog.find_class(cls.class_id);
        // Without level blocks a class is not treated as an enemy, and one without placements
        // needs no type.
        if (record == nullptr || !record->has_level_blocks || cls.instance_count == 0) continue;
        const bool known = std::any_of(assets.enemy_types.begin(), assets.enemy_types.end(),
                                       [&](const EnemyType& e) { return e.class_id == cls.class_id; });
        if (known) continue;
        std::int32_t found = -1;
        // Added in 64 bits so the sum cannot wrap, then cut to the number of instances.
        const std::size_t end = std::min<std::uint64_t>(std::uint64_t{cls.first_instance} + cls.instance_count,
                                                        instances.size());
        // Unplaced instances are passed over; the search ends at the first placed one whose model
        // is in the catalog.
        for (std::size_t i = cls.first_instance; i < end && found < 0; ++i)
            if (!at_origin(instances[i])) found = catalog.find_model(instances[i].model_id, instances[i].anim_id);
        if (found < 0 || static_cast<std::size_t>(found) >= catalog.models.size()) continue;
        const ObjectModel& model = catalog.models[static_cast<std::size_t>(found)];
        if (!model.animated || model.clips.empty()) continue;

        EnemyType type;
        type.kind = 4;
        type.class_id = cls.class_id;
        type.name = record->name;
        type.model = model.skinned;
        type.clips = model.clips;
        bool hit = false;
        // The idle clip is settled first because it stands in for the other states. A model with
        // no IDLE uses clip 0, which exists since empty banks were skipped above.
        const std::uint32_t idle = clip_by_names(model, {"IDLE"}, 0, hit);
        type.state_clips[0] = idle;
        type.state_clips[1] = clip_by_names(model, {"NOTICE", "ALERT", "SPOT", "ROAR"}, idle, hit);
        bool moves = false;
        type.state_clips[2] = clip_by_names(model, {"RUN", "WALK", "JOG", "FLY", "HOP", "CRAWL", "ROLL"}, idle, moves);
        type.state_clips[3] =
            clip_by_names(model, {"ATTACK", "ATK", "SWING", "BITE", "MELEE", "SHOOT", "FIRE", "GOO_SHOO"}, idle, hit);
        type.state_clips[4] = clip_by_names(model, {"GET_HIT", "GETHIT", "HIT", "DAMAGE", "FLINCH", "STUN"}, idle, hit);
        bool dies = false;
        type.state_clips[5] = clip_by_names(model, {"DEATH", "DIE", "DEAD"}, idle, dies);
        // Sized from the model's bounds: a half extent of 1.0 gives radius 0.6. Non-finite bounds
        // take the lower limit.
        const float half = model.half_extent();
        type.radius = std::isfinite(half) ? std::clamp(0.6f * half, 0.3f, 1.6f) : 0.3f;
        const float tall = model.bounds_max[1] - model.bounds_min[1];
        type.height = std::isfinite(tall) ? std::clamp(tall, 0.5f, 4.0f) : 0.5f;
        // A model with no movement clip stays rooted, and a longer reach makes up for it: radius
        // 0.6 reaches 2.4 instead of 1.6.
        if (!moves) {
            type.speed = 0.0f;
            type.reach = type.radius + 1.8f;
        } else {
            type.speed = model.find_clip("RUN") >= 0 ? 3.0f : 1.7f;
            type.reach = type.radius + 1.0f;
        }
        tune_type(type, cls.instance_count, t);
        // Set when the dead state has merely borrowed the idle clip.
        type.no_death_clip = dies ? 0 : 1;
        assets.enemy_types.push_back(std::move(type));
    }
}

}  // namespace pel
