#pragma once
// The level-3 main shaft: the platform the hero rides down past its waves and
// bomb drops to the crash and the console, the lifts it drives on the climb out
// and the bombs that hop toward the hero.
#include <cstdint>

#include "objects/object_world.h"
#include "world/sound_ids.h"

namespace pel {

// The level-3 rows of the shaft and the boss, in table order: PODBomb,
// Lvl3StaticPlatform, Lvl3Elevator, Lvl3Platform, Mungo.
HandlerTable level03_shaft_class_handlers();

// PODBomb: states 0 idle, 1 dropping, 2 bouncing, 3 fuse, 4 exploded.
inline constexpr std::size_t kBombT = 0;          // f32
inline constexpr std::size_t kBombTarget = 1;     // uid of the platform it lands on
inline constexpr std::size_t kBombDropEnd = 2;    // f32 x, z (words 2, 3)
inline constexpr std::size_t kBombBounceEnd = 4;  // f32 x, z (words 4, 5)
inline constexpr std::size_t kBombStartX = 6;     // f32; y in word 8, z in word 9
inline constexpr std::size_t kBombStartY = 8;
inline constexpr std::size_t kBombStartZ = 9;

struct PODBomb {
    static void init(ObjectWorld& objects, LevelObject& bomb, World& world);
    static void update(ObjectWorld& objects, LevelObject& bomb, World& world, float dt);
};

// Lvl3Elevator: states 0 and 1 idle, 2 at rest, 3 moving.
inline constexpr std::size_t kLiftProgress = 0;  // f32
inline constexpr std::size_t kLiftEnd = 1;       // f32, 0 at A, 1 at B
inline constexpr std::size_t kLiftGoingUp = 2;   // u32
inline constexpr std::size_t kLiftRode = 3;      // u32
inline constexpr std::size_t kLiftA = 4;         // f32 x, y, z (words 4..6): the lower point
inline constexpr std::size_t kLiftB = 8;         // f32 x, y, z (words 8..10): the upper point

struct Lvl3Elevator {
    static void init(ObjectWorld& objects, LevelObject& lift, World& world);
    static void update(ObjectWorld& objects, LevelObject& lift, World& world, float dt);
};

// Lvl3Platform: states 0 .. 10.
inline constexpr std::size_t kShaftTimer = 0;           // f32
inline constexpr std::size_t kShaftAux = 1;             // f32 tick count (state 5), crashed flag (state 6)
inline constexpr std::size_t kShaftFluidSpeed = 2;      // f32 units per tick
inline constexpr std::size_t kShaftFluidVelocity = 3;   // f32
inline constexpr std::size_t kShaftGroundY = 4;         // f32
inline constexpr std::size_t kShaftBridgeProgress = 5;  // f32
inline constexpr std::size_t kShaftBridgeBase = 6;      // f32
inline constexpr std::size_t kShaftStop = 8;            // i32
inline constexpr std::size_t kShaftWave = 9;            // i32
inline constexpr std::size_t kShaftBombset = 10;        // i32
inline constexpr std::size_t kShaftBomb = 11;           // i32

inline constexpr float kShaftStopHeights[4] = {-4.1f, -14.0f, -38.7f, -62.7f};
inline constexpr float kShaftBombHeights[2] = {-26.0f, -49.0f};

struct Lvl3Platform {
    static void init(ObjectWorld& objects, LevelObject& platform, World& world);
    static void update(ObjectWorld& objects, LevelObject& platform, World& world, float dt);
};

// Raises the platform by dy and carries a hero standing on it along.
void carry_hero(ObjectWorld& objects, LevelObject& platform, World& world, float dy);

// A wave the shaft waits for is beaten when it is gone, or when it is an enemy
// wave with no member left that could still be beaten.
bool shaft_wave_beaten(const ObjectWorld& objects, std::uint32_t uid, const World& world);

}  // namespace pel
