#include "world/collision_mesh.h"

#include <algorithm>
#include <cmath>

#include "formats/col.h"
#include "world/collision_primitives.h"
#include "world/vector_math.h"

namespace pel {
namespace {

bool make_triangle(const Float3& a, const Float3& b, const Float3& c, float min_area2, std::uint32_t surface,
                   CollisionTriangle& out) {
    // Corners that are not finite cannot be hit; they stay out of the mesh.
    if (!is_finite(a) || !is_finite(b) || !is_finite(c)) return false;
    const Float3 n = cross(sub(b, a), sub(c, a));
    const float n2 = length_squared(n);
    if (!(n2 >= min_area2) || !std::isfinite(n2)) return false;
    out.a = a;
    out.b = b;
    out.c = c;
    out.normal = scale(n, 1.0f / std::sqrt(n2));
    for (int i = 0; i < 3; ++i) {
        out.box_min[i] = std::min({a[i], b[i], c[i]});
        out.box_max[i] = std::max({a[i], b[i], c[i]});
    }
    out.surface = surface;
    return true;
}

bool face_corners(const ColModel& model, const ColFace& face, Float3 corner[3]) {
    for (int i = 0; i < 3; ++i) {
        if (face.indices[i] >= model.vertices.size()) return false;
        const auto& v = model.vertices[face.indices[i]];
        corner[i] = {v[0], v[1], v[2]};
    }
    return true;
}

// A capsule move with a non-finite argument does nothing.
bool capsule_input_finite(const Float3& position, const Float3& velocity, float dt, float radius, float height) {
    return is_finite(position) && is_finite(velocity) && std::isfinite(dt) && std::isfinite(radius) &&
           std::isfinite(height);
}

}  // namespace

void CollisionMesh::build_from_terrain(const ColModel& model) {
    triangles.clear();
    for (const ColFace& face : model.faces) {
        Float3 k[3];
        CollisionTriangle tri;
        if (face_corners(model, face, k) && make_triangle(k[0], k[1], k[2], 1e-12f, face.surface, tri))
            triangles.push_back(tri);
    }
    static_count = triangles.size();
}

void CollisionMesh::add_prop_triangles(std::span<const ObjectCollider> colliders) {
    if (static_count > triangles.size()) static_count = triangles.size();
    triangles.resize(static_count);
    for (const ObjectCollider& collider : colliders) {
        if (!collider.model) continue;
        const ColModel& model = *collider.model;
        for (const ColFace& face : model.faces) {
            Float3 k[3];
            if (!face_corners(model, face, k)) continue;
            for (Float3& p : k) p = transform_point(p, collider.matrix);
            CollisionTriangle tri;
            if (make_triangle(k[0], k[1], k[2], 1e-14f, 0, tri)) triangles.push_back(tri);
        }
    }
}

RayHit CollisionMesh::ray_cast(const Float3& from, const Float3& to) const {
    RayHit hit;
    const Float3 d = sub(to, from);
    if (!is_finite(from) || !is_finite(to) || !is_finite(d)) return hit;
    Float3 lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(from[i], to[i]);
        hi[i] = std::max(from[i], to[i]);
    }
    for (const CollisionTriangle& tri : triangles) {
        if (hi[0] < tri.box_min[0] || hi[1] < tri.box_min[1] || hi[2] < tri.box_min[2] ||
            tri.box_max[0] < lo[0] || tri.box_max[1] < lo[1] || tri.box_max[2] < lo[2])
            continue;
        float t = 0.0f;
        if (!segment_hits_triangle(from, d, tri.a, tri.b, tri.c, t) || !(t < hit.fraction)) continue;
        hit.hit = true;
        hit.fraction = t;
        hit.point = add(from, scale(d, t));
        hit.normal = dot(d, tri.normal) > 0.0f ? scale(tri.normal, -1.0f) : tri.normal;
        hit.surface = tri.surface;
    }
    return hit;
}

RayHit CollisionMesh::sphere_cast(const Float3& from, const Float3& to, float radius) const {
    RayHit hit;
    const Float3 d = sub(to, from);
    if (!is_finite(from) || !is_finite(to) || !is_finite(d)) return hit;
    const float len = length(d);
    if (!(len >= 1e-7f) || !std::isfinite(len) || !std::isfinite(radius) || radius <= 0.0f) return hit;
    Float3 lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(from[i], to[i]) - radius;
        hi[i] = std::max(from[i], to[i]) + radius;
    }
    for (const CollisionTriangle& tri : triangles) {
        if (hi[0] < tri.box_min[0] || hi[1] < tri.box_min[1] || hi[2] < tri.box_min[2] ||
            tri.box_max[0] < lo[0] || tri.box_max[1] < lo[1] || tri.box_max[2] < lo[2])
            continue;
        float s = 0.0f;
        for (int step = 0; step < 32 && s <= hit.fraction; ++step) {
            const Float3 m = add(from, scale(d, s));
            const Float3 q = closest_point_on_triangle(m, tri.a, tri.b, tri.c);
            const Float3 mq = sub(m, q);
            const float dist = length(mq);
            if (dist <= radius + 1e-4f) {
                const Float3 k = dist <= 1e-7f ? tri.normal : scale(mq, 1.0f / dist);
                if (dot(d, k) < -1e-7f) {
                    hit.hit = true;
                    hit.fraction = s;
                    hit.point = q;
                    hit.normal = k;
                    hit.surface = 0;
                }
                break;
            }
            s += std::max((dist - radius) / len, 1e-6f);
        }
    }
    return hit;
}

