#pragma once
// A simple bolt: the hero's blaster shots and enemy gunners' shots.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

struct Projectile {
    Float3 position{};
    Float3 velocity{};            // units per second
    float life = 0;               // seconds left; at or below 0 removed at the next update
    std::uint8_t hostile = 0;     // 1: fired at the hero
    Float3 previous_position{};   // at the start of the last update (tracer tail)
    Float3 launch_position{};     // when first updated; source point of its hits
    float age = 0;                // seconds since launch
    float hit_fraction = 1;       // of the last step travelled before the hit
};

}  // namespace pel
