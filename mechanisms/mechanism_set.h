#pragma once
// The running level's mechanisms that are not ordinary level objects: bolt
// cranks and the lifts they drive, two-point elevators, the planet-select
// terminal, the path walker, ziplines and the first level's cutscene trigger.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/col.h"
#include "formats/gde_model.h"
#include "formats/gim.h"
#include "formats/iso_image.h"
#include "formats/skinned_gde.h"
#include "input/pad_edges.h"
#include "levels/archive_cache.h"
#include "levels/level_data.h"
#include "scene/pose.h"
#include "world/collision_mesh.h"
#include "world/object_collider.h"
#include "world/player_assets.h"

namespace pel {

struct World;
struct DrawList;

using MechanismKind = std::int32_t;
inline constexpr MechanismKind kMechBoltCrank = 0;
inline constexpr MechanismKind kMechCrankLift = 1;
inline constexpr MechanismKind kMechElevator = 2;
inline constexpr MechanismKind kMechPlanetTerminal = 3;
inline constexpr MechanismKind kMechWalker = 4;

// Class ids of the placements the set reads.
inline constexpr std::uint32_t kClassBoltCrank = 0x8eff9fa6;
inline constexpr std::uint32_t kClassCrankLift = 0x2caf43b8;
inline constexpr std::uint32_t kClassElevator = 0xfd049856;  // Lvl3Elevator
inline constexpr std::uint32_t kClassPlanetTerminal = 0xba827ca5;
inline constexpr std::uint32_t kClassWalker = 0xa9856df3;
inline constexpr std::uint32_t kClassZipline = 0x47b6f174;
inline constexpr std::uint32_t kClassCutsceneTrigger = 0xf2d1bbbb;
inline constexpr std::uint32_t kClassCarriedProp = 0xfb84ad53;
inline constexpr std::uint32_t kClassActionObject = 0x875af5d9;

inline constexpr const char* kCutsceneMoviePath = "/VID/L01/01B.BIK";

// The drawable model of one model asset id.
struct MechanismModel {
    std::uint32_t model_id = 0;
    SkinnedModel skinned;  // empty for a rigid model
    AnimBank clips;
    GdeModel rigid;        // empty for a skinned model
    ColModel collision;    // empty unless the placement names a collision asset
};

struct Mechanism {
    MechanismKind kind = kMechBoltCrank;
    std::uint32_t uid = 0;
    std::uint32_t model_id = 0;
    std::uint32_t driver_uid = 0;  // lift: the crank that drives it
    std::uint32_t type_word = 0;
    Mat4 spawn{};
    Mat4 current{};
    Mat4 previous{};
    Float3 point_a{};
    Float3 point_b{};
    float progress = 0.0f;
    float timer = 0.0f;
    float duration = 1.0f;
    float height = 0.0f;
    float heading = 0.0f;
    float previous_heading = 0.0f;
    std::int32_t anim_state = 0;
    std::uint32_t stop_index = 0;  // walker: stop; elevator: ride latch
    std::uint32_t areas_entered = 0;
    std::uint8_t done = 0;
    std::uint8_t moving = 0;
    std::uint8_t reverse = 0;
    std::uint8_t hero_on = 0;
    std::vector<Float3> stops;
    std::vector<std::uint32_t> area_ids;
    std::vector<std::uint32_t> gate_uids;
    Pose blend_from;
    float blend_time = 0.0f;
    float blend_duration = 0.0f;
    Pose pose;
    Pose previous_pose;
    std::int32_t last_anim_state = -1;
    std::uint32_t path_index = 0;
    Float3 jump_start{};
    Float3 jump_end{};
    float jump_duration = 0.0f;
    float jump_velocity = 0.0f;
    float jump_gravity = 0.0f;
    float jump_time = -1.0f;
    float landing_cooldown = 0.0f;
};

struct Zipline {
    std::uint32_t uid = 0;
    Float3 start{};
    Float3 end{};
    float length = 0.0f;
};
static_assert(sizeof(Zipline) == 32);

struct MechanismSet {
    std::vector<Mechanism> mechanisms;
    std::vector<Zipline> ziplines;
    std::int32_t nearest_mechanism = -1;
    std::int32_t nearest_zipline = -1;
    std::int32_t crank_in_use = -1;
    std::int32_t zipline_ridden = -1;
    std::uint8_t planet_select_requested = 0;
    std::string pending_movie;
    std::vector<ObjectCollider> object_colliders;  // handed over by the level loop each tick
    const LevelData* level = nullptr;
    const ActorAssets* assets = nullptr;
    float ride_time = 0.0f;
    float ride_distance = 0.0f;
    float ride_speed = 0.0f;
    float zipline_cooldown = 0.0f;
    Float3 grab_position{};
    float crank_input = 0.0f;
    std::int32_t respawn_count = 0;
    std::uint32_t trigger_area_a = 0;
    std::uint32_t trigger_area_b = 0;
    std::uint8_t trigger_area_a_reached = 0;
    std::uint8_t movie_triggered = 0;
    std::uint32_t carried_model_id = 0;
    std::unordered_set<std::uint32_t> used_gates;

    // Builds the mechanism models of the level and the textures they need from
    // the level archive, "/SP.WAD" and "/GLOBAL.WAD" (through the cache when
    // one is given). On failure assets and textures keep their contents.
    static bool load_assets(const IsoImage& iso, const LevelData& level, ActorAssets& assets,
                            std::vector<NamedImage>& textures, std::string* error = nullptr,
                            ArchiveCache* archives = nullptr);
    // Rebuilds the set from the level's placements; always succeeds.
    bool setup(const LevelData& level, const ActorAssets& assets, std::string* error = nullptr);

    void handle_input(const PadEdges& pad, World& world);
    void update(World& world, float dt);
    void collect_colliders(World& world);
    void draw(float fraction, DrawList& list) const;
    std::string prompt_text(bool pad_wording) const;
    void after_movie();

    // The first model with the id; null when none.
    const MechanismModel* find_model(std::uint32_t model_id) const;

    // Walker steps (walker.cpp).
    void step_walker(Mechanism& walker, World& world, float dt);
    void update_platforms(Mechanism& walker, World& world, float dt);

private:
    void ride_step(World& world, float dt);
    void turn_crank(Mechanism& crank, World& world, float dt);
    void step_elevator(Mechanism& elevator, World& world, float dt);
    bool walker_gate_open(std::uint32_t gate_uid) const;

    // Storage of the elevator standing test, kept between ticks.
    CollisionMesh standing_mesh_;
    ColModel empty_col_;
    std::vector<ObjectCollider> collider_scratch_;
};

// A rigid model under the matrix, unlit, one command per mesh.
void append_unlit_model(const GdeModel& model, const Mat4& matrix, DrawList& list);

// Property word at a byte offset of a placement; 0 when it does not fit.
std::uint32_t property_word(const std::vector<std::uint8_t>& properties, std::size_t offset);
float property_float(const std::vector<std::uint8_t>& properties, std::size_t offset);

// Lookups in a level by id; null when none.
const LevelPath* find_level_path(const LevelData& level, std::uint32_t id);
const LevelArea* find_level_area(const LevelData& level, std::uint32_t id);
const LevelInstance* find_level_instance(const LevelData& level, std::uint32_t uid);
std::uint32_t instance_class_id(const LevelData& level, const LevelInstance& instance);

}  // namespace pel
