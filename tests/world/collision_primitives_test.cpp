#include "world/collision_primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pel {
namespace {

TEST(SegmentHitsTriangle, HitsFromEitherSideAndReportsTheFraction) {
    const Float3 a{0, 0, 0}, b{0, 0, 1}, c{1, 0, 0};
    float t = -1;
    EXPECT_TRUE(segment_hits_triangle({0.2f, 1, 0.2f}, {0, -2, 0}, a, b, c, t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(segment_hits_triangle({0.2f, -1, 0.2f}, {0, 4, 0}, a, b, c, t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    // Outside the barycentric range, short of the plane, and past its end.
    EXPECT_FALSE(segment_hits_triangle({0.8f, 1, 0.8f}, {0, -2, 0}, a, b, c, t));
    EXPECT_FALSE(segment_hits_triangle({0.2f, 1, 0.2f}, {0, -0.5f, 0}, a, b, c, t));
    EXPECT_FLOAT_EQ(t, 2.0f);  // written once past the barycentric tests
    EXPECT_FALSE(segment_hits_triangle({0.2f, 1, 0.2f}, {0, 0.5f, 0}, a, b, c, t));
}

TEST(SegmentHitsTriangle, ZeroLengthAndParallelSegmentsNeverHit) {
    const Float3 a{0, 0, 0}, b{0, 0, 1}, c{1, 0, 0};
    float t = 7;
    EXPECT_FALSE(segment_hits_triangle({0.2f, 0, 0.2f}, {0, 0, 0}, a, b, c, t));
    EXPECT_FALSE(segment_hits_triangle({-1, 0, 0.2f}, {3, 0, 0}, a, b, c, t));
    EXPECT_FALSE(segment_hits_triangle({0.2f, std::nanf(""), 0.2f}, {0, -2, 0}, a, b, c, t));
    EXPECT_EQ(t, 7.0f);
}

// Segments along a tilted triangle's plane (off it by the rounding of their end points): a hit
// must be a real crossing, at a point of the triangle. Computed in single precision, the
// rounding of the edge cross products put more than half of such hits outside the triangle.
TEST(SegmentHitsTriangle, GrazingSegmentsHitOnlyWhereTheyCross) {
    const Float3 a{-5.3f, 1.1f, 4.7f}, b{-4.9f, 6.3f, 15.2f}, c{5.1f, 0.7f, 5.9f};
    const Float3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    };
    auto in_plane = [&](float u, float v) {
        return Float3{a[0] + e1[0] * u + e2[0] * v, a[1] + e1[1] * u + e2[1] * v, a[2] + e1[2] * u + e2[2] * v};
    };
    int hits = 0, wrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const Float3 p0 = in_plane(-0.5f + 2 * next(), -0.5f + 2 * next());
        const Float3 p1 = in_plane(-0.5f + 2 * next(), -0.5f + 2 * next());
        const Float3 d{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float t = 0;
        if (!segment_hits_triangle(p0, d, a, b, c, t)) continue;
        ++hits;
        const Float3 x{p0[0] + d[0] * t, p0[1] + d[1] * t, p0[2] + d[2] * t};
        const Float3 q = closest_point_on_triangle(x, a, b, c);
        wrong += std::hypot(x[0] - q[0], x[1] - q[1], x[2] - q[2]) > 1e-2f;
    }
    EXPECT_GT(hits, 0);
    EXPECT_EQ(wrong, 0);
}

TEST(ClosestPointOnTriangle, EachRegion) {
    const Float3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    struct Case {
        Float3 p, want;
    } cases[] = {
        {{-1, -1, 3}, {0, 0, 0}},      // vertex a
        {{3, -1, 0}, {2, 0, 0}},       // vertex b
        {{1, -1, 1}, {1, 0, 0}},       // edge ab
        {{-1, 3, 0}, {0, 2, 0}},       // vertex c
        {{-1, 1, -2}, {0, 1, 0}},      // edge ac
        {{2, 2, 0}, {1, 1, 0}},        // edge bc
        {{0.5f, 0.5f, 4}, {0.5f, 0.5f, 0}},  // face
    };
    for (const Case& k : cases) {
        const Float3 q = closest_point_on_triangle(k.p, a, b, c);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], k.want[i], 1e-6f) << k.p[0] << "," << k.p[1] << "," << k.p[2];
    }
}

// Against a dense sampling of random triangles: never farther than the nearest sample.
TEST(ClosestPointOnTriangle, NoSampleOfTheTriangleIsNearer) {
    std::uint32_t state = 777;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f) * 4 - 2;
    };
    auto dist = [](const Float3& x, const Float3& y) {
        return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
    };
    for (int i = 0; i < 300; ++i) {
        const Float3 a{next(), next(), next()}, b{next(), next(), next()}, c{next(), next(), next()};
        const Float3 p{next() * 2, next() * 2, next() * 2};
        const float got = dist(p, closest_point_on_triangle(p, a, b, c));
        float best = 1e30f;
        for (int u = 0; u <= 60; ++u)
            for (int v = 0; u + v <= 60; ++v) {
                const float fu = u / 60.0f, fv = v / 60.0f;
                const Float3 q{a[0] + (b[0] - a[0]) * fu + (c[0] - a[0]) * fv, a[1] + (b[1] - a[1]) * fu + (c[1] - a[1]) * fv,
                               a[2] + (b[2] - a[2]) * fu + (c[2] - a[2]) * fv};
                best = std::min(best, dist(p, q));
            }
        ASSERT_LE(got, best + 1e-5f) << i;
        ASSERT_GE(got, best - 0.15f) << i;  // the samples lie within 0.15 of every point
    }
}

