#pragma once
// Level 3's boss arena and main shaft on the demo disc: Mungo with its doors,
// bridges and armour pieces on a floor at the arena height, and the shaft
// platform with the walkway onto it, its stop ledges and waves, two sets of pod
// bombs, the fluid, the console ledge, the pit's floor, the lifts, the climbing
// platforms and the top bridge.
#include <array>
#include <cstdint>
#include <vector>

namespace pel::authoring {

struct DemoExtraLevel;

// The arena lies west of the level's floor, up a ramp, the shaft east of it.
inline constexpr std::array<float, 3> kDemoMungoAt{-115.0f, 16.2f, 0.0f};
inline constexpr std::array<float, 6> kDemoMungoEntry{-104.0f, 17.2f, 0.0f, 3.0f, 2.0f, 6.0f};
inline constexpr std::array<float, 3> kDemoShaftAt{40.0f, 0.0f, -9.4f};
inline constexpr std::array<float, 6> kDemoShaftStart{40.0f, 1.0f, -9.4f, 4.0f, 2.0f, 4.0f};
inline constexpr std::array<float, 6> kDemoShaftConsole{52.0f, -89.0f, -9.4f, 2.0f, 2.0f, 2.0f};
inline constexpr float kDemoShaftLedgeY = -90.0f;   // the ledge the hero jumps off to
inline constexpr float kDemoShaftPitY = -112.0f;    // the pit's floor, below the crash at -109
inline constexpr float kDemoShaftTopY = 10.5f;      // the floor at the top of the climb
// The crawlers of each stop: x on the ledge east of the platform, z offsets from the shaft's
// line for the first and the second of the stop; a lamp above each stop lights them.
inline constexpr float kDemoShaftCrawlerX = 47.0f;
inline constexpr std::array<float, 2> kDemoShaftCrawlerZ{-2.5f, 2.5f};
inline constexpr std::uint32_t kDemoShaftLampColour = 0x00606060u;
inline constexpr float kDemoShaftLampRadius = 13.0f;
inline constexpr std::size_t kDemoMungoClips = 23;
inline constexpr std::uint8_t kDemoMungoHandBone = 31;

// The boss model: a skeleton whose hand (bone id 31) reaches 8 ahead, and its
// bank of 23 clips (clip 2, the sweep, swings the arm across the front).
std::vector<std::uint8_t> demo_mungo_model();
std::vector<std::uint8_t> demo_mungo_bank();

// Adds the arena and the shaft (classes, records, placements, areas, paths,
// terrain and models) to level 3.
void add_demo_shaft(DemoExtraLevel& level);

}  // namespace pel::authoring
