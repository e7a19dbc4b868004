#pragma once
// Free helpers of the hero's weapons, shots and wrench.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

struct World;
struct Shot;
struct ObjectTarget;
struct RayHit;

// Launch velocity of a lob that lands on the aimed enemy's feet, or range ahead, after flight_time.
Float3 lob_velocity(const World& world, const Float3& origin, float range, float flight_time, Float3* target);
// Moves the shot one step and reports the nearest contact: terrain, an enemy or an object.
bool sweep_shot(const World& world, Shot& shot, float dt, float hit_radius, std::int32_t& enemy,
                const ObjectTarget*& object, RayHit& ray);
// The thrown wrench's easing: 0 at 0 and 1, 1 at 0.5.
float throw_ease(float t);
// The model matrix of an actor at position facing heading.
Mat4 actor_matrix(float heading, const Float3& position);

// The top 24 bits of a random word as a fraction in [0, 1).
inline float unit_random(std::uint32_t r) { return static_cast<float>(r >> 8) * (1.0f / 16777216.0f); }

// The wrench throw's wind-up, in seconds of its clip.
inline constexpr float kWrenchThrowWindUp = 1.1666666f;

}  // namespace pel
