#include "scene/vector3.h"

#include <cmath>

namespace pel {

Float3 safe_normalize(const Float3& v) {
    const float len = length(v);
    if (len > 1e-6f) return {v[0] / len, v[1] / len, v[2] / len};
    return {0.0f, 1.0f, 0.0f};
}

Float3 make_basis(const Float3& dir, const Float3& up) {
    Float3 c = cross(dir, up);
    if (dot(c, c) < 1e-8f) c = cross(dir, std::fabs(dir[1]) >= 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0});
    return safe_normalize(c);
}

}  // namespace pel
