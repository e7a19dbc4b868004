#include "world/collision_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/col.h"
#include "math/vector.h"
#include "world/collision_bvh.h"
#include "world/collision_primitives.h"
#include "world/collision_steps.h"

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

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

float max_abs(const Float3& a, const Float3& b) {
    float m = 0.0f;
    for (int i = 0; i < 3; ++i) m = std::max({m, std::fabs(a[i]), std::fabs(b[i])});
    return m;
}

// A segment from + d t for the slab tests of the tree walks.
struct Slab {
    Float3 from{};
    Float3 inverse{};
    bool flat[3] = {false, false, false};  // too little motion along the axis to divide by

    Slab(const Float3& start, const Float3& d) : from(start) {
        for (int a = 0; a < 3; ++a) {
            flat[a] = !(std::fabs(d[a]) >= 1e-30f);
            inverse[a] = flat[a] ? 0.0f : 1.0f / d[a];
        }
    }

    // Parameter at which the segment enters the node's box grown by margin, or infinity when the
    // line misses it or meets it only outside [0, 1] (with slack).
    float entry(const CollisionBvhNode& node, float margin) const { return entry(node.lo, node.hi, margin); }

    float entry(const Float3& box_lo, const Float3& box_hi, float margin) const {
        float t0 = -kInfinity, t1 = kInfinity;
        for (int a = 0; a < 3; ++a) {
            const float lo = box_lo[a] - margin, hi = box_hi[a] + margin;
            if (flat[a]) {
                if (from[a] < lo || from[a] > hi) return kInfinity;
                continue;
            }
            float ta = (lo - from[a]) * inverse[a];
            float tb = (hi - from[a]) * inverse[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (!(t0 <= t1) || t1 < -1e-4f || t0 > 1.0001f) return kInfinity;
        return t0;
    }
};

// Walks the tree nearest child first. margin(node) grows a node's box, limit() is the current
// cut-off parameter (entries beyond it are skipped), leaf(index) handles one triangle.
template <class Apart, class Margin, class Limit, class Leaf>
void walk_segment(const CollisionBvh& bvh, const Slab& slab, Apart apart, Margin margin, Limit limit, Leaf leaf) {
    if (bvh.nodes.empty()) return;
    struct Entry {
        std::uint32_t node;
        float t;
    };
    Entry stack[CollisionBvh::kMaxDepth + 2];
    int top = 0;
    auto enter = [&](std::uint32_t index) {
        const CollisionBvhNode& node = bvh.nodes[index];
        if (apart(node)) return kInfinity;
        return slab.entry(node, margin(node));
    };
    const float t_root = enter(0);
    if (t_root == kInfinity) return;
    stack[top++] = {0, t_root};
    while (top > 0) {
        const Entry e = stack[--top];
        if (e.t > limit(bvh.nodes[e.node])) continue;
        const CollisionBvhNode& node = bvh.nodes[e.node];
        if (node.count > 0) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) leaf(bvh.order[i]);
            continue;
        }
        const std::uint32_t near_child = e.node + 1, far_child = node.first;
        const float t_near = enter(near_child), t_far = enter(far_child);
        Entry first{near_child, t_near}, second{far_child, t_far};
        if (t_far < t_near) std::swap(first, second);
        if (second.t != kInfinity) stack[top++] = second;
        if (first.t != kInfinity) stack[top++] = first;
    }
}

// Calls visit(index) for the tree's triangles whose boxes meet lo .. hi until it returns false;
// false when it was stopped.
template <class Visit>
bool visit_box(const CollisionBvh& bvh, const std::vector<CollisionTriangle>& triangles, const Float3& lo,
               const Float3& hi, Visit visit) {
    if (bvh.nodes.empty()) return true;
    std::uint32_t stack[CollisionBvh::kMaxDepth + 2];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const CollisionBvhNode& node = bvh.nodes[stack[--top]];
        if (boxes_apart(lo, hi, node.lo, node.hi)) continue;
        if (node.count == 0) {
            stack[top++] = node.first;
            stack[top++] = static_cast<std::uint32_t>(&node - bvh.nodes.data()) + 1;
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            const CollisionTriangle& tri = triangles[bvh.order[i]];
            if (!boxes_apart(lo, hi, tri.box_min, tri.box_max) && !visit(bvh.order[i])) return false;
        }
    }
    return true;
}

// The nearest hit of one segment; equal fractions go to the lower triangle index.
struct RayQuery {
    const std::vector<CollisionTriangle>& triangles;
    Float3 from{}, d{}, lo{}, hi{};
    RayHit hit;
    std::uint32_t best = kNone;

    RayQuery(const std::vector<CollisionTriangle>& list, const Float3& start, const Float3& end)
        : triangles(list), from(start), d(sub(end, start)) {}

