#pragma once
// The pilot's ground distance of two offsets and its headings.
#include <cmath>

#include "formats/pose_math.h"

namespace pel::pilot_math {

inline float horizontal(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }
// The heading from a toward b: 0 along +z, positive toward +x.
inline float heading(const Float3& a, const Float3& b) { return std::atan2(b[0] - a[0], b[2] - a[2]); }

}  // namespace pel::pilot_math
