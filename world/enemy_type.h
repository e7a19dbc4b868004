#pragma once
// The per-class tuning and clips that enemies are built from.
#include <array>
#include <cstdint>
#include <string>

#include "formats/anim_bank.h"
#include "formats/skinned_gde.h"

namespace pel {

struct EnemyType {
    std::uint32_t kind = 0;      // 0 Crab, 1 TrainingBot, 2 TMRobotTorsoB, 3 TMRobotHeadB, 4 level class
    std::uint32_t class_id = 0;  // hash_name of the class name
    std::string name;
    SkinnedModel model;          // texture indices into the PlayerAssets list
    AnimBank clips;
    std::array<std::uint32_t, 6> state_clips{};  // idle, alert, chase, attack, hurt, dead
    float radius = 0.45f;
    float height = 1.0f;
    float speed = 2.5f;
    float reach = 1.4f;
    std::int32_t health = 3;
    std::int32_t bolts = 3;
    std::int32_t damage = 1;
    float experience = 0.0f;
    std::uint8_t no_death_clip = 0;

    // The state's entry of state_clips for states 1 to 5; the idle entry otherwise.
    std::uint32_t clip_for_state(std::uint32_t state) const;
    // The state's clip, or null when the index lies outside the clips.
    const AnimClip* state_clip(std::uint32_t state) const;
};

// "idle", "alert", "chase", "attack", "hurt", "dead"; "idle" for any other value.
const char* enemy_state_name(std::int64_t state);

}  // namespace pel
