#pragma once
// The lights that shade one model: the level's ambient colour and up to three
// directions, chosen for the model's position.
#include <array>
#include <cstdint>

#include "formats/bog_lights.h"
#include "formats/pose_math.h"

namespace pel {

struct LightSet {
    Float3 ambient{};                    // r, g, b; 1 is full
    std::array<Float3, 3> direction{};   // toward the light
    std::array<Float3, 3> color{};       // r, g, b of each light
    std::uint32_t count = 0;             // lights used, 0 to 3
};

// The first two directional lights and the point lights within five radii,
// strongest first; the three strongest are kept.
LightSet compute_light_set(const LevelLights& lights, const Float3& point);

// The upper-left 3 x 3 of the matrix, inverted and transposed, for carrying
// normals; all zero when its determinant is below 1e-12 in magnitude.
std::array<float, 9> normal_matrix(const Mat4& m);

// n times the normal matrix, normalised when longer than 1e-8.
Float3 transform_normal(const Float3& n, const std::array<float, 9>& normal_matrix);

// A colour channel value held to 0..255 and truncated; NaN gives 0.
inline std::uint8_t channel_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

// A PS2 colour byte (128 is full) as a factor.
inline float ps2_scale(std::uint8_t byte) { return static_cast<float>(byte >> 1) / 128.0f; }

}  // namespace pel
