// Walkers on the demo level's terrain: floor, ramp, wall and the two step blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "authoring/demo_steps.h"
#include "math/vector.h"
#include "tests/world/demo_terrain.h"
#include "world/collision_mesh.h"
#include "world/collision_primitives.h"

namespace pel {
namespace {

constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;

struct DemoTerrain : ::testing::Test {
    CollisionMesh mesh;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(test::load_demo_terrain(mesh, error)) << error;
        ASSERT_EQ(mesh.static_count, 44u);  // with the movement course and the ceiling
    }

    // Deepest reach of any triangle into the capsule.
    float penetration(const Float3& feet) const {
        const Float3 p = {feet[0], feet[1] + kRadius, feet[2]};
        const Float3 top = {feet[0], feet[1] + kHeight - kRadius, feet[2]};
        float deepest = 0;
        for (const CollisionTriangle& t : mesh.triangles) {
            float t_axis = 0;
            if (segment_hits_triangle(p, sub(top, p), t.a, t.b, t.c, t_axis)) return kRadius;
            float d = std::min(length(sub(p, closest_point_on_triangle(p, t.a, t.b, t.c))),
                               length(sub(top, closest_point_on_triangle(top, t.a, t.b, t.c))));
            const Float3* edges[3][2] = {{&t.a, &t.b}, {&t.b, &t.c}, {&t.c, &t.a}};
            for (const auto& e : edges) {
                Float3 c1, c2;
                closest_points_segments(p, top, *e[0], *e[1], c1, c2);
                d = std::min(d, length(sub(c1, c2)));
            }
            deepest = std::max(deepest, kRadius - d);
        }
        return deepest;
    }

    // Walks with a steady horizontal velocity under gravity, then stands for a few ticks to
    // settle; checks every tick's end.
    void walk(Float3& feet, bool& grounded, float vx, float vz, int ticks) const {
        Float3 v = {vx, 0, vz};
        for (int i = 0; i < ticks; ++i) {
            v = {vx, v[1] - 20.0f / 30, vz};
            mesh.move_with_step_up(feet, v, 1.0f / 30, grounded, kRadius, kHeight);
            ASSERT_LT(penetration(feet), 0.002f) << "tick " << i << " at " << feet[0] << "," << feet[1] << ","
                                                 << feet[2];
            if (i == ticks - 6) vx = vz = 0;
        }
    }
};

TEST_F(DemoTerrain, SlidesAlongTheWall) {
    Float3 feet = {12, 0.001f, -6};
    bool grounded = true;
    walk(feet, grounded, 6, 3, 40);
    EXPECT_NEAR(feet[0], 15 - kRadius - 0.0005f, 0.002f);
    EXPECT_NEAR(feet[2], -6 + 3 * 35.0f / 30, 0.01f);  // the wall takes nothing along it
    EXPECT_NEAR(feet[1], 0.001f, 5e-4f);
    EXPECT_TRUE(grounded);
}

TEST_F(DemoTerrain, ClimbsTheRamp) {
    Float3 feet = {0, 0.001f, 2};
    bool grounded = true;
    walk(feet, grounded, 0, 4, 70);
    ASSERT_GT(feet[2], 9.0f);
    EXPECT_LT(feet[2], 2 + 4 * 65.0f / 30 + 0.01f);
    // The sphere rests on the slope, its lowest point above the plane under the axis.
    const float normal_y = 2 / std::sqrt(5.0f);
    EXPECT_NEAR(feet[1], (feet[2] - 5) * 0.5f + kRadius / normal_y - kRadius, 0.01f);
    EXPECT_TRUE(grounded);
}

TEST_F(DemoTerrain, StepsUpTheLowBlockAndNotTheHighOne) {
    const float front = authoring::kDemoStepZ + authoring::kDemoStepSize;
    Float3 feet = {authoring::kDemoLowStepX + 2, 0.001f, front + 2};
    bool grounded = true;
    walk(feet, grounded, 0, -4, 30);
    EXPECT_NEAR(feet[1], authoring::kDemoLowStepHeight + 0.001f, 5e-4f);
    EXPECT_LT(feet[2], front - 1);
    EXPECT_TRUE(grounded);

    feet = {authoring::kDemoHighStepX + 2, 0.001f, front + 2};
    walk(feet, grounded, 0, -4, 30);
    EXPECT_NEAR(feet[1], 0.001f, 5e-4f);
    EXPECT_NEAR(feet[2], front + kRadius + 0.0005f, 0.002f);
    EXPECT_TRUE(grounded);
}

TEST_F(DemoTerrain, LandsOnTheFloorAndStaysOutOfTheBlockCorner) {
    // Falling from above onto the floor beside the high block, pressed into its corner.
    Float3 feet = {authoring::kDemoHighStepX - 1, 3, authoring::kDemoStepZ + authoring::kDemoStepSize + 1};
    bool grounded = false;
    walk(feet, grounded, 5, -5, 45);
    EXPECT_NEAR(feet[1], 0.001f, 5e-4f);
    EXPECT_TRUE(grounded);
}

}  // namespace
}  // namespace pel
