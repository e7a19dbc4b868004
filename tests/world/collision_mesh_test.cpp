#include "world/collision_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "authoring/col_writer.h"
#include "formats/col.h"

namespace pel {
namespace {

using authoring::ColTriangle;
using authoring::make_col_model;

ColModel quad_model(float y, std::uint32_t surface, float half = 5) {
    // Faces up.
    return make_col_model({{-half, y, -half}, {-half, y, half}, {half, y, -half}, {half, y, half}},
                          {{0, 1, 2, surface}, {2, 1, 3, surface}});
}

CollisionMesh mesh_of(const ColModel& model) {
    CollisionMesh mesh;
    mesh.build_from_terrain(model);
    return mesh;
}

TEST(CollisionMeshBuild, TerrainDropsDegenerateFacesAndPropsUseTheLowerLimit) {
    // |n|^2 = 3.6e-13: between the prop limit 1e-14 and the terrain limit 1e-12.
    ColModel thin = make_col_model({{0, 0, 0}, {1e-3f, 0, 0}, {0, 0, 0.6e-3f}, {0, 0, 1}, {1, 0, 0}},
                                   {{0, 2, 1, 9}, {0, 3, 4, 8}, {0, 0, 3, 7}});
    thin.faces.push_back(thin.faces[0]);
    thin.faces.back().indices[1] = 40;  // outside the vertex table
    CollisionMesh mesh = mesh_of(thin);
    ASSERT_EQ(mesh.static_count, 1u);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    const CollisionTriangle& t = mesh.triangles[0];
    EXPECT_EQ(t.surface, 8u);
    EXPECT_EQ(t.normal, (Float3{0, 1, 0}));
    EXPECT_EQ(t.box_min, (Float3{0, 0, 0}));
    EXPECT_EQ(t.box_max, (Float3{1, 0, 1}));

    const ColModel quad = quad_model(0, 5, 1);
    const Mat4 lift{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 2, 0, 1};
    ObjectCollider as_is;
    as_is.model = &thin;
    const ObjectCollider props[] = {as_is, {nullptr, lift}, {&quad, lift}};
    mesh.add_prop_triangles(props);
    ASSERT_EQ(mesh.triangles.size(), 5u);
    EXPECT_EQ(mesh.static_count, 1u);
    EXPECT_EQ(mesh.triangles[1].surface, 0u);
    EXPECT_EQ(mesh.triangles[1].b, (Float3{0, 0, 0.6e-3f}));
    EXPECT_EQ(mesh.triangles[3].a, (Float3{9, 2, -1}));
    EXPECT_EQ(mesh.triangles[4].box_max, (Float3{11, 2, 1}));
    // The next tick's props replace these; the capacity stays.
    const auto* data = mesh.triangles.data();
    mesh.add_prop_triangles({});
    EXPECT_EQ(mesh.triangles.size(), 1u);
    mesh.add_prop_triangles(props);
    EXPECT_EQ(mesh.triangles.data(), data);
    EXPECT_EQ(mesh.triangles.size(), 5u);
    // A collider whose matrix became NaN adds nothing.
    ObjectCollider broken = as_is;
    broken.matrix[12] = std::numeric_limits<float>::quiet_NaN();
    mesh.add_prop_triangles({&broken, 1});
    EXPECT_EQ(mesh.triangles.size(), 1u);
    // Rebuilding from an empty model empties the mesh.
    mesh.build_from_terrain(ColModel{});
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_EQ(mesh.static_count, 0u);
}

void expect_no_hit(const RayHit& h) {
    EXPECT_FALSE(h.hit);
    EXPECT_EQ(h.fraction, 1.0f);
    EXPECT_EQ(h.point, (Float3{}));
    EXPECT_EQ(h.normal, (Float3{}));
    EXPECT_EQ(h.surface, 0u);
}

TEST(CollisionMeshRay, NearestHitNormalTowardTheStartAndEndPointRule) {
    const CollisionMesh mesh = mesh_of(quad_model(0, 4));
    RayHit h = mesh.ray_cast({1, 2, 1}, {1, -2, 1});
    EXPECT_TRUE(h.hit);
    EXPECT_FLOAT_EQ(h.fraction, 0.5f);
    EXPECT_EQ(h.point, (Float3{1, 0, 1}));
    EXPECT_EQ(h.normal, (Float3{0, 1, 0}));
    EXPECT_EQ(h.surface, 4u);
    // From behind: the normal is turned toward the start.
    h = mesh.ray_cast({1, -1, 1}, {1, 3, 1});
    EXPECT_TRUE(h.hit);
    EXPECT_FLOAT_EQ(h.fraction, 0.25f);
    EXPECT_EQ(h.normal, (Float3{0, -1, 0}));
    // Ending exactly on the surface is not a hit; nor is a point or a segment in the plane.
    expect_no_hit(mesh.ray_cast({1, 2, 1}, {1, 0, 1}));
    expect_no_hit(mesh.ray_cast({1, 0, 1}, {1, 0, 1}));
    expect_no_hit(mesh.ray_cast({-3, 0, 1}, {3, 0, 2}));
}

TEST(CollisionMeshRay, EqualFractionsGoToTheFirstTriangle) {
    // Two coincident floors with different surfaces.
    ColModel m = make_col_model({{-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}},
                                {{0, 1, 2, 1}, {0, 1, 2, 2}});
    const CollisionMesh mesh = mesh_of(m);
    EXPECT_EQ(mesh.ray_cast({-1, 1, -1}, {-1, -1, -1}).surface, 1u);
}

TEST(CollisionMeshSphere, ContactPointNormalAndRules) {
    const CollisionMesh mesh = mesh_of(quad_model(0, 4));
    RayHit h = mesh.sphere_cast({0, 3, 0}, {0, -1, 0}, 1);
    EXPECT_TRUE(h.hit);
    EXPECT_NEAR(h.fraction, 0.5f, 1e-4f);
    EXPECT_NEAR(h.point[1], 0.0f, 1e-6f);
    EXPECT_NEAR(h.normal[1], 1.0f, 1e-6f);
    EXPECT_EQ(h.surface, 0u);
    // First touching at the very end counts.
    h = mesh.sphere_cast({0, 3, 0}, {0, 1, 0}, 1);
    EXPECT_TRUE(h.hit);
    EXPECT_NEAR(h.fraction, 1.0f, 1e-4f);
    // Starting in contact and moving away is no hit; nor is a bad radius or a short move.
    expect_no_hit(mesh.sphere_cast({0, 0.5f, 0}, {0, 3, 0}, 1));
    expect_no_hit(mesh.sphere_cast({0, 3, 0}, {0, -1, 0}, 0));
    expect_no_hit(mesh.sphere_cast({0, 3, 0}, {0, -1, 0}, -1));
    expect_no_hit(mesh.sphere_cast({0, 3, 0}, {0, -1, 0}, std::numeric_limits<float>::infinity()));
    expect_no_hit(mesh.sphere_cast({0, 3, 0}, {0, 3, 0}, 1));
}

TEST(CollisionMeshSphere, EqualFractionsGoToTheLaterTriangle) {
    // Two floors mirrored about x = 0, touched by the falling sphere at their inner edges at once.
    ColModel m = make_col_model({{0.5f, 0, -1}, {0.5f, 0, 1}, {3, 0, 0}, {-0.5f, 0, -1}, {-3, 0, 0}, {-0.5f, 0, 1}},
                                {{0, 1, 2, 1}, {3, 4, 5, 2}});
    const CollisionMesh mesh = mesh_of(m);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    const RayHit h = mesh.sphere_cast({0, 3, 0}, {0, -1, 0}, 1);
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.point, (Float3{-0.5f, 0, 0}));
}

TEST(CollisionMeshQueries, NonFiniteInputAndEmptyMeshGiveNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CollisionMesh empty;
    expect_no_hit(empty.ray_cast({0, 1, 0}, {0, -1, 0}));
    expect_no_hit(empty.sphere_cast({0, 1, 0}, {0, -1, 0}, 0.5f));
    const CollisionMesh mesh = mesh_of(quad_model(0, 4));
    expect_no_hit(mesh.ray_cast({0, nan, 0}, {0, -1, 0}));
    expect_no_hit(mesh.ray_cast({0, 1, 0}, {0, -inf, 0}));
    expect_no_hit(mesh.ray_cast({0, 3e38f, 0}, {0, -3e38f, 0}));
    expect_no_hit(mesh.sphere_cast({0, 1, 0}, {nan, -1, 0}, 0.5f));
    expect_no_hit(mesh.sphere_cast({0, 1, 0}, {0, -1, 0}, nan));
    expect_no_hit(mesh.sphere_cast({0, 3e37f, 0}, {3e37f, -3e37f, 0}, 0.5f));

    struct Case {
        Float3 position, velocity;
        float dt, radius, height;
    } cases[] = {
        {{0, nan, 0}, {1, 0, 0}, 0.1f, 0.4f, 1.8f},
        {{0, 0, 0}, {inf, 0, 0}, 0.1f, 0.4f, 1.8f},
        {{0, 0, 0}, {1, 0, nan}, 0.1f, 0.4f, 1.8f},
        {{0, 0, 0}, {1, 0, 0}, nan, 0.4f, 1.8f},
        {{0, 0, 0}, {1, 0, 0}, 0.1f, inf, 1.8f},
        {{0, 0, 0}, {1, 0, 0}, 0.1f, 0.4f, nan},
    };
    for (const Case& k : cases) {
        for (int step_up = 0; step_up < 2; ++step_up) {
            Float3 p = k.position, v = k.velocity;
            bool grounded = true;
            if (step_up) mesh.move_with_step_up(p, v, k.dt, grounded, k.radius, k.height);
            else mesh.sweep_capsule(p, v, k.dt, grounded, k.radius, k.height);
            EXPECT_EQ(std::memcmp(p.data(), k.position.data(), sizeof p), 0);
            EXPECT_EQ(std::memcmp(v.data(), k.velocity.data(), sizeof v), 0);
            EXPECT_TRUE(grounded);
        }
    }
    // A huge but finite velocity is cut into the most substeps and stays finite.
    Float3 p{0, 0.001f, 0}, v{3e38f, 0, 3e38f};
    bool grounded = false;
    mesh.sweep_capsule(p, v, 1e-30f, grounded, 0.4f, 1.8f);
    EXPECT_TRUE(std::isfinite(p[0]));
    // An empty mesh moves freely.
    p = {0, 0, 0};
    v = {1, -2, 3};
    empty.move_with_step_up(p, v, 0.5f, grounded, 0.4f, 1.8f);
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p[1], -1.0f, 1e-6f);
    EXPECT_NEAR(p[2], 1.5f, 1e-6f);
    EXPECT_FALSE(grounded);
}

