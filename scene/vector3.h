#pragma once
// Small vector helpers with fixed fallbacks, so degenerate input never gives NaN.
#include "formats/pose_math.h"

namespace pel {

inline Float3 add3(const Float3& a, const Float3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Float3 sub3(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Float3 scale3(const Float3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
inline float dot3(const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Float3 cross3(const Float3& a, const Float3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// v / |v| when |v| > 1e-6, else (0, 1, 0).
Float3 safe_normalize(const Float3& v);

// The unit vector dir x up; when the two are (nearly) parallel, up becomes
// (1, 0, 0) for a steep dir and (0, 1, 0) otherwise.
Float3 make_basis(const Float3& dir, const Float3& up);

}  // namespace pel
