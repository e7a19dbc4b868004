#pragma once
// The hero's hookshot action: wind-up, pull or swing on a target.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

enum class HookshotPhase : std::uint32_t { none = 0, wind_up = 1, pull = 2, swing = 4 };

struct HookshotState {
    HookshotPhase phase = HookshotPhase::none;
    Float3 anchor{};
    Float3 pull_start{};
    Float3 swing_velocity{};  // displacement per step while swinging
    Float3 swing_push{};
    float rope_length = 0.0f;
    float rope_rate = 0.0f;
    float rope_target = 0.0f;
    float pull_progress = 0.0f;
    float pull_rate = 0.0f;
    std::uint8_t swing = 0;
    std::uint8_t push_active = 0;
    std::uint8_t release = 0;  // sticky: fire was let go at some tick of the action
};

}  // namespace pel
