#pragma once
// Small vector helpers on Float3, with fixed fallbacks so that degenerate
// input never gives NaN.
#include "math/vector.h"

namespace pel {

// v / |v| when |v| > 1e-6, else (0, 1, 0).
Float3 safe_normalize(const Float3& v);

// The unit vector dir x up; when the two are (nearly) parallel, up becomes
// (1, 0, 0) for a steep dir and (0, 1, 0) otherwise.
Float3 make_basis(const Float3& dir, const Float3& up);

}  // namespace pel
