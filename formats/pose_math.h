#pragma once
// Quaternions and bone poses shared by animation and drawing.
#include "math/matrix.h"

namespace pel {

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

}  // namespace pel
