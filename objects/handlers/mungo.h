#pragma once
// The boss of level 3: an arena fight of approach, wind-up and sweep, reset on
// the hero's death with each new attempt slower and weaker.
#include <cstdint>

#include "objects/object_world.h"

namespace pel {

// Handler words of a Mungo object (w7 stays the shared trigger counter).
inline constexpr std::size_t kMungoHealth = 0;      // f32
inline constexpr std::size_t kMungoStateTime = 1;   // f32 seconds
inline constexpr std::size_t kMungoMaxHealth = 2;   // f32
inline constexpr std::size_t kMungoWalkStart = 3;   // f32 x, z (words 3, 4)
inline constexpr std::size_t kMungoDodge = 5;       // f32 x, z (words 5, 6)
inline constexpr std::size_t kMungoRepos = 8;       // f32 seconds
inline constexpr std::size_t kMungoPhase = 9;       // i32 0..4
inline constexpr std::size_t kMungoEntries = 10;    // i32
inline constexpr std::size_t kMungoFlags = 11;      // bit 0 swept the hero, bit 1 side of the next side-step
inline constexpr std::size_t kMungoReturn = 12;     // byte 0 return state, byte 1 speed level 0..3

inline constexpr float kMungoArenaY = 16.2f;
inline constexpr float kMungoFullHealth = 375.0f;
inline constexpr float kMungoSpeeds[4] = {0.7f, 0.8f, 0.9f, 1.0f};

struct Mungo {
    static void init(ObjectWorld& objects, LevelObject& boss, World& world);
    static void update(ObjectWorld& objects, LevelObject& boss, World& world, float dt);
    static void set_phase(LevelObject& boss, std::uint8_t state);
    static void reset_parts(ObjectWorld& objects, const LevelObject& boss, float amount, bool keep_start);
};

// The point of the sweeping hand: bone id 31 of the posed boss model in world
// space, the boss position when the model has no skeleton.
Float3 mungo_hand_position(const ObjectWorld& objects, const LevelObject& boss);
// Duration of the object's current clip; 0 without a model or clip.
float clip_duration(const ObjectWorld& objects, const LevelObject& object);
// Rotation rows of the yaw scaled by the spawn x row's length; the position stays.
void set_yaw_keep_scale(LevelObject& object, float yaw);
// The sweep's damage from the level's enemy table, 2 without one.
std::uint32_t mungo_sweep_damage(const ObjectCatalog* catalog);

}  // namespace pel
