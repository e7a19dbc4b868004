/*
 * Checks the bone pose helpers: quaternion normalisation, interpolation between two poses, and the
 * matrices built from them. Quaternions are stored x, y, z, w. Points are row vectors, so in a
 * product the left matrix acts first, and a pose applies scale, then rotation, then translation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formats/pose_math.h"

namespace {

using pel::BonePose;
using pel::Mat4;

// Compares components, so q and -q count as different although they describe the same rotation.
void expect_quat(const float* q, float x, float y, float z, float w, float tol = 1e-6f) {
    EXPECT_NEAR(q[0], x, tol);
    EXPECT_NEAR(q[1], y, tol);
    EXPECT_NEAR(q[2], z, tol);
    EXPECT_NEAR(q[3], w, tol);
}

}  // namespace

TEST(PoseMath, NormalizeQuat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { std::array<float, 4> in, out; };
    // Input with no usable length, zero, tiny or NaN, becomes the identity instead of being
    // divided. The tiny case has a squared length of 1e-14. Otherwise the sign is kept: -2 becomes
    // -1, not 1.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{1e-7f, 0, 0, 0}, {0, 0, 0, 1}},  // squared length below 1e-12
        {{3, 0, 4, 0}, {0.6f, 0, 0.8f, 0}},
        {{0, 0, 0, -2}, {0, 0, 0, -1}},
        {{nan, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Normalisation works in place, so the constant case is copied first.
        std::array<float, 4> q = c.in;
        pel::normalize_quat(q.data());
        expect_quat(q.data(), c.out[0], c.out[1], c.out[2], c.out[3]);
    }
}

TEST(PoseMath, InterpolatePose) {
    const float h = std::sqrt(0.5f);
    BonePose a, b;
    b.rotation[1] = h;  // 90 degrees about y
    b.rotation[3] = h;
    b.scale[0] = 3.0f;
    b.translation[2] = -4.0f;
    BonePose mid = pel::interpolate_pose(a, b, 0.5f);
    // Halfway to 90 degrees is 45, and a quaternion holds half the angle: 22.5 degrees is
    // 0.3926991 radians. Scale and translation are plain averages: (1 + 3) / 2 = 2 and (0 - 4) / 2
    // = -2.
    expect_quat(mid.rotation, 0, std::sin(0.3926991f), 0, std::cos(0.3926991f));
    EXPECT_FLOAT_EQ(mid.scale[0], 2.0f);
    EXPECT_FLOAT_EQ(mid.translation[2], -2.0f);

    // q and -q are one rotation: the shorter arc keeps it.
    BonePose neg = b;
    for (float& c : neg.rotation) c = -c;
    // Blending the raw components would cancel to zero at the midpoint, so one side has to be
    // negated first.
    BonePose same = pel::interpolate_pose(b, neg, 0.5f);
    expect_quat(same.rotation, 0, h, 0, h);

    // Nearly equal rotations fall back to a normalised lerp.
    BonePose near = a;
    near.rotation[0] = 1e-3f;
    // The dot product of the two is exactly 1, so a spherical blend would divide by a sine of
    // zero.
    BonePose n = pel::interpolate_pose(a, near, 1.0f);
    expect_quat(n.rotation, 1e-3f, 0, 0, 1.0f, 1e-6f);
}

TEST(PoseMath, MatricesComposeLeftToRightForRowVectors) {
    const float h = std::sqrt(0.5f);
    BonePose p;
    p.rotation[2] = h;  // 90 degrees about z takes x to y
    p.rotation[3] = h;
    p.scale[0] = 2.0f;
    p.translation[2] = 5.0f;
    const Mat4 m = pel::pose_matrix(p);
    // (1,0,0) is scaled to (2,0,0), turned to (0,2,0) and moved to (0,2,5).
    const pel::Float3 moved = pel::transform_point({1, 0, 0}, m);  // scale, rotate, translate
    EXPECT_NEAR(moved[0], 0.0f, 1e-6f);
    EXPECT_NEAR(moved[1], 2.0f, 1e-6f);
    EXPECT_NEAR(moved[2], 5.0f, 1e-6f);

    // An unnormalised rotation is normalised for the matrix.
    BonePose doubled = p;
    for (float& c : doubled.rotation) c *= 2.0f;
    // Exact equality holds because doubling is exact in binary floating point, and so is dividing
    // the doubled length out again.
    EXPECT_EQ(pel::pose_matrix(doubled), m);

    BonePose shift;
    shift.translation[0] = 1.0f;
    const Mat4 t = pel::pose_matrix(shift);
    // The shift gives (2,0,0), which m scales to (4,0,0) and turns to y = 4. In the other order
    // below, m gives (0,2,5) and the shift then only sets x to 1.
    const pel::Float3 a = pel::transform_point({1, 0, 0}, pel::multiply_mat4(t, m));  // shift, then m
    EXPECT_NEAR(a[0], 0.0f, 1e-6f);
    EXPECT_NEAR(a[1], 4.0f, 1e-6f);
    const pel::Float3 b = pel::transform_point({1, 0, 0}, pel::multiply_mat4(m, t));  // m, then shift
    EXPECT_NEAR(b[0], 1.0f, 1e-6f);
    EXPECT_NEAR(b[1], 2.0f, 1e-6f);

    EXPECT_EQ(pel::multiply_mat4(m, pel::identity_mat4()), m);
    Mat4 w = pel::identity_mat4();
    w[15] = 2.0f;  // no division by w
    // Index 13 is the y translation, so y becomes 1 + 3 = 4; a division by w would give 2.
    w[13] = 3.0f;
    const pel::Float3 c = pel::transform_point({1, 1, 1}, w);
    EXPECT_EQ(c[1], 4.0f);
}
