/*
 * Holds presentation settings to usable ranges, supplies a preset and compares two sets, all as
 * independent functions on plain values.
 */
#include "scene/presentation_settings.h"

#include <algorithm>
#include <cmath>

namespace pel {
namespace {

float clamp_or(float v, float fallback, float lo, float hi) {
    // Must come before the clamp, which would pass NaN through. Infinity also takes the fallback,
    // not the nearer limit.
    if (!std::isfinite(v)) v = fallback;
    return std::clamp(v, lo, hi);
}

}  // namespace

PresentationSettings clamp_presentation(const PresentationSettings& s) {
    PresentationSettings c = s;
    // The fallbacks here repeat the defaults of the struct, so the two must be changed together.
    c.color_scale = clamp_or(s.color_scale, 1.0f, 0.0f, 4.0f);
    c.vertex_color_strength = clamp_or(s.vertex_color_strength, 1.0f, 0.0f, 1.0f);
    c.saturation = clamp_or(s.saturation, 1.0f, 0.0f, 2.0f);
    c.contrast = clamp_or(s.contrast, 1.0f, 0.0f, 2.0f);
    c.gamma = clamp_or(s.gamma, 1.0f, 0.25f, 4.0f);
    c.mip_bias = clamp_or(s.mip_bias, 0.0f, -2.0f, 2.0f);
    if (c.texture_filter > 2) c.texture_filter = 0;
    c.fog_r = clamp_or(s.fog_r, 0.25f, 0.0f, 1.0f);
    c.fog_g = clamp_or(s.fog_g, 0.3f, 0.0f, 1.0f);
    c.fog_b = clamp_or(s.fog_b, 0.4f, 0.0f, 1.0f);
    c.fog_near = clamp_or(s.fog_near, 50.0f, 0.0f, 9999.0f);
    c.fog_far = std::isfinite(s.fog_far) ? s.fog_far : 200.0f;
    // Needs fog_near already clamped, since far is kept at least 0.01 beyond it: near 50 with far
    // 20 gives 50.01.
    c.fog_far = std::max(std::min(c.fog_far, 10000.0f), c.fog_near + 0.01f);
    c.fog_strength = clamp_or(s.fog_strength, 1.0f, 0.0f, 1.0f);
    return c;
}

PresentationSettings gnv_presentation_preset() {
    PresentationSettings p;
    p.color_scale = 1.9921875f;
    return p;
}

bool presentation_equal(const PresentationSettings& a, const PresentationSettings& b) {
    // Lists every field by hand; a new field must be added here or changes to it go unnoticed.
    return a.color_scale == b.color_scale && a.vertex_color_strength == b.vertex_color_strength &&
           a.saturation == b.saturation && a.contrast == b.contrast && a.gamma == b.gamma &&
           a.mip_bias == b.mip_bias && a.texture_filter == b.texture_filter &&
           a.smooth_effects == b.smooth_effects && a.fog == b.fog && a.fog_r == b.fog_r && a.fog_g == b.fog_g &&
           a.fog_b == b.fog_b && a.fog_near == b.fog_near && a.fog_far == b.fog_far &&
           a.fog_strength == b.fog_strength;
}

}  // namespace pel
