#pragma once
// The level's runtime objects: every placement as a LevelObject, the dropped
// pickups, the level's counters and the requests left for the level loop.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/pad_edges.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "objects/hero_trail.h"
#include "objects/level_object.h"
#include "world/exchange.h"
#include "world/object_collider.h"
#include "world/sound_ids.h"

namespace pel {

struct DrawList;
struct Enemy;
struct PlayerAssets;
struct World;

struct SpawnedPickup {
    std::uint8_t kind = 0;  // 0 bolts, 1 ammunition, 2 health
    std::int32_t model = -1;
    Float3 position{};
    Float3 previous_position{};
    Float3 velocity{};
    float age = 0.0f;
    float spin = 0.0f;
    float previous_spin = 0.0f;
    std::uint32_t value = 0;
    float scale = 1.0f;
    std::uint32_t sound = 0;  // played on collection; 0 none
    std::uint32_t colour = 0xffffffffu;
    std::uint8_t resting = 0;
};
static_assert(sizeof(SpawnedPickup) == 76);

inline constexpr std::uint8_t kPickupBolts = 0;
inline constexpr std::uint8_t kPickupAmmo = 1;
inline constexpr std::uint8_t kPickupHealth = 2;
inline constexpr std::size_t kMaxPickups = 512;

struct BoltDenomination {
    std::uint32_t value;
    std::uint32_t variant;  // bolt model
    std::uint32_t sound;
    std::uint32_t colour;
};

inline constexpr std::array<BoltDenomination, 5> kBoltDenominations = {{
    {500, 2, 0xc76fbbf0u, 0xff00ff00u},
    {100, 2, 0xc76fbbf0u, 0xffff8800u},
    {20, 2, 0xc76fbbf0u, 0xffffff00u},
    {5, 1, 0xf56562beu, 0xffffffffu},
    {1, 0, 0xf56562beu, 0xffffffffu},
}};

inline constexpr std::uint32_t kObjectRandomSeed = 0x2f6e2b1u;

// A blast a handler made, read by handlers in the next tick.
struct ObjectBlast {
    float x = 0, y = 0, z = 0;
    float radius = 0;
    std::uint32_t source_class = 0;
};
static_assert(sizeof(ObjectBlast) == 20);

// An effect a handler asks to be drawn this frame: 0 glow sprite at a, 1 ground
// glow at a, any other kind a beam from a to b.
struct ObjectMarker {
    std::uint8_t kind = 0;
    Float3 a{};
    Float3 b{};
    float size = 0;
    std::uint32_t colour = 0;
};
static_assert(sizeof(ObjectMarker) == 36);

struct CrankState {
    float progress = 0.0f;
    std::uint8_t cranking = 0;
};

// Hold flags of an enemy: slot 0 controllers, slot 1 waves, slot 2 held from the start.
using UidFlags = std::array<std::uint8_t, 3>;

struct ObjectWorld {
    std::vector<LevelObject> objects;
    std::vector<SpawnedPickup> pickups;
    std::uint32_t crates_broken = 0;
    std::uint32_t bolts_collected = 0;
    std::uint32_t explosions = 0;
    std::uint32_t titanium = 0;
    std::uint32_t armor = 0;
    std::uint32_t waves = 0;
    std::uint32_t teleports = 0;
    std::uint32_t deaths = 0;
    std::uint32_t death_by = 0;
    std::uint32_t drawn = 0;
    std::string prompt;
    std::int32_t travel_request = 0;
    std::string movie_request;
    std::map<std::uint32_t, CrankState> crank_states;
    std::string message;
    std::vector<ObjectBlast> blasts;
    std::vector<ObjectBlast> next_blasts;
    std::uint8_t effect_flag = 0;
    std::vector<ObjectMarker> effects;
    const LevelData* level = nullptr;
    const ObjectCatalog* catalog = nullptr;
    std::vector<ObjectCollider> colliders;
    std::map<std::size_t, ColModel> top_only;  // by object index
    std::vector<ObjectHit> hits;
    std::unordered_map<std::uint32_t, const LevelInstance*> instances_by_uid;
    std::unordered_map<std::uint32_t, UidFlags> uid_flags;
    Float3 hero_position{};
    std::uint32_t random_state = kObjectRandomSeed;
    std::uint8_t started = 0;
    std::uint8_t action_pressed = 0;
    std::uint32_t pad_buttons = 0;
    float stick_x = 0.0f;
    float stick_y = 0.0f;
    std::uint32_t bolt_drop_base = 3;
    std::uint32_t bolt_drop_spread = 2;
    std::array<std::int32_t, 3> bolt_models{-1, -1, -1};
    std::int32_t ammo_model = -1;
    float bolt_scale = 1.0f;
    std::uint8_t camera_turn = 0;
    float camera_turn_yaw = 0.0f;
    std::uint32_t follower = 0;  // uid of the sprout following the hero, 0 none
    // First object index of each uid, so uid lookups give the first match in list order.
    std::unordered_map<std::uint32_t, std::size_t> object_by_uid;
    // The squad's trail of the running level.
    HeroTrail hero_trail;

    // Population: one LevelObject per placement, classes bound to handler rows.
    void populate(const LevelData& level, const ObjectCatalog& catalog, const std::vector<std::uint32_t>& excluded);
    // The same with the given tables in place of the gathered ones.
    void populate(const LevelData& level, const ObjectCatalog& catalog, const std::vector<std::uint32_t>& excluded,
                  const std::vector<HandlerTable>& tables);

