#pragma once
// A weapon shot, bomb, mine, creature or armour effect in flight.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

struct Shot {
    std::uint8_t kind = 0;
    std::uint8_t weapon = 0;  // weapon that spawned it
    std::uint8_t state = 0;   // per-kind sub-state
    Float3 position{};
    Float3 previous{};  // at the start of the tick
    Float3 velocity{};  // units per second
    float age = 0.0f;   // seconds of flight (the delay does not count)
    float life = 0.0f;  // negative marks the record for removal
    float damage = 0.0f;
    float radius = 0.0f;
    float gravity = 0.0f;
    float spin = 0.0f;
    float delay = 0.0f;  // seconds at the muzzle before it flies
    float yaw = 0.0f;
    float growth = 0.0f;
    float max_radius = 0.0f;
    std::int32_t target = -1;     // enemy index followed; -1 none
    std::uint32_t model_hash = 0;  // class name hash of the drawn model; 0 none
};

}  // namespace pel
