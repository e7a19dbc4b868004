/*
 * Tests a ray, a moving sphere or a standing capsule against one triangle, rejecting by bounding
 * box before the costlier geometry. For rays, ray_crosses only finds the fraction and set_ray_hit
 * fills the result, so a caller can compare fractions in between. push_capsule changes position
 * and velocity in place, so each later triangle meets the corrected capsule and the order of
 * triangles can matter.
 */
#include "world/collision_steps.h"

#include <algorithm>

#include "math/vector.h"
#include "world/collision_primitives.h"

namespace pel {

bool ray_crosses(const CollisionTriangle& tri, const Float3& from, const Float3& d, const Float3& lo,
                 const Float3& hi, float& t) {
    return !boxes_apart(lo, hi, tri.box_min, tri.box_max) && segment_hits_triangle(from, d, tri.a, tri.b, tri.c, t);
}

void set_ray_hit(RayHit& hit, const CollisionTriangle& tri, const Float3& from, const Float3& d, float t) {
    hit.hit = true;
    hit.fraction = t;
    hit.point = add(from, scale(d, t));
    hit.normal = dot(d, tri.normal) > 0.0f ? scale(tri.normal, -1.0f) : tri.normal;
    hit.surface = tri.surface;
}

// Advances by the current gap, which cannot carry the sphere through the triangle. With len 10,
// radius 1 and a face 5 ahead, the first step is 4 / 10 and contact follows at s = 0.4. len must
// be the non-zero length of d; contact is written only on success.
bool sphere_contact(const CollisionTriangle& tri, const Float3& from, const Float3& d, float len, float radius,
                    const Float3& lo, const Float3& hi, float limit, RayHit& contact) {
    if (boxes_apart(lo, hi, tri.box_min, tri.box_max)) return false;
    float s = 0.0f;
    for (int step = 0; step < 32 && s <= limit; ++step) {
        const Float3 m = add(from, scale(d, s));
        const Float3 q = closest_point_on_triangle(m, tri.a, tri.b, tri.c);
        const Float3 mq = sub(m, q);
        const float dist = length(mq);
        if (dist <= radius + 1e-4f) {
            // With the centre on the triangle there is no direction to normalise, so the face
            // normal stands in.
            const Float3 k = dist <= 1e-7f ? tri.normal : scale(mq, 1.0f / dist);
            if (!(dot(d, k) < -1e-7f)) return false;  // touching while moving away
            contact.hit = true;
            contact.fraction = s;
            contact.point = q;
            contact.normal = k;
            contact.surface = 0;
            return true;
        }
        // The minimum keeps s growing on long segments, where a small gap divided by len would be
        // tiny.
        s += std::max((dist - radius) / len, 1e-6f);
    }
    return false;
}

bool push_capsule(const CollisionTriangle& tri, Float3& position, Float3& velocity, bool& grounded, float r,
                  float h) {
    const float x = position[0], y = position[1], z = position[2];
    if (!(tri.box_min[0] <= x + r && x - r <= tri.box_max[0] && tri.box_min[2] <= z + r && z - r <= tri.box_max[2] &&
          tri.box_min[1] <= y + h && y <= tri.box_max[1]))
        return false;
    // The axis stops one radius short of feet and head: radius 0.3 and height 1.8 give y + 0.3 to
    // y + 1.5.
    const Float3 p = {x, y + r, z};
    const Float3 top = {x, y + h - r, z};
    Float3 on_axis = p;
    Float3 on_tri = closest_point_on_triangle(p, tri.a, tri.b, tri.c);
    float best = length_squared(sub(on_axis, on_tri));
    const Float3 top_q = closest_point_on_triangle(top, tri.a, tri.b, tri.c);
    const float top_d = length_squared(sub(top, top_q));
    if (top_d < best) {
        best = top_d;
        on_axis = top;
        on_tri = top_q;
    }
    const Float3* edges[3][2] = {{&tri.a, &tri.b}, {&tri.b, &tri.c}, {&tri.c, &tri.a}};
    for (const auto& e : edges) {
        Float3 c1, c2;
        closest_points_segments(p, top, *e[0], *e[1], c1, c2);
        const float ed = length_squared(sub(c1, c2));
        if (ed < best) {
            best = ed;
            on_axis = c1;
            on_tri = c2;
        }
    }
    // An axis piercing the face's interior can be far from every edge and have both ends far from
    // the face, so the crossing is tested separately and counts as distance 0.
    const Float3 axis = sub(top, p);
    float t = 0.0f;
    if (segment_hits_triangle(p, axis, tri.a, tri.b, tri.c, t)) {
        on_axis = add(p, scale(axis, t));
        on_tri = on_axis;
        best = 0.0f;
    }
    if (!(best < r * r)) return false;
    const float dist = std::sqrt(best);
    Float3 k;
    if (dist > 1e-6f) k = scale(sub(on_axis, on_tri), 1.0f / dist);
    else k = dot(tri.normal, velocity) > 0.0f ? scale(tri.normal, -1.0f) : tri.normal;
    // The extra 0.0005 leaves a gap, so the same contact is not found again at once: radius 0.3
    // and distance 0.25 push by 0.0505.
    position = add(position, scale(k, r - dist + 0.0005f));
    const float w = dot(velocity, k);
    // Removes only the part of the velocity going into the surface, so (3,-4,0) on a floor becomes
    // (3,0,0).
    if (w < 0.0f) velocity = sub(velocity, scale(k, w));
    // Uses the contact direction, not the face normal. grounded is only ever set here, so clearing
    // it is up to the caller.
    if (k[1] > kWalkableNormalY) grounded = true;
    return true;
}

bool capsule_input_finite(const Float3& position, const Float3& velocity, float dt, float radius, float height) {
    return is_finite(position) && is_finite(velocity) && std::isfinite(dt) && std::isfinite(radius) &&
           std::isfinite(height);
}

int capsule_substeps(const Float3& velocity, float dt) {
    // Clamped as a float, so that no huge or non-finite length reaches the conversion.
    float steps = std::ceil(length(velocity) * dt / 0.1f);
    // Also turns NaN and a zero or negative dt into one step. A speed of 10 over 0.025 gives 2.5,
    // rounded up to 3.
    if (!(steps >= 1.0f)) steps = 1.0f;
    if (steps > 32.0f) steps = 32.0f;
    return static_cast<int>(steps);
}

}  // namespace pel