TEST(CollisionMeshCapsule, RestingInsideAWallIsPushedOut) {
    // A wall in the plane x = 0 facing -x.
    ColModel wall = make_col_model({{0, 0, -5}, {0, 5, -5}, {0, 0, 5}, {0, 5, 5}}, {{0, 1, 2, 3}, {2, 1, 3, 3}});
    const CollisionMesh mesh = mesh_of(wall);
    Float3 p{-0.2f, 1, 0}, v{0, 0, 0};
    bool grounded = false;
    mesh.sweep_capsule(p, v, 1.0f / 30, grounded, 0.5f, 1.8f);
    EXPECT_NEAR(p[0], -0.5005f, 1e-5f);
    EXPECT_EQ(p[1], 1.0f);
    EXPECT_FALSE(grounded);
    // Walking into it: the velocity loses its component into the wall and keeps the rest.
    p = {-1, 1, 0};
    v = {6, 0, 3};
    mesh.sweep_capsule(p, v, 0.5f, grounded, 0.5f, 1.8f);
    EXPECT_NEAR(p[0], -0.5005f, 1e-3f);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_NEAR(p[2], 1.5f, 1e-4f);
}

TEST(CollisionMeshCapsule, ALongMoveTakesAtMost32Substeps) {
    // Substeps of 0.15625 jump over the contact band (0.06, 0.13) in front of the wall; substeps
    // of 0.1 land in it.
    ColModel wall = make_col_model({{0.13f, 0, -5}, {0.13f, 5, -5}, {0.13f, 0, 5}, {0.13f, 5, 5}},
                                   {{0, 1, 2, 3}, {2, 1, 3, 3}});
    const CollisionMesh mesh = mesh_of(wall);
    Float3 p{0, 1, 0}, v{5, 0, 0};
    bool grounded = false;
    mesh.sweep_capsule(p, v, 1.0f, grounded, 0.07f, 1.0f);
    EXPECT_GT(p[0], 5.0f);
    EXPECT_EQ(v[0], 5.0f);
    p = {0, 1, 0};
    v = {3, 0, 0};
    mesh.sweep_capsule(p, v, 1.0f, grounded, 0.07f, 1.0f);
    EXPECT_NEAR(p[0], 0.13f - 0.0705f, 1e-5f);
    EXPECT_NEAR(v[0], 0.0f, 1e-6f);
}

