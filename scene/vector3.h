#pragma once
// Small vector helpers on Float3, with fixed fallbacks so that degenerate
// input never gives NaN.
#include <cmath>

#include "formats/pose_math.h"

namespace pel {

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

// v / |v| when |v| > 1e-6, else (0, 1, 0).
Float3 safe_normalize(const Float3& v);

// The unit vector dir x up; when the two are (nearly) parallel, up becomes
// (1, 0, 0) for a steep dir and (0, 1, 0) otherwise.
Float3 make_basis(const Float3& dir, const Float3& up);

}  // namespace pel
