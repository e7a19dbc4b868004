#pragma once
// The per-triangle steps and fixed sequences of the collision queries, shared by the indexed
// queries and by plain scans of the triangle list.
#include <cmath>

#include "world/collision_mesh.h"

namespace pel {

inline bool boxes_apart(const Float3& lo, const Float3& hi, const Float3& box_min, const Float3& box_max) {
    return hi[0] < box_min[0] || hi[1] < box_min[1] || hi[2] < box_min[2] || box_max[0] < lo[0] ||
           box_max[1] < lo[1] || box_max[2] < lo[2];
}

// The segment from + d (whose box is lo .. hi) against one triangle: box reject, then the
// crossing test; t is the crossing's fraction.
bool ray_crosses(const CollisionTriangle& tri, const Float3& from, const Float3& d, const Float3& lo,
                 const Float3& hi, float& t);
void set_ray_hit(RayHit& hit, const CollisionTriangle& tri, const Float3& from, const Float3& d, float t);

// A sphere of the radius moved along from + d (length len; swept box lo .. hi) against one
// triangle, by conservative advancement up to the fraction limit. True when it reaches the
// triangle while moving into it; contact then holds the hit.
bool sphere_contact(const CollisionTriangle& tri, const Float3& from, const Float3& d, float len, float radius,
                    const Float3& lo, const Float3& hi, float limit, RayHit& contact);

// Resolves an upright capsule standing on position against one triangle; true on contact.
bool push_capsule(const CollisionTriangle& tri, Float3& position, Float3& velocity, bool& grounded, float radius,
                  float height);

// A capsule move with a non-finite argument does nothing.
bool capsule_input_finite(const Float3& position, const Float3& velocity, float dt, float radius, float height);

// Substeps of at most 0.1 units, 1 to 32.
int capsule_substeps(const Float3& velocity, float dt);

// After the substeps: a short probe down onto walkable ground while not rising.
template <class RayCast>
void snap_to_ground(Float3& position, Float3& velocity, bool& grounded, bool was_grounded, RayCast ray_cast) {
    if (!(velocity[1] <= 0.0f)) return;
    const Float3 from = {position[0], position[1] + 0.1f, position[2]};
    const Float3 to = {position[0], position[1] - (was_grounded ? 0.24f : 0.025f), position[2]};
    const RayHit ground = ray_cast(from, to);
    if (ground.hit && ground.normal[1] > kWalkableNormalY) {
        position[1] = ground.point[1] + 0.001f;
        velocity[1] = 0.0f;
        grounded = true;
    }
}

// A capsule sweep that, when a grounded walker gains less than half its move, tries again from
// 0.5 higher and keeps that when it gets further and finds walkable ground under it.
template <class Sweep, class RayCast>
void step_up_move(Float3& position, Float3& velocity, float dt, bool& grounded, float radius, float height,
                  Sweep sweep, RayCast ray_cast) {
    if (!capsule_input_finite(position, velocity, dt, radius, height)) return;
    const Float3 start = position;
    const float vx = velocity[0];
    const float vz = velocity[2];
    const bool was_grounded = grounded;
    sweep(position, velocity, dt, grounded, radius, height);
    const float speed = std::hypot(vx, vz);
    const float moved = std::hypot(position[0] - start[0], position[2] - start[2]);
    if (!was_grounded || !(speed * dt >= 1e-4f) || !(moved <= 0.5f * speed * dt)) return;
    Float3 stepped = {start[0], start[1] + 0.5f, start[2]};
    Float3 stepped_velocity = {vx, 0.0f, vz};
    bool stepped_grounded = false;
    sweep(stepped, stepped_velocity, dt, stepped_grounded, radius, height);
    const float moved_up = std::hypot(stepped[0] - start[0], stepped[2] - start[2]);
    if (moved_up <= moved + 1e-4f) return;
    auto probe = [&](float x, float z, RayHit& ground) {
        ground = ray_cast(Float3{x, stepped[1] + 0.1f, z}, Float3{x, stepped[1] - 0.6f, z});
        return ground.hit && ground.normal[1] > kWalkableNormalY && ground.point[1] >= start[1] + 0.05f;
    };
    RayHit ground;
    if (!probe(stepped[0], stepped[2], ground) &&
        !probe(stepped[0] + vx / speed * radius, stepped[2] + vz / speed * radius, ground))
        return;
    position = {stepped[0], ground.point[1] + 0.001f, stepped[2]};
    velocity = stepped_velocity;
    grounded = true;
}

}  // namespace pel
