#pragma once
// The demo disc's level "/WAD/03.WAD": the factory with its Dozar Ured and rail
// network, doors, hut door, conveyor, magnetic room, deadly fluid, showcase,
// sinking and bolt-crank platforms; the shaft and its boss join it.
#include <array>

namespace pel::authoring {

struct DemoDisc;

// Where the pieces stand, for tests that walk the hero to them (boxes are centre, half size).
inline constexpr std::array<float, 6> kDemo3LockPrompt = {-5, 1, 20, 1.5f, 1.5f, 1.5f};
inline constexpr std::array<float, 3> kDemo3RideStart = {-15, 3, 11};
inline constexpr std::array<float, 6> kDemo3RideEnd = {-15, 3, 38.5f, 1.5f, 1.5f, 1.5f};
inline constexpr std::array<std::array<float, 3>, 4> kDemo3SideRail{{{-12, 3, 10}, {-12, 3, 24}, {-14, 3, 36}, {-15, 3, 40}}};
inline constexpr std::array<float, 3> kDemo3OneWaySwitch = {-15, 3, 14};
inline constexpr std::array<float, 3> kDemo3ToggleSwitch = {-15, 3, 16};
inline constexpr std::array<float, 3> kDemo3RailGate = {-15, 3, 32};  // past the ride's first 60 safe ticks
inline constexpr std::array<float, 3> kDemo3RailBomb = {-15, 3, 35};
inline constexpr std::array<float, 6> kDemo3ArenaActivate = {0, 1, 5, 2, 1.5f, 2};
inline constexpr std::array<float, 6> kDemo3ArenaExit = {0, 1, 18, 2, 1.5f, 2};
inline constexpr std::array<float, 3> kDemo3FrontDoor = {0, 0, 8};
inline constexpr std::array<float, 3> kDemo3BackDoor = {0, 0, 14};
inline constexpr std::array<float, 3> kDemo3LockDoor = {-5, 0, 24};
inline constexpr std::array<float, 6> kDemo3LockDoorArea = {-5, 1, 22.5f, 1.5f, 1.5f, 1};
inline constexpr std::array<float, 6> kDemo3BeltArea = {6, 2, -10, 10, 3, 4};
inline constexpr std::array<float, 6> kDemo3BeltStop = {-2, 1, -13, 1, 1, 1};
inline constexpr float kDemo3BeltSpeed = 3.0f;
inline constexpr float kDemo3BeltPauseEvery = 4.0f;
inline constexpr float kDemo3BeltPause = 1.0f;
inline constexpr std::array<float, 3> kDemo3HutDoor = {12, 0, -12};
inline constexpr std::array<float, 6> kDemo3RoomArea = {20, 2, -20, 6, 3, 6};  // takes in the doorway
inline constexpr std::array<float, 6> kDemo3RoomDoorway = {14.5f, 1, -20, 0.7f, 2, 1.5f};
inline constexpr std::array<float, 3> kDemo3Fluid = {-20, 0.3f, -20};
inline constexpr std::array<float, 6> kDemo3FluidArea = {-20, 0, -20, 3, 1, 3};
inline constexpr std::array<float, 3> kDemo3Showcase = {0, 0, -20};
inline constexpr std::array<float, 6> kDemo3ShowcaseBreak = {0, 1, -18, 1, 1, 1};
inline constexpr std::array<float, 3> kDemo3SinkingPlatform = {-8, 1, -5};
inline constexpr std::array<float, 3> kDemo3CrankPlatform = {22, -3, 10};

void add_demo_level03(DemoDisc& disc);

}  // namespace pel::authoring