    void test(std::uint32_t index) {
        float t = 0.0f;
        if (!ray_crosses(triangles[index], from, d, lo, hi, t)) return;
        if (!(t < hit.fraction || (best != kNone && t == hit.fraction && index < best))) return;
        best = index;
        set_ray_hit(hit, triangles[index], from, d, t);
    }
};

// The first contact of a moving sphere; equal fractions go to the higher triangle index.
struct SphereQuery {
    const std::vector<CollisionTriangle>& triangles;
    Float3 from{}, d{}, lo{}, hi{};
    float len = 0.0f, radius = 0.0f;
    RayHit hit;
    std::uint32_t best = kNone;

    SphereQuery(const std::vector<CollisionTriangle>& list, const Float3& start, const Float3& end)
        : triangles(list), from(start), d(sub(end, start)) {}

    void test(std::uint32_t index) {
        // A contact beyond the best so far cannot win.
        RayHit contact;
        if (!sphere_contact(triangles[index], from, d, len, radius, lo, hi, hit.fraction, contact)) return;
        if (!(contact.fraction < hit.fraction || best == kNone || index > best)) return;
        best = index;
        hit = contact;
    }
};

// The triangles a capsule may touch while it stays near where they were gathered, in list
// order. Gathering is done again when the capsule leaves that neighbourhood; with too many
// triangles in it the whole list is walked instead.
struct CapsuleCandidates {
    static constexpr std::uint32_t kCapacity = 2048;

    const CollisionMesh& mesh;
    float radius = 0.0f, height = 0.0f, reach = 0.0f;  // radius and height as magnitudes
    Float3 centre{};
    float slack = 0.0f;
    bool all = false;
    std::uint32_t count = 0;
    std::uint32_t list[kCapacity];

    CapsuleCandidates(const CollisionMesh& m, float r, float h) : mesh(m), radius(std::fabs(r)), height(std::fabs(h)) {}

    bool near_centre(const Float3& p) const {
        for (int a = 0; a < 3; ++a)
            if (!(std::fabs(p[a] - centre[a]) <= reach - slack)) return false;
        return true;
    }

    void gather(const Float3& p) {
        centre = p;
        slack = 1e-4f * (1.0f + max_abs(p, p) + reach + radius + height);
        const Float3 lo = {p[0] - reach - radius, p[1] - reach, p[2] - reach - radius};
        const Float3 hi = {p[0] + reach + radius, p[1] + reach + height, p[2] + reach + radius};
        count = 0;
        all = false;
        for (const CollisionBvh* bvh : {&mesh.terrain_index, &mesh.prop_index}) {
            if (all) break;
            const std::uint32_t begin = count;
            visit_box(*bvh, mesh.triangles, lo, hi, [&](std::uint32_t index) {
                if (count == kCapacity) {
                    all = true;
                    return false;
                }
                list[count++] = index;
                return true;
            });
            std::sort(list + begin, list + count);
        }
    }
};

}  // namespace

bool CollisionMesh::index_current() const {
    return terrain_index.first == 0 && terrain_index.count == static_count && prop_index.first == static_count &&
           static_count + prop_index.count == triangles.size();
}

void CollisionMesh::build_from_terrain(const ColModel& model) {
    triangles.clear();
    for (const ColFace& face : model.faces) {
        Float3 k[3];
        CollisionTriangle tri;
        if (face_corners(model, face, k) && make_triangle(k[0], k[1], k[2], 1e-12f, face.surface, tri))
            triangles.push_back(tri);
    }
    static_count = triangles.size();
    terrain_index.build(triangles.data(), 0, static_count);
    prop_index.build(triangles.data(), static_count, 0);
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
    prop_index.build(triangles.data(), static_count, triangles.size() - static_count);
}


namespace {

// Fills the query's box; false when the segment can hit nothing.
bool start_ray(RayQuery& q, const Float3& from, const Float3& to) {
    if (!is_finite(from) || !is_finite(to) || !is_finite(q.d)) return false;
    if (q.d[0] == 0.0f && q.d[1] == 0.0f && q.d[2] == 0.0f) return false;  // a point crosses nothing
    for (int i = 0; i < 3; ++i) {
        q.lo[i] = std::min(from[i], to[i]);
        q.hi[i] = std::max(from[i], to[i]);
    }
    return true;
}

// Fills the query's length, radius and swept box; false when the sphere can hit nothing.
bool start_sphere(SphereQuery& q, const Float3& from, const Float3& to, float radius) {
    if (!is_finite(from) || !is_finite(to) || !is_finite(q.d)) return false;
    q.len = length(q.d);
    q.radius = radius;
    if (!(q.len >= 1e-7f) || !std::isfinite(q.len) || !std::isfinite(radius) || radius <= 0.0f) return false;
    for (int i = 0; i < 3; ++i) {
        q.lo[i] = std::min(from[i], to[i]) - radius;
        q.hi[i] = std::max(from[i], to[i]) + radius;
    }
    return true;
}

bool box_inside(const Float3& lo, const Float3& hi, const Float3& outer_lo, const Float3& outer_hi) {
    for (int i = 0; i < 3; ++i)
        if (!(lo[i] >= outer_lo[i] && hi[i] <= outer_hi[i])) return false;
    return true;
}

}  // namespace

