#pragma once
// Level lights of a BOG section. Colours are R, G, B and a fourth byte in the
// PS2 scale, where 128 is full.
#include <array>
#include <cstdint>
#include <vector>

namespace pel {

struct DirectionalLight {
    float x = 0, y = 0, z = 0;  // direction
    std::uint32_t colour = 0;
};

struct PointLight {
    float x = 0, y = 0, z = 0;  // position
    std::uint32_t colour = 0;
    float radius = 0;
};

struct LevelLights {
    std::uint8_t present = 0;  // 1 once the lights were read
    std::array<std::uint8_t, 4> ambient{};
    std::vector<DirectionalLight> directional;
    std::vector<PointLight> points;
};

}  // namespace pel
