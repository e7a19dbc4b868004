#pragma once
// The own classes of levels 4 and 5: the start as Gorbu with its opening movie,
// the giant crane, the growth pads and the portals.
#include <cstddef>
#include <cstdint>

namespace pel {

struct LevelObject;
struct ObjectWorld;
struct World;

inline constexpr float kCraneShipYaw = 2.3902633f;
inline constexpr float kCraneArenaYaw = 3.738094f;
inline constexpr float kCraneSwingTicks = 130.83751f;
inline constexpr float kCraneSwingAngle = 1.3478308f;
inline constexpr std::int32_t kPortalNoTargetDestination = 6;

struct Level04StartMoby {
    static void update(ObjectWorld& objects, LevelObject& start, World& world, float dt);
};

struct GiantGorbuGrowthPad {
    static constexpr std::size_t kArmed = 0;
    static void update(ObjectWorld& objects, LevelObject& pad, World& world, float dt);
};

struct Level04Crane {
    // Crane states.
    static constexpr std::uint8_t kAtShip = 0, kAtArena = 1, kToShip = 2, kToArena = 3, kArrivedShip = 4,
                                  kArrivedArena = 5;
    // Handler words.
    static constexpr std::size_t kSwingTicks = 0;  // f32
    static constexpr std::size_t kYaw = 1;         // f32 radians
    static constexpr std::size_t kInShip = 2;
    static constexpr std::size_t kInArena = 3;
    static constexpr std::size_t kOnCount = 4;  // i32: ticks on (positive) or off (negative)

    static void init(ObjectWorld& objects, LevelObject& crane, World& world);
    static void update(ObjectWorld& objects, LevelObject& crane, World& world, float dt);
    static void set_yaw(LevelObject& crane, float yaw);
};

// The angle swung after v ticks: 15 ticks speeding up, a steady turn, 15 ticks slowing down.
float crane_swing_angle(float v);

struct Lvl05Portal {
    static constexpr std::size_t kTimer = 0;     // f32 seconds
    static constexpr std::size_t kStart = 1;     // f32 x 3
    static constexpr std::size_t kCarrying = 4;
    static constexpr std::size_t kRespawnerDone = 5;

    static void init(ObjectWorld& objects, LevelObject& portal, World& world);
    static void update(ObjectWorld& objects, LevelObject& portal, World& world, float dt);
};

}  // namespace pel
