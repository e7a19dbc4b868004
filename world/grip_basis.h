#pragma once
// The hero's frame while walking on magnetic surfaces with the gripboots.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

// A gripboots jump: off the surface, then back onto it.
enum class GripJump : std::int32_t { on_surface, away, falling_back };

struct GripBasis {
    Float3 target_up{0.0f, 1.0f, 0.0f};  // normal of the surface last stood on
    Float3 up{0.0f, 1.0f, 0.0f};         // eased toward target_up
    Float3 forward{0.0f, 0.0f, 1.0f};
    Float3 view{0.0f, 0.0f, 1.0f};  // reference direction of the stick
    Float3 jump_velocity{};
    float speed = 0.0f;
    float lock_timer = 0.0f;        // a hard landing ignores the stick meanwhile
    GripJump jump_phase = GripJump::on_surface;
    std::uint8_t running = 0;

    // The unit vector of v without its component along up; fallback when that is tiny.
    Float3 project_on_surface_plane(const Float3& v, const Float3& fallback) const;
};

// v cos(angle) + (axis x v) sin(angle): exact for a unit axis and v perpendicular to it.
Float3 rotate_about_axis(const Float3& v, const Float3& axis, float angle);

}  // namespace pel
