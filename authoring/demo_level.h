#pragma once
// The demo disc's level "/WAD/01.WAD": textured terrain with a floor, a ramp and a wall,
// a sky shell, props, the terrain COL, the BOG section and a surface table.
#include <cstdint>

#include "authoring/level_wad_writer.h"

namespace pel::authoring {

struct DemoDisc;

inline constexpr std::uint32_t kDemoTerrainId = 0x7E570200;
inline constexpr std::uint32_t kDemoShellId = 0x7E570201;
inline constexpr std::uint32_t kDemoTerrainColId = 0x7E570300;
// Surface ids of the terrain COL; the wall is magnetic.
inline constexpr std::uint32_t kDemoFloorSurface = 1;
inline constexpr std::uint32_t kDemoRampSurface = 2;
inline constexpr std::uint32_t kDemoWallSurface = 3;

inline constexpr const char* kDemoLevelPath = "/WAD/01.WAD";

LevelSections demo_level_sections();

// Adds the level and the shared archives "/SP.WAD" and "/GLOBAL.WAD".
void add_demo_level(DemoDisc& disc);

}  // namespace pel::authoring
