#pragma once
// The hero's slide along a path.
#include <cstdint>
#include <vector>

#include "formats/pose_math.h"

namespace pel {

enum class SlidePhase : std::int32_t { idle, following, gliding_out };

struct SlidePath {
    std::vector<Float3> points;
    float speed = 0.4f;  // distance along the path per tick
    float progress = 0.0f;
    SlidePhase phase = SlidePhase::idle;
    Float3 position_rate{};
    Float3 direction{0.0f, 0.0f, 1.0f};
    Float3 direction_rate{};
    Float3 target_direction{0.0f, 0.0f, 1.0f};
    Float3 exit_point{};
};

// Two damped sub-steps of the unit direction d toward target per axis, then renormalised.
void ease_direction(Float3& d, Float3& rate, const Float3& target);

}  // namespace pel
