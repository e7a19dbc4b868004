/*
 * Answers ray, sphere and capsule queries by testing each triangle of the mesh in turn. Shared
 * per-triangle functions do the geometry; the code here adds input checks, bounds and loops. The
 * casts carry a best hit through the loop, while the capsule sweep updates position, velocity and
 * grounded in place. The step-up move is built from that sweep and the ray cast.
 */
#include "tests/world/collision_reference.h"

#include <algorithm>

#include "math/vector.h"
#include "world/collision_steps.h"

// The queries as one pass over every triangle in list order: the answers the indexed queries
// must give bit for bit.
namespace pel::reference {

RayHit ray_cast(const CollisionMesh& mesh, const Float3& from, const Float3& to) {
    RayHit hit;
    const Float3 d = sub(to, from);
    // d is checked as well, because two finite ends such as -3e38 and 3e38 differ by more than a
    // float can hold.
    if (!is_finite(from) || !is_finite(to) || !is_finite(d)) return hit;
    Float3 lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(from[i], to[i]);
        hi[i] = std::max(from[i], to[i]);
    }
    for (const CollisionTriangle& tri : mesh.triangles) {
        float t = 0.0f;
        // The strict comparison keeps the earlier triangle when two fractions are equal.
        if (ray_crosses(tri, from, d, lo, hi, t) && t < hit.fraction) set_ray_hit(hit, tri, from, d, t);
    }
    return hit;
}

RayHit sphere_cast(const CollisionMesh& mesh, const Float3& from, const Float3& to, float radius) {
    RayHit hit;
    const Float3 d = sub(to, from);
    if (!is_finite(from) || !is_finite(to) || !is_finite(d)) return hit;
    const float len = length(d);
    // The negated comparison also refuses a NaN length.
    if (!(len >= 1e-7f) || !std::isfinite(len) || !std::isfinite(radius) || radius <= 0.0f) return hit;
    Float3 lo, hi;
    for (int i = 0; i < 3; ++i) {
        // Bounds the whole moving sphere: x from 0 to 4 with radius 1 gives -1 to 5.
        lo[i] = std::min(from[i], to[i]) - radius;
        hi[i] = std::max(from[i], to[i]) + radius;
    }
    for (const CollisionTriangle& tri : mesh.triangles) {
        RayHit contact;
        if (sphere_contact(tri, from, d, len, radius, lo, hi, hit.fraction, contact)) hit = contact;
    }
    return hit;
}

void sweep_capsule(const CollisionMesh& mesh, Float3& position, Float3& velocity, float dt, bool& grounded,
                   float radius, float height) {
    if (!capsule_input_finite(position, velocity, dt, radius, height)) return;
    const bool was_grounded = grounded;
    grounded = false;
    const int n = capsule_substeps(velocity, dt);
    const float sub_dt = dt / static_cast<float>(n);
    for (int step = 0; step < n; ++step) {
        position = add(position, scale(velocity, sub_dt));
        // Leaving one triangle can push the capsule into another, so up to four passes run.
        for (int pass = 0; pass < 4; ++pass) {
            bool resolved = false;
            // The |= keeps push_capsule running for later triangles after one has resolved.
            for (const CollisionTriangle& tri : mesh.triangles)
                resolved |= push_capsule(tri, position, velocity, grounded, radius, height);
            if (!resolved) break;
        }
    }
    snap_to_ground(position, velocity, grounded, was_grounded,
                   [&mesh](const Float3& from, const Float3& to) { return ray_cast(mesh, from, to); });
}

void move_with_step_up(const CollisionMesh& mesh, Float3& position, Float3& velocity, float dt, bool& grounded,
                       float radius, float height) {
    step_up_move(
        position, velocity, dt, grounded, radius, height,
        [&mesh](Float3& p, Float3& v, float t, bool& g, float r, float h) { sweep_capsule(mesh, p, v, t, g, r, h); },
        [&mesh](const Float3& from, const Float3& to) { return ray_cast(mesh, from, to); });
}

}  // namespace pel::reference
