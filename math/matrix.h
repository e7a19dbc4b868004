#pragma once
// The 4 x 4 matrix of every library. Matrices are row-major for row vectors:
// p' = (p, 1) x M, translation in 12..14.
#include <array>

#include "math/vector.h"

namespace pel {

using Mat4 = std::array<float, 16>;

Mat4 identity_mat4();
Mat4 multiply_mat4(const Mat4& a, const Mat4& b);  // a applied first, then b
Float3 transform_point(const Float3& p, const Mat4& m);  // no division by w

}  // namespace pel
