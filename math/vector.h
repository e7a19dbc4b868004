#pragma once
// The 3-vector of every library, pi, and the small vector arithmetic on it.
#include <array>
#include <cmath>
#include <numbers>

namespace pel {

using Float3 = std::array<float, 3>;

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;

inline Float3 add(const Float3& a, const Float3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Float3 sub(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Float3 scale(const Float3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline float dot(const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Float3 cross(const Float3& a, const Float3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float length_squared(const Float3& a) { return dot(a, a); }
inline float length(const Float3& a) { return std::sqrt(dot(a, a)); }
inline bool is_finite(const Float3& a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

inline float distance_squared(const Float3& a, const Float3& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}
inline float distance(const Float3& a, const Float3& b) { return std::sqrt(distance_squared(a, b)); }
// The distance in the ground plane: x and z only.
inline float horizontal_distance(const Float3& a, const Float3& b) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

// v held to [0, 1]; NaN stays NaN.
inline float clamp01(float v) {
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

inline constexpr Float3 kUnitY = {0.0f, 1.0f, 0.0f};
inline constexpr Float3 kUnitZ = {0.0f, 0.0f, 1.0f};

// The threshold of normalize: a vector no longer than this gives the fallback.
inline constexpr float kNormalizeMinLength = 1e-6f;

// How normalize scales: each coordinate divided by the length, or multiplied by
// 1 / length (the two can differ in the last bit).
enum class NormalizeBy { divide, reciprocal };

// v at unit length when |v| > min_length, else fallback (so does a length that is
// not a number), so that degenerate input never gives NaN. Callers whose results
// were made with another threshold or with the reciprocal pass it: the gameplay
// directions use 1e-8 (kDirectionMinLength), the shots the reciprocal, the camera
// 0 and the reciprocal.
inline Float3 normalize(const Float3& v, const Float3& fallback = kUnitY, float min_length = kNormalizeMinLength,
                        NormalizeBy by = NormalizeBy::divide) {
    const float len = length(v);
    if (!(len > min_length)) return fallback;
    if (by == NormalizeBy::reciprocal) return scale(v, 1.0f / len);
    return {v[0] / len, v[1] / len, v[2] / len};
}

}  // namespace pel