RayHit CollisionMesh::ray_cast(const Float3& from, const Float3& to) const {
    RayQuery q(triangles, from, to);
    if (!start_ray(q, from, to)) return q.hit;
    if (!index_current()) {
        for (std::uint32_t i = 0; i < triangles.size(); ++i) q.test(i);
        return q.hit;
    }
    // A hit reported by the triangle test lies on the segment within rounding of the exact
    // crossing; the margin bounds that error for the node's longest edge (the test divides by a
    // determinant of at least 1e-8) plus the rounding of the slab test itself.
    const float len = length(q.d);
    const float err = 2e-6f * len;
    const float round = 1e-5f * (1.0f + max_abs(from, to));
    const Slab slab(from, q.d);
    auto apart = [&](const CollisionBvhNode& n) { return boxes_apart(q.lo, q.hi, n.lo, n.hi); };
    auto margin = [&](const CollisionBvhNode& n) { return err * n.edge * n.edge * (len + n.edge) + round; };
    auto limit = [&](const CollisionBvhNode& n) { return q.hit.fraction + margin(n) / len + 1e-5f; };
    auto leaf = [&](std::uint32_t i) { q.test(i); };
    walk_segment(terrain_index, slab, apart, margin, limit, leaf);
    walk_segment(prop_index, slab, apart, margin, limit, leaf);
    return q.hit;
}

RayHit CollisionMesh::sphere_cast(const Float3& from, const Float3& to, float radius) const {
    SphereQuery q(triangles, from, to);
    if (!start_sphere(q, from, to, radius)) return q.hit;
    if (!index_current()) {
        for (std::uint32_t i = 0; i < triangles.size(); ++i) q.test(i);
        return q.hit;
    }
    // A contact puts the centre within radius + 1e-4 of a point of the triangle, give or take
    // the rounding of the closest point and of the centre along the segment.
    const float round = 1e-5f * (1.0f + max_abs(from, to) + radius);
    const float reach = radius + 1e-4f + round;
    const Slab slab(from, q.d);
    auto apart = [&](const CollisionBvhNode& n) { return boxes_apart(q.lo, q.hi, n.lo, n.hi); };
    auto margin = [&](const CollisionBvhNode& n) { return reach + 1e-5f * n.edge; };
    auto limit = [&](const CollisionBvhNode& n) { return q.hit.fraction + (round + 1e-5f * n.edge) / q.len + 1e-5f; };
    auto leaf = [&](std::uint32_t i) { q.test(i); };
    walk_segment(terrain_index, slab, apart, margin, limit, leaf);
    walk_segment(prop_index, slab, apart, margin, limit, leaf);
    return q.hit;
}

// Every triangle a query can touch meets its box, so with that box inside the patch's the
// gathered triangles, scanned in list order, give the answer of a scan of the whole list.
void CollisionPatch::gather(const CollisionMesh& from, const Float3& box_lo, const Float3& box_hi) {
    mesh = &from;
    triangles.clear();
    if (!from.index_current()) {
        lo = {kInfinity, kInfinity, kInfinity};  // nothing is inside: every query goes to the mesh
        hi = {-kInfinity, -kInfinity, -kInfinity};
        return;
    }
    lo = box_lo;
    hi = box_hi;
    for (const CollisionBvh* bvh : {&from.terrain_index, &from.prop_index}) {
        const std::size_t begin = triangles.size();
        visit_box(*bvh, from.triangles, lo, hi, [this](std::uint32_t index) {
            triangles.push_back(index);
            return true;
        });
        std::sort(triangles.begin() + static_cast<std::ptrdiff_t>(begin), triangles.end());
    }
}

RayHit CollisionPatch::ray_cast(const Float3& from, const Float3& to) const {
    if (!mesh) return {};
    RayQuery q(mesh->triangles, from, to);
    if (!start_ray(q, from, to)) return q.hit;
    if (!box_inside(q.lo, q.hi, lo, hi)) return mesh->ray_cast(from, to);
    for (const std::uint32_t i : triangles) q.test(i);
    return q.hit;
}

