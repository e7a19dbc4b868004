/*
 * Compares the water's texture scroll and its spin matrix with values worked out here from the
 * formulas. Both functions are called with plain values, so no level or renderer is needed.
 * Non-finite input has to give a neutral result: zero offsets or the identity matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "authoring/bog_writer.h"
#include "scene/water_animation.h"

namespace {

using namespace pel;
using namespace pel::authoring;

constexpr float kInfinite = std::numeric_limits<float>::infinity();
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

TEST(WaterUvScroll, AtGivenTimes) {
    const WaterUv zero = water_uv_scroll(0);
    // At time 0 the cosine term is 1, which wraps to exactly 0.
    EXPECT_EQ(zero.u, 0.0f);
    EXPECT_EQ(zero.v, 0.0f);
    const WaterUv later = water_uv_scroll(100);  // a = 10
    // cos(0.25) + 10/17 is about 1.557, so u wraps to about 0.557.
    EXPECT_NEAR(later.u, std::fmod(std::cos(0.25) + 10.0 / 17, 1.0), 1e-5);
    EXPECT_NEAR(later.v, std::fmod(std::sin(10.0 / 45) + 10.0 / 22, 1.0), 1e-5);
    const WaterUv before = water_uv_scroll(-400);  // a = -40: the offsets keep the sign
    EXPECT_NEAR(before.u, std::fmod(std::cos(-1.0) - 40.0 / 17, 1.0), 1e-5);
    EXPECT_LT(before.u, 0.0f);
    EXPECT_LT(before.v, 0.0f);
    const WaterUv bad = water_uv_scroll(kInfinite);
    EXPECT_EQ(bad.u, 0.0f);
    EXPECT_EQ(bad.v, 0.0f);
}

TEST(SpinMatrix, ShellTurnsAndModelsFollowTheCamera) {
    WaterParams w;
    w.enabled = 1;
    w.shell_index = 2;
    w.spin_rate = kSkySpinRate;
    const Mat4 shell = spin_matrix(w, 2, 5, 6, 7, 30);
    const float a = 30 * kSkySpinRate;
    EXPECT_FLOAT_EQ(shell[0], std::cos(a));
    EXPECT_FLOAT_EQ(shell[2], -std::sin(a));
    EXPECT_FLOAT_EQ(shell[8], std::sin(a));
    EXPECT_EQ(shell[12], 5.0f);
    // The camera's height, 6, is dropped; only its x and z are followed.
    EXPECT_EQ(shell[13], 0.0f);
    EXPECT_EQ(shell[14], 7.0f);

    // Index 1 is not the shell's, so it moves with the camera but doesn't turn.
    const Mat4 other = spin_matrix(w, 1, 5, 6, 7, 30);
    EXPECT_EQ(other, (Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 7, 1}));
    w.enabled = 0;
    EXPECT_EQ(spin_matrix(w, 1, 5, 6, 7, 30), identity_matrix());
    w.enabled = 1;
    EXPECT_EQ(spin_matrix(w, 2, kNotANumber, 0, 0, kInfinite), identity_matrix());
}

}  // namespace
