#pragma once
// The running level's collision triangles (terrain first, then this tick's props) and the
// ray, sphere and capsule queries of gameplay.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/pose_math.h"
#include "world/collision_bvh.h"
#include "world/object_collider.h"

namespace pel {

struct ColModel;

struct CollisionTriangle {
    Float3 a{};
    Float3 b{};
    Float3 c{};
    Float3 normal{};   // (b - a) x (c - a), normalised
    Float3 box_min{};
    Float3 box_max{};
    std::uint32_t surface = 0;  // the terrain face's surface id; 0 for props
};

struct RayHit {
    bool hit = false;
    float fraction = 1.0f;  // 0 at the start of the segment, 1 at its end and without a hit
    Float3 point{};
    Float3 normal{};  // faces the segment's start (ray), or points at the sphere's centre (sphere)
    std::uint32_t surface = 0;
};

// A surface is walkable when its unit normal's y exceeds this.
inline constexpr float kWalkableNormalY = 0.55f;

struct CollisionMesh {
    std::vector<CollisionTriangle> triangles;  // change only through the two builders
    std::uint64_t static_count = 0;            // terrain triangles at the front of the list
    // Indexes over the terrain and over the props, rebuilt by the two builders. When the list
    // was changed behind their back the queries scan it whole.
    CollisionBvh terrain_index;
    CollisionBvh prop_index;

    // Replaces everything by the model's non-degenerate faces.
    void build_from_terrain(const ColModel& model);
    // Keeps the terrain and replaces the props by the colliders' faces under their matrices.
    void add_prop_triangles(std::span<const ObjectCollider> colliders);

    // Nearest triangle crossed by the segment; ties go to the earliest triangle.
    RayHit ray_cast(const Float3& from, const Float3& to) const;
    // First contact of a sphere moved along the segment; ties go to the latest triangle.
    RayHit sphere_cast(const Float3& from, const Float3& to, float radius) const;
    // Collide-and-slide of an upright capsule standing on position (its feet) over dt seconds.
    void sweep_capsule(Float3& position, Float3& velocity, float dt, bool& grounded, float radius,
                       float height) const;
    // sweep_capsule, retried from 0.5 higher when a grounded walker is blocked by a low step.
    void move_with_step_up(Float3& position, Float3& velocity, float dt, bool& grounded, float radius,
                           float height) const;

    bool index_current() const;
};

// The mesh's triangles whose boxes meet a box, for many queries inside it. Its queries answer
// exactly as the mesh's own; one whose reach leaves the box is passed to the mesh.
struct CollisionPatch {
    const CollisionMesh* mesh = nullptr;
    Float3 lo{};
    Float3 hi{};
    std::vector<std::uint32_t> triangles;  // mesh triangle indices, ascending

    void gather(const CollisionMesh& from, const Float3& box_lo, const Float3& box_hi);
    RayHit ray_cast(const Float3& from, const Float3& to) const;
    // Whether the mesh's sphere_cast would hit with a fraction under below; stops at the first
    // such contact.
    bool sphere_blocked(const Float3& from, const Float3& to, float radius, float below) const;

  private:
    RayHit sphere_scan(const Float3& from, const Float3& to, float radius, float stop) const;
};

}  // namespace pel
