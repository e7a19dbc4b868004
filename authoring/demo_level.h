#pragma once
// The demo disc's level "/WAD/01.WAD": textured terrain with a floor, a ramp and a wall,
// a sky shell, props, the terrain COL, the BOG section and a surface table.
#include <cstdint>
#include <vector>

#include "authoring/demo_steps.h"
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

// Writers the demo levels share: a static model of quads (positions in 1/100 unit, the
// texture repeated every 1 / uv_scale units), the COL of quads (each face as wound) and the
// surface table of the three surfaces.
std::vector<std::uint8_t> demo_static_model(const std::vector<DemoQuad>& quads, float uv_scale, std::uint32_t texture_id);
std::vector<std::uint8_t> demo_col(const std::vector<DemoQuad>& quads);
std::vector<std::uint8_t> demo_surface_table();

// Adds the level and the shared archives "/SP.WAD" and "/GLOBAL.WAD".
void add_demo_level(DemoDisc& disc);

}  // namespace pel::authoring
