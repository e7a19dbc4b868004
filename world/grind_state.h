#pragma once
// The hero's ride along grind rails.
#include <cstdint>
#include <vector>

#include "formats/pose_math.h"

namespace pel {

using Rail = std::vector<Float3>;

struct GrindState {
    std::vector<Rail> rails;  // rail 0 is the one attached to
    float speed = 0.2f;       // distance along the rail per tick
    float progress = 0.0f;    // arc length along the current rail
    std::int32_t rail = 0;
    std::int32_t sub_state = 0;  // 1 ride, 2 cross, 3 jump, 5 fly off, 6 attack, 7 bomb hit, 8 gate hit
    std::int32_t lean = 0;       // 0 none, 1 left, 2 right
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

}  // namespace pel
