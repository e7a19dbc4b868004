/*
 * Turns a time into texture offsets and a turn about y, replacing non-finite input with zeros.
 */
#include "scene/water_animation.h"

#include <cmath>

namespace pel {

WaterUv water_uv_scroll(float t) {
    if (!std::isfinite(t)) return {};
    const float a = t / 10.0f;
    return {std::fmod(std::cos(a / 40.0f) + a / 17.0f, 1.0f), std::fmod(std::sin(a / 45.0f) + a / 22.0f, 1.0f)};
}

Mat4 spin_matrix(const WaterParams& water, int model_index, float x, float, float z, float t) {
    float angle = model_index == water.shell_index ? t * water.spin_rate : 0.0f;
    // Two finite factors can still overflow to infinity, whose cosine is NaN, so the product is
    // tested rather than t.
    if (!std::isfinite(angle)) angle = 0.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    const bool centred = water.enabled == 1 && std::isfinite(x) && std::isfinite(z);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, centred ? x : 0.0f, 0, centred ? z : 0.0f, 1};
}

}  // namespace pel
