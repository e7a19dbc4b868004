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

// The walker's clips of the action sequence, take-off and landing play once.
inline bool walker_clip_loops(std::int32_t state) {
    return !(state == 0 || state == 1 || state == 2 || state == 10 || state == 12);
}

}  // namespace pel
