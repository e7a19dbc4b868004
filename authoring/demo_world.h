#pragma once
// What the demo level carries for the hero's movement (in its collision only): a shallow wading strip
// and a deep pool beside the floor, a high ledge, the hero start object, a
// fallback checkpoint and a launch-pad placement. Past the floor's edges the
// hero drops below the kill height.
#include <cstdint>
#include <vector>

#include "authoring/bog_writer.h"
#include "authoring/demo_steps.h"

namespace pel::authoring {

// Class ids of the hero start object and of the checkpoint used as a fallback placement.
inline constexpr std::uint32_t kDemoStartClassId = 0x36919224u;
inline constexpr std::uint32_t kDemoCheckpointClassId = 0x9f887978u;

// The start object stands on the floor facing this yaw.
inline constexpr float kDemoStartYaw = 0.5f;
inline constexpr float kDemoCheckpoint[3] = {-10.0f, 0.5f, 10.0f};
inline constexpr float kDemoCheckpointYaw = -1.0f;
inline constexpr float kDemoLaunchPad[3] = {10.0f, 0.0f, -10.0f};

// Shallow strip: x 20..24 at this height; deep pool: x 24..34 at the pool floor; both z -10..10.
inline constexpr float kDemoShallowFloor = -0.3f;
inline constexpr float kDemoPoolFloor = -3.0f;
// The water surface of the pool, level with the floor.
inline constexpr float kDemoWaterSurface = 0.0f;
// The high ledge: x -16..-12, z -16..-12, its top at this height.
inline constexpr float kDemoLedgeTop = 2.0f;

// Terrain quads added to the floor, ramp and wall.
std::vector<DemoQuad> demo_world_quads();
// Placements added to the level's BOG classes.
std::vector<BogClassDef> demo_world_classes();

}  // namespace pel::authoring
