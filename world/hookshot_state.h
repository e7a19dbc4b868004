#pragma once
// The hero's hookshot action: wind-up, pull or swing on a target.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

struct HookshotState {
    std::uint32_t phase = 0;  // 0 none, 1 wind-up, 2 pull, 4 swing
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
