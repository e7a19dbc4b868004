#pragma once
// Distances and angles of the pilot.
#include <cmath>

#include "formats/pose_math.h"

namespace pel::pilot_math {

inline float horizontal(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }
inline float horizontal(const Float3& a, const Float3& b) { return horizontal(a[0] - b[0], a[2] - b[2]); }
inline float distance(const Float3& a, const Float3& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
// The heading from a toward b: 0 along +z, positive toward +x.
inline float heading(const Float3& a, const Float3& b) { return std::atan2(b[0] - a[0], b[2] - a[2]); }

}  // namespace pel::pilot_math
