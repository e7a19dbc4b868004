#pragma once
// The demo level's rides: three parallel grind rails, a slide path, and the ceiling that
// continues the magnetic wall.
#include <vector>

#include "authoring/bog_writer.h"
#include "authoring/demo_steps.h"

namespace pel::authoring {

inline constexpr const char* kDemoRailNames[3] = {"grind_rail_a", "grind_rail_b", "grind_rail_c"};
inline constexpr const char* kDemoSlideName = "slide_path";
inline constexpr float kDemoRailX[3] = {-1.0f, 2.0f, -4.0f};  // rail a first, then its neighbours
inline constexpr float kDemoRailHeight = 2.0f;
inline constexpr float kDemoRailStart = -18.0f;  // z of the first point
inline constexpr float kDemoRailEnd = -2.0f;     // z of the end that throws the hero off
inline constexpr float kDemoCeilingHeight = 7.0f;

// Adds the rails and the slide as level paths, with their names in the texts.
void add_demo_ride_paths(BogContents& bog);
// The bevel over the top of the magnetic wall and the ceiling beyond it.
std::vector<DemoQuad> demo_ceiling_quads();

}  // namespace pel::authoring