bool CollisionPatch::sphere_blocked(const Float3& from, const Float3& to, float radius, float below) const {
    const RayHit h = sphere_scan(from, to, radius, below);
    return h.hit && h.fraction < below;
}

RayHit CollisionPatch::sphere_scan(const Float3& from, const Float3& to, float radius, float stop) const {
    if (!mesh) return {};
    SphereQuery q(mesh->triangles, from, to);
    if (!start_sphere(q, from, to, radius)) return q.hit;
    if (!box_inside(q.lo, q.hi, lo, hi)) return mesh->sphere_cast(from, to, radius);
    // A contact puts the centre within radius + 1e-4 of the triangle, a few rounding steps
    // aside. A triangle whose plane both ends lie well beyond on one side, or whose box grown
    // well beyond that the segment misses, is not touched.
    const float round = 0.05f + 2e-5f * (1.0f + max_abs(from, to) + radius);
    const float clear = radius + round + 1e-4f * (1.0f + max_abs(from, to));
    const Slab slab(from, q.d);
    for (const std::uint32_t i : triangles) {
        const CollisionTriangle& tri = mesh->triangles[i];
        if (boxes_apart(q.lo, q.hi, tri.box_min, tri.box_max)) continue;
        const float above_from = dot(sub(from, tri.a), tri.normal), above_to = dot(sub(to, tri.a), tri.normal);
        if ((above_from > clear && above_to > clear) || (above_from < -clear && above_to < -clear)) continue;
        const float extent = std::max({tri.box_max[0] - tri.box_min[0], tri.box_max[1] - tri.box_min[1],
                                       tri.box_max[2] - tri.box_min[2]});
        if (slab.entry(tri.box_min, tri.box_max, radius + round + 2e-5f * extent) == kInfinity) continue;
        q.test(i);
        // The fraction only falls, so once below stop the answer to "below stop?" is known.
        if (q.hit.hit && q.hit.fraction < stop) break;
    }
    return q.hit;
}

void CollisionMesh::sweep_capsule(Float3& position, Float3& velocity, float dt, bool& grounded, float radius,
                                  float height) const {
    if (!capsule_input_finite(position, velocity, dt, radius, height)) return;
    const bool was_grounded = grounded;
    grounded = false;
    const float travel = length(velocity) * dt;
    const int n = capsule_substeps(velocity, dt);
    const float sub_dt = dt / static_cast<float>(n);

    // Contacts only take speed away, so the moves stay within |velocity| |dt| of the start; the
    // rest of the reach leaves room for push-outs before the triangles are gathered again.
    CapsuleCandidates near(*this, radius, height);
    near.reach = std::fabs(travel) * 1.001f + std::fabs(radius) + 0.25f;
    const bool indexed = index_current() && std::isfinite(near.reach) && near.reach < 1e6f;
    if (indexed) near.gather(position);
    if (!indexed || near.all) near.all = true;

    for (int step = 0; step < n; ++step) {
        position = add(position, scale(velocity, sub_dt));
        for (int pass = 0; pass < 4; ++pass) {
            bool resolved = false;
            if (near.all) {
                for (const CollisionTriangle& tri : triangles)
                    resolved |= push_capsule(tri, position, velocity, grounded, radius, height);
            } else {
                // Every triangle before the cursor has had its turn in this pass.
                std::uint32_t cursor = 0;
                std::uint32_t i = 0;
                if (!near.near_centre(position)) near.gather(position);
                while (!near.all && i < near.count) {
                    const std::uint32_t index = near.list[i++];
                    cursor = index + 1;
                    if (!push_capsule(triangles[index], position, velocity, grounded, radius, height)) continue;
                    resolved = true;
                    if (!near.near_centre(position)) {
                        near.gather(position);
                        i = static_cast<std::uint32_t>(std::lower_bound(near.list, near.list + near.count, cursor) -
                                                       near.list);
                    }
                }
                if (near.all) {
                    for (std::size_t j = cursor; j < triangles.size(); ++j)
                        resolved |= push_capsule(triangles[j], position, velocity, grounded, radius, height);
                }
            }
            if (!resolved) break;
        }
    }
    snap_to_ground(position, velocity, grounded, was_grounded,
                   [this](const Float3& from, const Float3& to) { return ray_cast(from, to); });
}

void CollisionMesh::move_with_step_up(Float3& position, Float3& velocity, float dt, bool& grounded, float radius,
                                      float height) const {
    step_up_move(
        position, velocity, dt, grounded, radius, height,
        [this](Float3& p, Float3& v, float t, bool& g, float r, float h) { sweep_capsule(p, v, t, g, r, h); },
        [this](const Float3& from, const Float3& to) { return ray_cast(from, to); });
}

}  // namespace pel
