#pragma once
// One live enemy of the level.
#include <cstdint>
#include <vector>

#include "formats/pose_math.h"

namespace pel {

enum class EnemyState : std::uint32_t { idle = 0, alert = 1, chase = 2, attack = 3, hurt = 4, dead = 5 };

struct Enemy {
    std::uint32_t type = 0;  // index into the enemy types
    float health = 0.0f;     // 0 = dead
    std::uint32_t uid = 0;   // uid of the placement
    std::uint32_t detect_area = 0;  // area that wakes it; 0 = sight
    std::uint8_t y_floor = 0;       // keeps its height, no ground probes
    std::uint8_t held_back = 0;
    std::uint8_t junk = 0;      // stands and strikes only
    std::uint8_t provoked = 0;  // one-tick strike request
    std::uint32_t junk_controller = 0;
    Float3 position{};
    Float3 previous_position{};
    Float3 home{};
    Float3 velocity{};
    float heading = 0.0f;
    float previous_heading = 0.0f;
    float state_time = 0.0f;
    float scale = 1.0f;
    float alert_radius = 10.0f;
    float cooldown = 0.0f;
    EnemyState state = EnemyState::idle;
    std::uint8_t grounded = 0;
    std::uint8_t hit_done = 0;
    std::uint8_t inactive = 0;
    float burning = 0.0f;
    float burn_rate = 0.0f;
    float poisoned = 0.0f;
    float poison_rate = 0.0f;
    float frozen = 0.0f;
    std::vector<Float3> path;
    std::uint32_t path_index = 0;
    std::uint32_t path_trigger = 0;
};

}  // namespace pel
