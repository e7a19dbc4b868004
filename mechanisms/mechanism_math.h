#pragma once
// Small helpers shared by the mechanism set's steps and drawing.
#include <cmath>
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

// The rotation rows of a yaw h: (cos, 0, -sin, 0), (0, 1, 0, 0), (sin, 0, cos, 0).
inline void set_yaw_rows(Mat4& m, float h) {
    const float c = std::cos(h), s = std::sin(h);
    m[0] = c, m[1] = 0.0f, m[2] = -s, m[3] = 0.0f;
    m[4] = 0.0f, m[5] = 1.0f, m[6] = 0.0f, m[7] = 0.0f;
    m[8] = s, m[9] = 0.0f, m[10] = c, m[11] = 0.0f;
}

inline float distance3(const Float3& a, const Float3& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The walker's clips of the action sequence, take-off and landing play once.
inline bool walker_clip_loops(std::int32_t state) {
    return !(state == 0 || state == 1 || state == 2 || state == 10 || state == 12);
}

}  // namespace pel
