#pragma once
// The basis of the draw list's camera-facing quads.
#include "math/vector.h"

namespace pel {

// The unit vector dir x up; when the two are (nearly) parallel, up becomes
// (1, 0, 0) for a steep dir and (0, 1, 0) otherwise.
Float3 make_basis(const Float3& dir, const Float3& up);

}  // namespace pel