    // The object tick.
    void update(World& world, float dt);
    void feed_pad(const PadEdges& edges);
    void break_crate(LevelObject& object, World& world, bool in_explosion);
    void explode_crate(LevelObject& object, World& world);
    void settle_object(LevelObject& object, World& world, float dt);
    void drop_bolts(const Float3& position, std::uint32_t value);
    void update_pickups(World& world, float dt);
    LevelObject* spawn(std::uint32_t class_id, const Mat4& matrix, World& world);
    float next_random();

    // Queries; an id that names nothing gives none, false or an empty result.
    LevelObject* find_object(std::uint32_t uid);
    LevelObject* find_object_any(std::uint32_t uid);
    Enemy* find_enemy(World& world, std::uint32_t uid) const;
    bool is_gone(std::uint32_t uid, const World& world) const;
    const ObjectHit* hit_of(const LevelObject& object) const;
    void set_uid_flag(std::uint32_t uid, std::size_t slot, std::uint8_t value);
    const LevelArea* find_area(std::uint32_t id) const;
    bool point_in_area(std::uint32_t id, const Float3& point) const;
    bool point_in_listed_areas(std::uint32_t uid, const Float3& point) const;
    const LevelPath* find_path(std::uint32_t id) const;
    PropertyBlock properties_of(std::uint32_t uid) const;
    bool links_to(std::uint32_t a, std::uint32_t b) const;
    Float3 object_centre(const LevelObject& object) const;
    // Writes the object's centre and returns its radius: 0.5 without a model, else the
    // largest half extent of its bounds times the length of its matrix's x row.
    float bounding_radius(const LevelObject& object, Float3& centre) const;
    void deactivate(LevelObject& object);
    // The object of the uid back at its spawn matrix, lowered by the amount.
    void restore_spawn_pose(std::uint32_t uid, float amount);
    std::int32_t play_clip(LevelObject& object, std::string_view name, std::uint8_t loop);
    // Makes the clip of that name prefix current (from time 0 when it changes) and looping.
    void loop_clip(LevelObject& object, std::string_view name);
    const ObjectModel* model_of(const LevelObject& object) const;

    // Adds the visible objects within 140 units of the viewpoint, the pickups within
    // 90 and the handlers' effects to the list, at the fraction between the last two
    // ticks, and stores the number drawn. Nothing without a catalogue.
    void draw(const PlayerAssets& assets, float fraction, const Float3& viewpoint, DrawList& list);

private:
    // First index in the World's enemy list of each enemy uid, made again whenever
    // the list is not the one it was made from.
    struct EnemyIndex {
        std::unordered_map<std::uint32_t, std::size_t> by_uid;
        std::vector<std::uint32_t> uids;  // the list's uids when it was made
        const Enemy* data = nullptr;
    };
    mutable EnemyIndex enemy_index_;
    // What each reduced top-only model was cut for: it is cut again only when one changes.
    struct TopOnlyCut {
        const ColModel* source = nullptr;
        Mat4 matrix{};
        float height = 0.0f;
    };
    std::map<std::size_t, TopOnlyCut> top_only_cuts_;  // by object index
    // The index of the uid's first enemy, or -1; `check_uids` compares every uid
    // with the list's (once a tick) rather than only its place and length.
    std::ptrdiff_t enemy_slot(const World& world, std::uint32_t uid) const;
    void refresh_enemy_index(const World& world, bool check_uids) const;

    void first_tick(World& world);
    void update_object(LevelObject& object, World& world, float dt);
    void build_colliders(World& world);
    bool stands_on(const LevelObject& upper, const LevelObject& lower) const;
};

// Squared distance from p to the segment a-b (to a when the segment is shorter than 1e-5).
float segment_distance_sq(const Float3& p, const Float3& a, const Float3& b);

// The generic behaviours that any level may place.
HandlerTable common_class_handlers();
// Handler word of an EnemyWave: how many members it has released.
inline constexpr std::size_t kWaveReleased = 1;
// The gardening gadget's sprouts, soils, plants and pickup.
HandlerTable sprout_class_handlers();
// The own classes of levels 4 and 5.
HandlerTable level04_class_handlers();
HandlerTable level05_class_handlers();
// The Dozar Ured's lock, rail network, switches, gates and bombs (any level).
HandlerTable grindrail_class_handlers();
// The factory mechanisms, the shaft and its boss of level 3.
HandlerTable level03_class_handlers();

// Every handler table population matches classes against, in order: the common
// table, the gadget, squad and grind-rail tables, then the level's own table.
std::vector<HandlerTable> gather_handler_tables(std::uint32_t level_number);

// "/VID/L%02u/%02u%c.BIK" of the catalogue's level and the letter 'A' + index; empty (no
// movie) for an index past 'Z'.
std::string level_movie_path(const ObjectWorld& objects, std::uint32_t letter_index);
// The level movie of the object's movie letter (byte 1 of its subtype word).
std::string object_movie_path(const ObjectWorld& objects, const LevelObject& object);

// Puts the hero at the object, facing along its z axis.
void place_hero_at_object(World& world, const LevelObject& object);

}  // namespace pel
