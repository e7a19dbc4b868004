#pragma once
// Quaternions, bone poses and 4 x 4 matrices shared by animation and drawing.
// Matrices are row-major for row vectors: p' = (p, 1) x M, translation in 12..14.
#include <array>

namespace pel {

using Mat4 = std::array<float, 16>;
using Float3 = std::array<float, 3>;

// Local transform of one bone relative to its parent (40 bytes).
struct BonePose {
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float translation[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(BonePose) == 40);

// Divides by the length; a quaternion shorter than 1e-6 becomes (0, 0, 0, 1).
void normalize_quat(float q[4]);

// Shortest-arc spherical interpolation, normalised; out may alias a or b.
void slerp_quat(const float a[4], const float b[4], float t, float out[4]);

// Rotation by slerp, scale and translation by lerp.
BonePose interpolate_pose(const BonePose& a, const BonePose& b, float t);

// Scale, then rotation (normalised copy), then translation.
Mat4 pose_matrix(const BonePose& pose);

Mat4 identity_mat4();
Mat4 multiply_mat4(const Mat4& a, const Mat4& b);  // a applied first, then b
Float3 transform_point(const Float3& p, const Mat4& m);  // no division by w

}  // namespace pel
