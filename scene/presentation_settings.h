#pragma once
// Colour, texture filtering and fog of the scene.
#include <cstdint>

namespace pel {

struct PresentationSettings {
    float color_scale = 1.0f;
    float vertex_color_strength = 1.0f;
    float saturation = 1.0f;
    float contrast = 1.0f;
    float gamma = 1.0f;
    float mip_bias = 0.0f;
    std::uint32_t texture_filter = 0;  // 0 linear, 1 nearest, 2 anisotropic
    bool smooth_effects = true;
    bool fog = false;
    float fog_r = 0.25f;
    float fog_g = 0.3f;
    float fog_b = 0.4f;
    float fog_near = 50.0f;
    float fog_far = 200.0f;
    float fog_strength = 1.0f;
};

// Non-finite values take their defaults, then every field is held to its range.
PresentationSettings clamp_presentation(const PresentationSettings& s);

// The look of the sibling game: the defaults with a colour scale of 1.9921875.
PresentationSettings gnv_presentation_preset();

// Field by field; floats compare as numbers (0 == -0, NaN equals nothing).
bool presentation_equal(const PresentationSettings& a, const PresentationSettings& b);

}  // namespace pel
