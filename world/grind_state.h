#pragma once
// The hero's ride along grind rails.
#include <cstdint>
#include <vector>

#include "formats/pose_math.h"

namespace pel {

using Rail = std::vector<Float3>;

// What the hero does on the rail.
enum class GrindMove : std::int32_t {
    none = 0,
    ride = 1,
    cross = 2,  // the jump across to another rail
    jump = 3,
    fly_off = 5,
    attack = 6,
    bomb_hit = 7,
    gate_hit = 8,
};
enum class GrindLean : std::int32_t { none, left, right };

struct GrindState {
    std::vector<Rail> rails;  // rail 0 is the one attached to
    float speed = 0.2f;       // distance along the rail per tick
    float progress = 0.0f;    // arc length along the current rail
    std::int32_t rail = 0;
    GrindMove sub_state = GrindMove::none;
    GrindLean lean = GrindLean::none;
    std::int32_t clip = 66;      // hero clip of the ride
    Float3 position{};
    Float3 position_rate{};
    Float3 direction{0.0f, 0.0f, 1.0f};
    Float3 direction_rate{};
    Float3 leave_velocity{};
    float height = 0.0f;
    float vertical_speed = 0.0f;
    float gravity = 0.0f;
    float switch_timer = 0.0f;
    float back_speed = 0.0f;
    float attack_ticks = 0.0f;
    float hit_cooldown = 0.0f;
    float leave_height = 0.0f;
    Float3 step{};
    std::uint8_t fell_off = 0;
    std::uint32_t jumps = 0;
    std::uint32_t switches = 0;
    std::uint32_t attacks = 0;
    std::uint32_t hits = 0;
};

// Squared distance of p to the polyline; arc and segment are written only on improvement.
// Fewer than two points give 1e30.
float project_on_polyline(const Rail& line, const Float3& p, float& arc, std::uint64_t& segment);
// The point at arc length s; past the end, 2 units beyond the last point.
Float3 point_along_polyline(const Rail& line, float s, std::uint64_t& segment, bool& past_end);

}  // namespace pel