TEST(CollisionMeshCapsule, GroundSnap) {
    const CollisionMesh mesh = mesh_of(quad_model(0, 1));
    struct Case {
        const char* what;
        float start_y, vy;
        bool grounded_before;
        bool snaps;
    } cases[] = {
        {"falling within 0.025", 0.02f, 0, false, true},
        {"falling from 0.03", 0.03f, 0, false, false},
        {"grounded within 0.24", 0.2f, 0, true, true},
        {"rising", 0.02f, 0.0001f, false, false},
    };
    for (const Case& k : cases) {
        Float3 p{0, k.start_y, 0}, v{0, k.vy, 0};
        bool grounded = k.grounded_before;
        mesh.sweep_capsule(p, v, 1e-6f, grounded, 0.4f, 1.8f);
        EXPECT_EQ(grounded, k.snaps) << k.what;
        if (k.snaps) {
            EXPECT_EQ(p[1], 0.001f) << k.what;
            EXPECT_EQ(v[1], 0.0f) << k.what;
        } else {
            EXPECT_NE(p[1], 0.001f) << k.what;
        }
    }
}

TEST(CollisionMeshStepUp, ClimbsALowLedgeAndNotAHighOne) {
    for (float ledge : {0.3f, 0.7f}) {
        // Floor at 0, a block from x = 1 on with its top at the ledge height and a face toward -x.
        ColModel m = make_col_model(
            {{-5, 0, -5}, {-5, 0, 5}, {1, 0, -5}, {1, 0, 5}, {1, ledge, -5}, {1, ledge, 5}, {6, ledge, -5},
             {6, ledge, 5}},
            {{0, 1, 2, 1}, {2, 1, 3, 1}, {2, 3, 4, 2}, {4, 3, 5, 2}, {4, 5, 6, 1}, {6, 5, 7, 1}});
        const CollisionMesh mesh = mesh_of(m);
        Float3 p{0.5f, 0.001f, 0}, v{4, 0, 0};
        bool grounded = true;
        for (int tick = 0; tick < 15; ++tick) {
            v = {4, v[1] - 0.5f, 0};  // the walker keeps pushing forward, under gravity
            mesh.move_with_step_up(p, v, 1.0f / 30, grounded, 0.25f, 1.8f);
        }
        if (ledge < 0.5f) {
            EXPECT_NEAR(p[1], ledge + 0.001f, 1e-5f) << ledge;
            EXPECT_GT(p[0], 2.0f) << ledge;
            EXPECT_TRUE(grounded);
        } else {
            EXPECT_NEAR(p[1], 0.001f, 1e-5f) << ledge;
            EXPECT_NEAR(p[0], 1.0f - 0.2505f, 1e-4f) << ledge;
        }
    }
}

}  // namespace
}  // namespace pel
