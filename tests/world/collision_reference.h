#pragma once
// The collision queries as a plain scan of the whole triangle list.
#include "world/collision_mesh.h"

namespace pel::reference {

RayHit ray_cast(const CollisionMesh& mesh, const Float3& from, const Float3& to);
RayHit sphere_cast(const CollisionMesh& mesh, const Float3& from, const Float3& to, float radius);
void sweep_capsule(const CollisionMesh& mesh, Float3& position, Float3& velocity, float dt, bool& grounded,
                   float radius, float height);
void move_with_step_up(const CollisionMesh& mesh, Float3& position, Float3& velocity, float dt, bool& grounded,
                       float radius, float height);

}  // namespace pel::reference