void CollisionMesh::sweep_capsule(Float3& position, Float3& velocity, float dt, bool& grounded, float radius,
                                  float height) const {
    if (!capsule_input_finite(position, velocity, dt, radius, height)) return;
    const bool was_grounded = grounded;
    grounded = false;
    const float r = radius;
    const float h = height;
    // The count is clamped as a float so that no huge or non-finite length reaches the conversion.
    float steps = std::ceil(length(velocity) * dt / 0.1f);
    if (!(steps >= 1.0f)) steps = 1.0f;
    if (steps > 32.0f) steps = 32.0f;
    const int n = static_cast<int>(steps);
    const float sub_dt = dt / static_cast<float>(n);
    for (int step = 0; step < n; ++step) {
        position = add(position, scale(velocity, sub_dt));
        for (int pass = 0; pass < 4; ++pass) {
            bool resolved = false;
            for (const CollisionTriangle& tri : triangles) {
                const float x = position[0], y = position[1], z = position[2];
                if (!(tri.box_min[0] <= x + r && x - r <= tri.box_max[0] && tri.box_min[2] <= z + r &&
                      z - r <= tri.box_max[2] && tri.box_min[1] <= y + h && y <= tri.box_max[1]))
                    continue;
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
                const Float3 axis = sub(top, p);
                float t = 0.0f;
                if (segment_hits_triangle(p, axis, tri.a, tri.b, tri.c, t)) {
                    on_axis = add(p, scale(axis, t));
                    on_tri = on_axis;
                    best = 0.0f;
                }
                if (!(best < r * r)) continue;
                const float dist = std::sqrt(best);
                Float3 k;
                if (dist > 1e-6f) k = scale(sub(on_axis, on_tri), 1.0f / dist);
                else k = dot(tri.normal, velocity) > 0.0f ? scale(tri.normal, -1.0f) : tri.normal;
                position = add(position, scale(k, r - dist + 0.0005f));
                const float w = dot(velocity, k);
                if (w < 0.0f) velocity = sub(velocity, scale(k, w));
                if (k[1] > kWalkableNormalY) grounded = true;
                resolved = true;
            }
            if (!resolved) break;
        }
    }
    if (velocity[1] <= 0.0f) {
        const Float3 from = {position[0], position[1] + 0.1f, position[2]};
        const Float3 to = {position[0], position[1] - (was_grounded ? 0.24f : 0.025f), position[2]};
        const RayHit ground = ray_cast(from, to);
        if (ground.hit && ground.normal[1] > kWalkableNormalY) {
            position[1] = ground.point[1] + 0.001f;
            velocity[1] = 0.0f;
            grounded = true;
        }
    }
}

void CollisionMesh::move_with_step_up(Float3& position, Float3& velocity, float dt, bool& grounded, float radius,
                                      float height) const {
    if (!capsule_input_finite(position, velocity, dt, radius, height)) return;
    const Float3 start = position;
    const float vx = velocity[0];
    const float vz = velocity[2];
    const bool was_grounded = grounded;
    sweep_capsule(position, velocity, dt, grounded, radius, height);
    const float speed = std::hypot(vx, vz);
    const float moved = std::hypot(position[0] - start[0], position[2] - start[2]);
    if (!was_grounded || !(speed * dt >= 1e-4f) || !(moved <= 0.5f * speed * dt)) return;
    Float3 stepped = {start[0], start[1] + 0.5f, start[2]};
    Float3 stepped_velocity = {vx, 0.0f, vz};
    bool stepped_grounded = false;
    sweep_capsule(stepped, stepped_velocity, dt, stepped_grounded, radius, height);
    const float moved_up = std::hypot(stepped[0] - start[0], stepped[2] - start[2]);
    if (moved_up <= moved + 1e-4f) return;
    auto probe = [&](float x, float z, RayHit& ground) {
        ground = ray_cast({x, stepped[1] + 0.1f, z}, {x, stepped[1] - 0.6f, z});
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
