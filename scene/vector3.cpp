/*
 * Crosses two directions into a unit vector; the 1e-8 limit tests the squared length, so 1e-4 in
 * length.
 */
#include "scene/vector3.h"

#include <cmath>

namespace pel {

Float3 make_basis(const Float3& dir, const Float3& up) {
    Float3 c = cross(dir, up);
    if (dot(c, c) < 1e-8f) c = cross(dir, std::fabs(dir[1]) >= 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0});
    return normalize(c);
}

}  // namespace pel
