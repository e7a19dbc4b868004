#pragma once
// The gardening gadget's creatures and plants: buried sprouts that follow the
// hero once sprayed, the soil that sends the follower to plant itself, the three
// plants it grows into, the berries of the bush and the gadget's pickup.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/pose_math.h"
#include "world/sound_ids.h"

namespace pel {

struct LevelObject;
struct ObjectWorld;
struct World;

inline constexpr std::uint32_t kGadgetSlot = 15;
inline constexpr float kPlantHealth = 15.0f;

// Sprout states.
inline constexpr std::uint8_t kSproutBuried = 0;
inline constexpr std::uint8_t kSproutInGround = 1;
inline constexpr std::uint8_t kSproutEmerging = 2;
inline constexpr std::uint8_t kSproutIdle = 3;
inline constexpr std::uint8_t kSproutIdleVariant = 4;
inline constexpr std::uint8_t kSproutWalking = 5;
inline constexpr std::uint8_t kSproutRunning = 6;
inline constexpr std::uint8_t kSproutToSoil = 7;
inline constexpr std::uint8_t kSproutPlanting = 8;
inline constexpr std::uint8_t kSproutPlanted = 10;
inline constexpr std::uint8_t kSproutDismissed = 11;
inline constexpr std::uint8_t kSproutOnPath = 12;
inline constexpr std::uint8_t kSproutSprayed = 13;
inline constexpr std::uint8_t kSproutNoState = 255;

struct Sprout {
    // Handler words.
    static constexpr std::size_t kTimer = 0;       // f32 ticks
    static constexpr std::size_t kHeading = 1;     // f32 radians
    static constexpr std::size_t kTargetSoil = 2;  // uid
    static constexpr std::size_t kPlant = 3;       // uid
    static constexpr std::size_t kTicks = 4;       // ticks since it last reached the hero
    static constexpr std::size_t kPathIndex = 5;

    static void init(ObjectWorld& objects, LevelObject& sprout, World& world);
    static void update(ObjectWorld& objects, LevelObject& sprout, World& world, float dt);
    static std::uint8_t choose_state(ObjectWorld& objects, LevelObject& sprout);
    static void set_state(ObjectWorld& objects, LevelObject& sprout, std::uint8_t state);
    static void set_target_area(ObjectWorld& objects, LevelObject& sprout, LevelObject& soil);
    static void reset(ObjectWorld& objects, LevelObject& sprout);
};

struct Electrosoil {
    static constexpr std::size_t kOccupied = Sprout::kTargetSoil;  // 1 while a sprout walks to it
    static void update(ObjectWorld& objects, LevelObject& soil, World& world, float dt);
};

// Words shared by the three plants.
inline constexpr std::size_t kPlantHealthWord = 0;  // f32 ticks of spraying left

struct LadderSprout {
    static constexpr std::size_t kGrowTicks = 1;  // f32
    static void init(ObjectWorld& objects, LevelObject& plant, World& world);
    static void update(ObjectWorld& objects, LevelObject& plant, World& world, float dt);
};

struct CannonSprout {
    static constexpr std::size_t kTossDelay = 1;  // f32 seconds, -1 idle
    static void init(ObjectWorld& objects, LevelObject& plant, World& world);
    static void update(ObjectWorld& objects, LevelObject& plant, World& world, float dt);
};

struct ExplodeSprout {
    static constexpr std::size_t kHeading = 2;  // f32 radians, the default throw direction
    static void init(ObjectWorld& objects, LevelObject& plant, World& world);
    static void update(ObjectWorld& objects, LevelObject& plant, World& world, float dt);
};

struct ExplodeBerry {
    static constexpr std::size_t kVelocity = 0;  // f32 x 3, units per second
    static constexpr std::size_t kStartY = 3;    // f32
    static constexpr std::size_t kTicks = 4;
    static void update(ObjectWorld& objects, LevelObject& berry, World& world, float dt);
};

struct GrowcasterPickup {
    static void update(ObjectWorld& objects, LevelObject& pickup, World& world, float dt);
};

// True without a model or clip, for a clip past the model's clips, or once the clip has run out.
bool sprout_clip_done(const ObjectWorld& objects, const LevelObject& object);
// Entry n of the sprout clip table, or clip n itself when the model has no clip of that name.
void sprout_set_clip(const ObjectWorld& objects, LevelObject& object, std::uint32_t n, bool looping);
// The clip of that name (none when the model has none); time 0.
void sprout_play_clip(const ObjectWorld& objects, LevelObject& object, std::string_view name, bool looping);
// The object's matrix turned to the yaw about the vertical axis, at the point.
void set_yaw_at_point(LevelObject& object, const Float3& point, float yaw);
// One step toward the target over the ground; true (and no move) once within stop.
bool sprout_move_toward(LevelObject& object, const World& world, const Float3& target, float speed, float dt,
                        float stop);
// One spraying step on the plant; true when it withers.
bool plant_withers(ObjectWorld& objects, LevelObject& plant, const World& world, float ticks);

}  // namespace pel
