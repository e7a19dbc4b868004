#pragma once
// Two step blocks on the demo level's floor: a low one a walker climbs and a high one that
// stops him. Their tops are floor, their sides ramp surface.
#include <array>
#include <cstdint>
#include <vector>

namespace pel::authoring {

struct DemoQuad {
    std::array<float, 3> corner[4];  // strip order: a, b, c, d gives triangles abc and cbd
    std::uint32_t surface;
};

// Blocks from x0 to x0 + 4 and z from -14 to -10.
inline constexpr float kDemoLowStepX = -12.0f;
inline constexpr float kDemoLowStepHeight = 0.3f;
inline constexpr float kDemoHighStepX = 2.0f;
inline constexpr float kDemoHighStepHeight = 0.8f;
inline constexpr float kDemoStepZ = -14.0f;
inline constexpr float kDemoStepSize = 4.0f;

// Top and four sides of each block, outward facing.
std::vector<DemoQuad> demo_step_quads();

}  // namespace pel::authoring
