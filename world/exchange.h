#pragma once
// Records through which the level objects and the hero's weapons exchange
// targets, hits, hookshot points and bolt drops.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

// A point the hookshot may latch onto, refilled by the level objects each tick.
struct HookshotTarget {
    std::uint32_t uid = 0;
    Float3 position{};
    float range = 0.0f;
    float rope_length = 0.0f;
    std::uint8_t swing = 0;  // a swing point rather than a pull point
};

// A level object the hero's wrench, projectiles and shots can strike.
struct ObjectTarget {
    std::uint32_t uid = 0;
    Float3 centre{};
    float radius = 0.0f;
};
static_assert(sizeof(ObjectTarget) == 20);

// Kinds of ObjectHit written by the wrench and the blaster.
inline constexpr std::uint8_t kHitWrenchCombo = 0;
inline constexpr std::uint8_t kHitWrenchSlam = 1;
inline constexpr std::uint8_t kHitThrownWrench = 2;
inline constexpr std::uint8_t kHitBlaster = 3;

// A blow on a level object; the object system applies and empties the list.
struct ObjectHit {
    std::uint32_t uid = 0;
    std::uint8_t kind = 0;
    float amount = 0.0f;
    Float3 source{};
};
static_assert(sizeof(ObjectHit) == 24);

// Bolts left by a killed enemy, spawned as pickups by the object system.
struct BoltDrop {
    Float3 position{};
    std::uint32_t bolts = 0;
};
static_assert(sizeof(BoltDrop) == 16);

}  // namespace pel
