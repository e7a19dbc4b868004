/*
 * Returns the world's wrench attack state, covering throw, combo, swing and slam, to idle in one
 * call.
 */
#include "world/world.h"

namespace pel {

void World::reset_attack_state() {
    // Negative, unlike the zeroed speeds below, so idle differs from a time of 0.
    throw_time = -1.0f;
    combo_time = -1.0f;
    attack_speed = 0.0f;
    attack_speed_rate = 0.0f;
    combo_turn_rate = 0.0f;
    wrench_out = 0;
    wrench_released = 0;
    combo_queued = 0;
    swing_enemy_hits.clear();
    swing_prop_hits.clear();
    throw_prop_hits.clear();
    throw_enemy_hits.clear();
    wrench_points_valid = 0;
    slam_phase = SlamPhase::none;
}

}  // namespace pel
