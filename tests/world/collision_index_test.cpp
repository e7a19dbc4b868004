// The indexed queries against the plain scan of the whole list: every answer identical, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/col_writer.h"
#include "authoring/collision_field.h"
#include "formats/col.h"
#include "tests/world/collision_reference.h"
#include "world/collision_mesh.h"

namespace pel {
namespace {

// The inner braces in Random{{99}} seed the base, so each test repeats its own sequence. In below,
// the % n folds a product that reaches n back to 0, which keeps the result a valid index; n must
// not be 0.
struct Random : authoring::FieldRandom {
    std::uint32_t below(std::size_t n) { return static_cast<std::uint32_t>(next() * static_cast<float>(n)) % n; }
};

// Compares the stored bits, not the values: -0 and +0 differ here although == calls them equal,
// and a NaN matches a NaN with the same bits.
std::string bits(const Float3& v) {
    std::string s;
    for (float f : v) s += std::to_string(std::bit_cast<std::uint32_t>(f)) + " ";
    return s;
}

// Puts the whole answer in one string, so a miss must also agree in fraction, point, normal and
// surface, and a failure prints both sides in full.
std::string describe(const RayHit& h) {
    return std::to_string(h.hit) + " " + std::to_string(std::bit_cast<std::uint32_t>(h.fraction)) + " " +
           bits(h.point) + bits(h.normal) + std::to_string(h.surface);
}

// Runs each query on the mesh and on the plain scan in reference, with the scan's answer as the
// expected one. The mesh is held by reference, so props changed between ticks are seen without a
// new Checker. The patch is gathered again into the same object each time, so anything left from
// an earlier gather would show up as a difference.
struct Checker {
    const CollisionMesh& mesh;
    int hits = 0, queries = 0;
    CollisionPatch patch{};

