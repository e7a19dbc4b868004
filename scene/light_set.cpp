/*
 * Chooses the lights that matter at one point and carries normals into the space where they are
 * compared with those lights. Candidates go into a fixed array, directional lights first, are
 * sorted by weight and cut to three. The normal functions are used as a pair: the matrix is
 * computed once per transform and then applied to each normal. Nothing is kept between calls.
 */
#include "scene/light_set.h"

#include <algorithm>
#include <cmath>

namespace pel {
namespace {

// Once the array is full, further point lights are ignored in list order, even stronger ones.
constexpr std::size_t kMaxCandidates = 16;
// Puts directional lights ahead of point lights of ordinary size, whose weight is at most 5 *
// radius because d is at least 0.1.
constexpr float kDirectionalWeight = 1000000.0f;

struct Candidate {
    Float3 direction;
    std::uint32_t colour;
    float weight;
};

}  // namespace

LightSet compute_light_set(const LevelLights& lights, const Float3& point) {
    LightSet set;
    for (int c = 0; c < 3; ++c) set.ambient[c] = ps2_scale(lights.ambient[c]);

    std::array<Candidate, kMaxCandidates> candidates;
    std::size_t n = 0;
    for (std::size_t i = 0; i < lights.directional.size() && i < 2; ++i) {
        const DirectionalLight& l = lights.directional[i];
        candidates[n++] = {{l.x, l.y, l.z}, l.colour, kDirectionalWeight};
    }
    for (const PointLight& l : lights.points) {
        if (n >= kMaxCandidates) break;
        const Float3 v = {l.x - point[0], l.y - point[1], l.z - point[2]};
        const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // Beyond five radii (or at a position that is not finite) the light is out.
        if (!(d2 < 25.0f * l.radius * l.radius)) continue;
        // The added 0.1 avoids a division by zero at the light itself. Radius 10 at distance 9.9
        // gives d = 10 and weight 10 / 20 = 0.5.
        const float d = std::sqrt(d2) + 0.1f;
        candidates[n++] = {{v[0] / d, v[1] / d, v[2] / d}, l.colour, l.radius / (2.0f * d)};
    }
    // Stable insertion sort, strongest first (std::stable_sort would allocate).
    for (std::size_t i = 1; i < n; ++i) {
        const Candidate c = candidates[i];
        std::size_t j = i;
        // The strict comparison keeps lights of equal weight in their original order.
        for (; j > 0 && candidates[j - 1].weight < c.weight; --j) candidates[j] = candidates[j - 1];
        candidates[j] = c;
    }

    set.count = static_cast<std::uint32_t>(std::min<std::size_t>(3, n));
    for (std::uint32_t j = 0; j < set.count; ++j) {
        const Candidate& c = candidates[j];
        // Capped so that a near or directional light gives its full colour and no more. At weight
        // 0.5 a byte of 200 becomes 100 / 128 = 0.78125.
        const float k = std::min(c.weight, 1.0f);
        set.direction[j] = c.direction;
        for (int ch = 0; ch < 3; ++ch) {
            const auto byte = static_cast<float>((c.colour >> (8 * ch)) & 0xFFu);
            set.color[j][ch] = std::trunc(byte * k) / 128.0f;
        }
    }
    return set;
}

std::array<float, 9> normal_matrix(const Mat4& m) {
    // Rows of the 3 x 3 block: (m0 m1 m2), (m4 m5 m6), (m8 m9 m10).
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float co00 = e * i - f * h, co01 = f * g - d * i, co02 = d * h - e * g;
    const float det = a * co00 + b * co01 + c * co02;
    // Written as a negation so that a NaN determinant also gives zeros.
    if (!(std::fabs(det) >= 1e-12f)) return {};
    const float k = 1.0f / det;
    // The inverse transpose is the cofactor matrix divided by the determinant.
    return {co00 * k,
            co01 * k,
            co02 * k,
            (c * h - b * i) * k,
            (a * i - c * g) * k,
            (b * g - a * h) * k,
            (b * f - c * e) * k,
            (c * d - a * f) * k,
            (a * e - b * d) * k};
}

Float3 transform_normal(const Float3& n, const std::array<float, 9>& t) {
    // Row vector times the matrix.
    Float3 r = {n[0] * t[0] + n[1] * t[3] + n[2] * t[6], n[0] * t[1] + n[1] * t[4] + n[2] * t[7],
                n[0] * t[2] + n[1] * t[5] + n[2] * t[8]};
    const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // A very short vector is returned as it is, so callers must cope with a zero normal.
    if (len > 1e-8f) r = {r[0] / len, r[1] / len, r[2] / len};
    return r;
}

}  // namespace pel