TEST(ClosestPointsSegments, CrossingParallelAndDegenerate) {
    Float3 c1, c2;
    closest_points_segments({-1, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, 1, 1}, c1, c2);
    EXPECT_EQ(c1, (Float3{0, 0, 0}));
    EXPECT_EQ(c2, (Float3{0, 1, 0}));
    // Parallel: s starts at 0, t clamps to 0 and s follows it.
    closest_points_segments({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, c1, c2);
    EXPECT_EQ(c1, (Float3{1, 0, 0}));
    EXPECT_EQ(c2, (Float3{1, 1, 0}));
    // Beyond the second segment's end: t clamps to 1 and s is found again.
    closest_points_segments({0, 0, 0}, {0, 0, 4}, {1, 0, -3}, {1, 0, -1}, c1, c2);
    EXPECT_EQ(c1, (Float3{0, 0, 0}));
    EXPECT_EQ(c2, (Float3{1, 0, -1}));
    // A segment against a point, either way round.
    closest_points_segments({0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {1, 2, 0}, c1, c2);
    EXPECT_EQ(c1, (Float3{1, 0, 0}));
    EXPECT_EQ(c2, (Float3{1, 2, 0}));
    closest_points_segments({1, 2, 0}, {1, 2, 0}, {0, 0, 0}, {4, 0, 0}, c1, c2);
    EXPECT_EQ(c1, (Float3{1, 2, 0}));
    EXPECT_EQ(c2, (Float3{1, 0, 0}));
}

TEST(SegmentHitsSphere, EntryFractionStartInsideAndMisses) {
    float t = -1;
    EXPECT_TRUE(segment_hits_sphere({-4, 0, 0}, {4, 0, 0}, {0, 0, 0}, 1, t));
    EXPECT_FLOAT_EQ(t, 3.0f / 8.0f);
    // Inside, leading away: a hit at 0.
    EXPECT_TRUE(segment_hits_sphere({0.5f, 0, 0}, {9, 0, 0}, {0, 0, 0}, 1, t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(segment_hits_sphere({-4, 2, 0}, {4, 2, 0}, {0, 0, 0}, 1, t));
    EXPECT_FALSE(segment_hits_sphere({-4, 0, 0}, {-2, 0, 0}, {0, 0, 0}, 1, t));
    EXPECT_FALSE(segment_hits_sphere({4, 0, 0}, {4, 0, 0}, {0, 0, 0}, 1, t));
    EXPECT_TRUE(sphere_hit_fraction({0, 5, 0}, {0, -5, 0}, {0, 0, 0}, 2, t));
    EXPECT_FLOAT_EQ(t, 0.3f);
}

}  // namespace
}  // namespace pel