    // A patch gathered around the segment's box grown by grow; a negative grow leaves the
    // query outside it, so the patch passes the query to the mesh.
    void gather_around(const Float3& from, const Float3& to, float grow) {
        // With from 2 and to 5 on an axis, a grow of -0.01 gives 2.01 to 4.99, which leaves out
        // both ends. Where the two are equal the box even turns inside out, with lo above hi.
        Float3 lo{}, hi{};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(from[i], to[i]) - grow;
            hi[i] = std::max(from[i], to[i]) + grow;
        }
        patch.gather(mesh, lo, hi);
    }
    // An ASSERT here leaves only this method, not the loop that called it, so a test has to ask
    // HasFatalFailure itself if it wants to stop.
    void ray(const Float3& from, const Float3& to) {
        const RayHit want = reference::ray_cast(mesh, from, to);
        const RayHit got = mesh.ray_cast(from, to);
        ASSERT_EQ(describe(got), describe(want)) << "ray " << bits(from) << "-> " << bits(to);
        for (const float grow : {0.25f, -0.01f}) {
            gather_around(from, to, grow);
            ASSERT_EQ(describe(patch.ray_cast(from, to)), describe(want)) << "patch ray " << bits(from) << grow;
        }
        hits += want.hit;
        ++queries;
    }
    void sphere(const Float3& from, const Float3& to, float r) {
        const RayHit want = reference::sphere_cast(mesh, from, to, r);
        const RayHit got = mesh.sphere_cast(from, to, r);
        ASSERT_EQ(describe(got), describe(want)) << "sphere " << bits(from) << "-> " << bits(to) << r;
        // The sphere reaches its radius beyond the segment, so the box must grow by that much too.
        // Negative radii are also sent here; without fabs, -0.5 would shrink the box by 0.25 where
        // 0.75 of growth is meant.
        for (const float grow : {std::fabs(r) + 0.25f, -0.01f}) {
            gather_around(from, to, grow);
            // Just above and at the contact's own fraction, and past any fraction.
            const float at = want.fraction, above = std::nextafter(at, 2.0f);
            // The limit is strict: a contact at exactly the given fraction does not block, while
            // the next float above it does. A miss has fraction 1, so with a limit of 2 only
            // want.hit keeps the expected answer false.
            for (const float below : {0.999f, 0.5f, above, at, 2.0f})
                ASSERT_EQ(patch.sphere_blocked(from, to, r, below), want.hit && want.fraction < below)
                    << "blocked " << bits(from) << grow << " " << below;
        }
        hits += want.hit;
        ++queries;
    }
    // The moves write their results into their arguments, so each side gets its own copy of
    // position, velocity and grounded flag, and all three must agree afterwards.
    void capsule(Float3 p, Float3 v, float dt, bool grounded, float r, float h, bool step_up) {
        Float3 p1 = p, v1 = v, p2 = p, v2 = v;
        bool g1 = grounded, g2 = grounded;
        if (step_up) {
            reference::move_with_step_up(mesh, p1, v1, dt, g1, r, h);
            mesh.move_with_step_up(p2, v2, dt, g2, r, h);
        } else {
            reference::sweep_capsule(mesh, p1, v1, dt, g1, r, h);
            mesh.sweep_capsule(p2, v2, dt, g2, r, h);
        }
        ASSERT_EQ(bits(p2) + bits(v2) + std::to_string(g2), bits(p1) + bits(v1) + std::to_string(g1))
            << "capsule " << bits(p) << bits(v) << dt << " " << r << " " << h << " " << step_up;
        // Counts a hit whenever the reference changed the position or the velocity, which free
        // movement does as well.
        hits += p1 != p || v1 != v;
        ++queries;
    }
};

// The seed alone tells one tile from another; the sizes and counts are fixed. The first model is
// moved out of the temporary result before that is destroyed.
ColModel field_tile(std::uint32_t seed) {
    authoring::CollisionFieldLayout layout;
    layout.cells = 20;
    layout.walls = 24;
    layout.overhangs = 12;
    layout.steps = 12;
    layout.seed = seed;
    return std::move(authoring::collision_field(layout)[0]);
}

// t is not limited to 0..1: -0.5 and 1.5 give points half a length beyond either end, which the
// callers use to extend segments past a triangle.
Float3 lerp3(const Float3& a, const Float3& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Segments chosen where the scan's tie and rounding rules matter.
void special_segments(const CollisionMesh& mesh, Random& rnd, Checker& check) {
    for (int i = 0; i < 400; ++i) {
        const CollisionTriangle& t = mesh.triangles[rnd.below(mesh.triangles.size())];
        const Float3 up = {t.normal[0] * 2, t.normal[1] * 2, t.normal[2] * 2};
        const Float3 above_a = {t.a[0] + up[0], t.a[1] + up[1], t.a[2] + up[2]};
        const Float3 below_a = {t.a[0] - up[0], t.a[1] - up[1], t.a[2] - up[2]};
        // The weights are 0.35, 0.35 and 0.3 for a, b and c, so the point lies well inside the
        // triangle, away from its edges.
        const Float3 mid = lerp3(lerp3(t.a, t.b, 0.5f), t.c, 0.3f);
        const Float3 grazing = {mid[0] + t.normal[0] * 1e-6f, mid[1] + t.normal[1] * 1e-6f,
                                mid[2] + t.normal[2] * 1e-6f};
        // Along an edge, exactly and extended; through a shared vertex; ending on a vertex.
        check.ray(t.a, t.b);
        check.ray(lerp3(t.a, t.b, -0.5f), lerp3(t.a, t.b, 1.5f));
        check.ray(above_a, below_a);
        check.ray(above_a, t.a);
        check.ray(t.a, t.a);
        // In the plane, and grazing it.
        check.ray(lerp3(mid, t.b, -3), lerp3(mid, t.c, 3));
        check.ray(lerp3(grazing, t.a, -4), lerp3(grazing, t.b, 4));
        // Moves the far end by a millionth of below_a's coordinates, so a coordinate of 20 gives
        // 2e-5. The line stays almost in the plane, where rounding decides between hit and miss.
        const Float3 tilt = {below_a[0] * 1e-6f, below_a[1] * 1e-6f, below_a[2] * 1e-6f};
        check.ray(lerp3(mid, t.b, -5), {mid[0] + tilt[0] + (t.c[0] - mid[0]) * 5, mid[1] + tilt[1] + (t.c[1] - mid[1]) * 5,
                                        mid[2] + tilt[2] + (t.c[2] - mid[2]) * 5});
        // Spheres along the same lines, radii at and below the limits, spheres touching boxes.
        const float r = rnd.range(0.05f, 1.0f);
        check.sphere(above_a, below_a, r);
        check.sphere(lerp3(mid, t.b, -3), lerp3(mid, t.c, 3), r);
        check.sphere(above_a, below_a, 0.0f);
        check.sphere(above_a, below_a, -r);
        // A positive radius whose square is already 0 in float.
        check.sphere(above_a, below_a, 1e-30f);
        // At a height of 4 neighbouring floats are about 5e-7 apart, so adding 1e-7 changes
        // nothing and the move has no length; nearer to 0 it is a real but tiny move.
        check.sphere(above_a, {above_a[0], above_a[1] + 1e-7f, above_a[2]}, r);
        // Puts the centre one radius beyond the box's upper corner on every axis. During the fall
        // the sphere's own box meets the triangle's box exactly at its x and z limits, where < and
        // <= give different answers.
        const Float3 touch = {t.box_max[0] + r, t.box_max[1] + r, t.box_max[2] + r};
        check.sphere(touch, {touch[0], touch[1] - 8, touch[2]}, r);
        check.sphere({touch[0], touch[1] + 3, t.a[2]}, {touch[0], touch[1] - 3, t.a[2]}, r);
    }
}

void random_queries(Random& rnd, Checker& check, float extent, int count) {
    for (int i = 0; i < count; ++i) {
        // The margin of 2 on every side sends some queries past the edge of the tile.
        const float x = rnd.range(-2, extent + 2), z = rnd.range(-2, extent + 2);
        const float y = authoring::collision_field_height(x, z) + rnd.range(-1, 4);
        const Float3 from = {x, y, z};
        // Half of the segments are short and half long, so both small and wide searches of the
        // index are compared.
        const float len = rnd.next() < 0.5f ? rnd.range(0, 2) : rnd.range(2, 40);
        const Float3 dir = {rnd.range(-1, 1), rnd.range(-1, 1), rnd.range(-1, 1)};
        const Float3 to = {x + dir[0] * len, y + dir[1] * len, z + dir[2] * len};
        check.ray(from, to);
        check.ray(from, {x, y - 5, z});
        check.sphere(from, to, rnd.range(0.01f, 1.5f));
        const Float3 v = {rnd.range(-8, 8), rnd.range(-10, 4), rnd.range(-8, 8)};
        // One move in ten lasts up to 1.5 s; at 8 units per second that is 12 units on one axis,
        // far more than a normal tick covers.
        const float dt = rnd.next() < 0.9f ? 1.0f / 30 : rnd.range(0.1f, 1.5f);
        check.capsule({x, y - 0.5f, z}, v, dt, rnd.next() < 0.5f, rnd.range(0.2f, 0.6f), rnd.range(0.8f, 2.0f),
                      rnd.next() < 0.5f);
    }
}

TEST(CollisionIndex, AnswersAsTheScanOverTerrainAndChangingProps) {
    const ColModel tile = field_tile(3);
    CollisionMesh mesh;
    mesh.build_from_terrain(tile);
    ASSERT_GT(mesh.static_count, 900u);
    const ColModel prop = field_tile(4);
    Random rnd{{99}};
    Checker check{mesh};
    for (int tick = 0; tick < 4; ++tick) {
        // Props move, appear and disappear between ticks.
        std::vector<ObjectCollider> colliders;
        for (int k = 0; k < tick; ++k) {
            ObjectCollider c;
            c.model = &prop;
            // The angle of a given prop grows by 0.4 from tick to tick, so an index kept from the
            // tick before would hold it in the wrong place.
            const float a = 0.4f * static_cast<float>(k + tick);
            // A turn about y scaled by 0.3, with the translation in elements 12 to 14: prop k
            // stands at x = 4k, y = 1, z = 3.
            c.matrix = {0.3f * std::cos(a), 0, -0.3f * std::sin(a), 0, 0, 0.3f, 0, 0,
                        0.3f * std::sin(a), 0, 0.3f * std::cos(a), 0, 4.0f * static_cast<float>(k), 1, 3, 1};
            colliders.push_back(c);
        }
        colliders.push_back({});  // no model
        mesh.add_prop_triangles(colliders);
        special_segments(mesh, rnd, check);
        random_queries(rnd, check, 20, 400);
        // Stops at the first tick that differs, since the failed ASSERT returned only from the
        // Checker's method.
        if (HasFatalFailure()) return;
    }
    // The sample must exercise both outcomes.
    EXPECT_GT(check.hits, check.queries / 10);
    EXPECT_LT(check.hits, check.queries * 9 / 10);
}

TEST(CollisionIndex, WalkersMatchTheScanTickAfterTick) {
    const ColModel tile = field_tile(7);
    CollisionMesh mesh;
    mesh.build_from_terrain(tile);
    Random rnd{{5}};
    for (int walker = 0; walker < 40; ++walker) {
        // Both walkers start from the same state and then each feeds on its own results, so a
        // difference in any tick would carry into later ones.
        Float3 p1 = {rnd.range(2, 18), 0, rnd.range(2, 18)};
        p1[1] = authoring::collision_field_height(p1[0], p1[2]) + 0.2f;
        Float3 v1 = {0, 0, 0}, p2 = p1, v2 = v1;
        bool g1 = false, g2 = false;
        const float heading = rnd.range(0, 6.28f);
        for (int tick = 0; tick < 90; ++tick) {
            // Only the fall speed carries over from the tick before; the horizontal part is set
            // afresh, so a walker keeps pushing against whatever stopped it.
            v1 = {6 * std::sin(heading), v1[1] - 1.0f, 6 * std::cos(heading)};
            v2 = {6 * std::sin(heading), v2[1] - 1.0f, 6 * std::cos(heading)};
            reference::move_with_step_up(mesh, p1, v1, 1.0f / 30, g1, 0.4f, 1.7f);
            mesh.move_with_step_up(p2, v2, 1.0f / 30, g2, 0.4f, 1.7f);
            ASSERT_EQ(bits(p2) + bits(v2) + std::to_string(g2), bits(p1) + bits(v1) + std::to_string(g1))
                << walker << " " << tick;
        }
    }
}

// Push-outs that carry the capsule far from where its triangles were gathered, and a crowd of
// triangles too large to gather.
TEST(CollisionIndex, CapsuleCarriedFarAndCrowdedNeighbourhoods) {
    std::vector<std::array<float, 3>> vertices;
    std::vector<authoring::ColTriangle> faces;
    for (int w = 0; w < 150; ++w) {
        // The walls stand 0.1 apart from x = 0 to 14.9, closer than the capsule's radius of 0.5,
        // so a push out of one leaves it inside others.
        const float x = 0.1f * static_cast<float>(w);
        const auto base = static_cast<std::uint16_t>(vertices.size());
        vertices.insert(vertices.end(), {{x, -1, -3}, {x, 4, -3}, {x, -1, 3}, {x, 4, 3}});
        faces.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 3});
        faces.push_back({static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1),
                         static_cast<std::uint16_t>(base + 3), 3});
    }
    const ColModel walls = authoring::make_col_model(vertices, faces);
    // Both lists are reused, and base has to start from 0 again for the second model. Its 3000
    // triangles need 9000 vertices, which still fit 16-bit indices.
    vertices.clear();
    faces.clear();
    Random rnd{{11}};
    for (int i = 0; i < 3000; ++i) {
        const float x = rnd.range(-1, 1), y = rnd.range(0, 2), z = rnd.range(-1, 1);
        const auto base = static_cast<std::uint16_t>(vertices.size());
        vertices.insert(vertices.end(), {{x, y, z}, {x + 0.2f, y + rnd.range(-0.1f, 0.1f), z}, {x, y + 0.1f, z + 0.2f}});
        faces.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 5});
    }
    const ColModel crowd = authoring::make_col_model(vertices, faces);
    CollisionMesh mesh;
    mesh.build_from_terrain(walls);
    ObjectCollider c;
    c.model = &crowd;
    // Moves the crowd to about x = 29 to 31, clear of the last wall, so each group is tested on
    // its own.
    c.matrix[12] = 30;
    mesh.add_prop_triangles({&c, 1});
    Checker check{mesh};
    for (int i = 0; i < 40; ++i) {
        const float x = rnd.range(-0.2f, 0.5f);
        check.capsule({x, 0, 0}, {rnd.range(-1, 1), 0, rnd.range(-1, 1)}, 1.0f / 30, false, 0.5f, 1.8f, false);
        check.capsule({30 + rnd.range(-0.5f, 0.5f), 0, rnd.range(-0.5f, 0.5f)}, {rnd.range(-3, 3), -1, 0}, 0.1f,
                      true, 0.4f, 1.8f, i % 2 == 0);
        check.sphere({30 + rnd.range(-1, 1), 3, 0}, {30, -1, rnd.range(-1, 1)}, 0.3f);
        check.ray({30 + rnd.range(-1, 1), 3, 0}, {30, -1, rnd.range(-1, 1)});
    }
    // With no velocity at all, any movement comes from the push-outs. The last wall is at 14.9, so
    // a capsule of radius 0.5 is free of it at about 15.4.
    Float3 p = {0.05f, 0, 0}, v = {0, 0, 0};
    bool g = false;
    mesh.sweep_capsule(p, v, 1.0f / 30, g, 0.5f, 1.8f);
    EXPECT_GT(p[0], 15.0f);  // carried well past the first walls in one call
}

TEST(CollisionIndex, TrianglesChangedBehindTheIndexAreStillSeen) {
    CollisionMesh mesh;
    mesh.build_from_terrain(field_tile(2));
    CollisionTriangle roof = mesh.triangles[0];
    // The box has to rise with the corners, or a test against the box would reject the triangle
    // before its corners are looked at.
    for (Float3* p : {&roof.a, &roof.b, &roof.c, &roof.box_min, &roof.box_max}) (*p)[1] += 50;
    roof.surface = 77;
    // Goes straight into the public list, past build_from_terrain and add_prop_triangles, so the
    // queries themselves must cope with a triangle that neither call has seen.
    mesh.triangles.push_back(roof);
    const Float3 centre = {(roof.a[0] + roof.b[0] + roof.c[0]) / 3, 0, (roof.a[2] + roof.b[2] + roof.c[2]) / 3};
    EXPECT_EQ(mesh.ray_cast({centre[0], 60, centre[2]}, {centre[0], 40, centre[2]}).surface, 77u);
    Checker check{mesh};
    check.capsule({centre[0], 49, centre[2]}, {0, 3, 0}, 1.0f / 30, false, 0.4f, 1.8f, false);
}

}  // namespace
}  // namespace pel
