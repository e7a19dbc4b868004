/*
 * Blends bone poses and turns them into matrices. interpolate_pose takes the rotation from
 * slerp_quat and blends the other parts linearly; pose_matrix builds the transform of a pose. Both
 * rotation paths go through normalize_quat, so a rotation that comes out as zero or NaN becomes
 * the identity.
 */
#include "formats/pose_math.h"

#include <algorithm>
#include <cmath>

namespace pel {

void normalize_quat(float q[4]) {
    float sum = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // NaN compares false here and falls through to the identity as well.
    if (!(sum >= 1e-12f)) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    float len = std::sqrt(sum);
    for (int i = 0; i < 4; ++i) q[i] /= len;
}

void slerp_quat(const float a[4], const float b[4], float t, float out[4]) {
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation, so a negative dot product flips b to take the shorter way.
    // For unit quaternions with d = -1, b is a negated and the result is a for every t.
    float s = d < 0.0f ? -1.0f : 1.0f;
    float c = std::clamp(std::fabs(d), 0.0f, 1.0f);
    float wa = 1.0f - t;
    float wb = t;
    // Near c = 1 sin_theta approaches 0 and the division loses accuracy, so the plain weights 1 -
    // t and t stay.
    if (c < 0.9995f) {
        float theta = std::acos(c);
        float sin_theta = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sin_theta;
        wb = std::sin(t * theta) / sin_theta;
    }
    float q[4];
    for (int i = 0; i < 4; ++i) q[i] = a[i] * wa + b[i] * wb * s;
    normalize_quat(q);
    for (int i = 0; i < 4; ++i) out[i] = q[i];
}

BonePose interpolate_pose(const BonePose& a, const BonePose& b, float t) {
    BonePose out;
    slerp_quat(a.rotation, b.rotation, t, out.rotation);
    for (int i = 0; i < 3; ++i) {
        out.scale[i] = a.scale[i] + (b.scale[i] - a.scale[i]) * t;
        out.translation[i] = a.translation[i] + (b.translation[i] - a.translation[i]) * t;
    }
    return out;
}

Mat4 pose_matrix(const BonePose& pose) {
    float q[4] = {pose.rotation[0], pose.rotation[1], pose.rotation[2], pose.rotation[3]};
    normalize_quat(q);
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float sx = pose.scale[0], sy = pose.scale[1], sz = pose.scale[2];
    // Each scale factor multiplies one whole group of four, so it acts before the rotation;
    // elements 12 to 14 hold the translation.
    return {
        (1.0f - 2.0f * (y * y + z * z)) * sx, 2.0f * (x * y + z * w) * sx, 2.0f * (x * z - y * w) * sx, 0.0f,
        2.0f * (x * y - z * w) * sy, (1.0f - 2.0f * (x * x + z * z)) * sy, 2.0f * (y * z + x * w) * sy, 0.0f,
        2.0f * (x * z + y * w) * sz, 2.0f * (y * z - x * w) * sz, (1.0f - 2.0f * (x * x + y * y)) * sz, 0.0f,
        pose.translation[0], pose.translation[1], pose.translation[2], 1.0f,
    };
}

}  // namespace pel
