/*
 * Carries the hero through a hookshot: a wind-up facing the anchor, then either a straight pull
 * towards it or a swing on a rope, and finally a launch. The phase in the shared hookshot state
 * picks the branch on each call, and the anchor, swing and rope_target must be set before the
 * wind-up ends. Pull and swing advance in whole steps of 1/30 s, so their rates and swing_velocity
 * are per step, not per second. Both end by filling the launch fields, from which the controller
 * flies him on until he lands.
 */
#include <algorithm>
#include <cmath>

#include "input/pad_state.h"
#include "math/vector.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr std::uint32_t kHookshotWeapon = 14;
constexpr float kWindUp = 0.9666667f;  // twice the wind-up time
constexpr float kMinRope = 0.1f;       // a rope shorter than this would swing undefined

// Puts the hero on the sphere of the rope about the anchor, keeping his direction.
void constrain_to_rope(Float3& hero, const Float3& anchor, float rope) {
    const Float3 d = sub(hero, anchor);
    const float len = length(d);
    if (len > 1e-4f) hero = add(anchor, scale(d, rope / len));
}

}  // namespace

void World::update_hookshot(const PadEdges& pad, float camera_yaw, float dt) {
    HookshotState& h = hookshot;
    const float steps_f = std::isfinite(dt) ? std::round(dt * 30.0f) : 1.0f;
    // Between 1 and 8 steps per call: dt = 0.1 gives 3, a one-second stall gives 8, and a dt that
    // is not finite gives 1.
    const int n = steps_f >= 1.0f ? static_cast<int>(std::min(steps_f, 8.0f)) : 1;
    const bool holding = (pad.pad.buttons & kPadB) != 0 && current_weapon == kHookshotWeapon;
    // The release is remembered, so letting go during the wind-up still cancels the shot when the
    // wind-up ends, even if the button is pressed again.
    if (!holding) h.release = 1;
    const float dx = h.anchor[0] - position[0];
    const float dz = h.anchor[2] - position[2];
    const float flat = std::hypot(dx, dz);

    if (h.phase == HookshotPhase::wind_up) {
        if (flat > 0.001f) heading = std::atan2(dx, dz);
        if (state_time * 2.0f < kWindUp) return;
        if (h.release) {
            move_state = kMoveFall;
            velocity = {};
            state_time = 0.0f;
            grounded = 0;
            jump_count = 1;
            h.phase = HookshotPhase::none;
            return;
        }
        h.rope_length = length(sub(h.anchor, position));
        h.rope_rate = 0.0f;
        push_sound(kSoundHookshotAttach);
        if (h.swing == 0) {
            h.phase = HookshotPhase::pull;
            h.pull_start = position;
            h.rope_length = std::max(h.rope_length - 1.0f, 0.0f);  // never negative when closer than 1
            h.pull_progress = 0.0f;
            // Gives 0.4 units per step. From 14 away, rope_length is 13, the path is 10 long and
            // the rate is 0.04, so the pull takes 25 steps and stops 4 short of the anchor. At 3
            // or less one step covers the whole path.
            h.pull_rate = h.rope_length > 3.0f ? 0.40000004f / (h.rope_length - 3.0f) : 1.0f;
            state_time = 0.0f;
        } else {
            h.phase = HookshotPhase::swing;
            const Float3 u = flat > 0.001f ? Float3{dx / flat, 0.0f, dz / flat}
                                           : Float3{std::sin(heading), 0.0f, std::cos(heading)};
            h.swing_velocity = scale(u, 0.10000001f);
            h.swing_push = scale(u, 0.004f);
            h.push_active = 1;
            state_time = 0.0f;
            // Closer than a unit the measured rope would be tiny or zero.
            h.rope_length = std::max(h.rope_length, kMinRope);
        }
        return;
    }

    if (h.phase == HookshotPhase::pull) {
        h.pull_progress = std::min(1.0f, h.pull_progress + static_cast<float>(n) * h.pull_rate);
        const Float3 span = sub(h.anchor, h.pull_start);
        const float d = length(span);
        const float l = h.rope_length > 3.0f ? h.rope_length - 3.0f : h.rope_length;
        // Measured from pull_start each time, so rounding errors do not add up.
        if (d > 0.001f) position = add(h.pull_start, scale(span, l / d * h.pull_progress));
        if (h.pull_progress >= 1.0f || h.release) {
            h.phase = HookshotPhase::none;
            const Float3 v = d > 0.001f ? Float3{span[0] / d * 4.8f, 0.0f, span[2] / d * 4.8f} : Float3{};
            launched = 1;
            launch_velocity = v;
            launch_gravity = 22.0f;
            velocity = v;
            grounded = 0;
            position[1] += 0.05f;
            reset_attack_state();
            state_time = 0.0f;
            jump_count = 1;
            move_state = kMoveFall;
        }
        return;
    }

    if (h.phase == HookshotPhase::swing && holding) {
        float sx = std::isfinite(pad.left_x) ? pad.left_x : 0.0f;
        float sy = std::isfinite(pad.left_y) ? -pad.left_y : 0.0f;
        const float sl = std::hypot(sx, sy);
        if (sl > 1.0f) {
            sx /= sl;
            sy /= sl;
        }
        const float sa = std::sin(camera_yaw);
        const float ca = std::cos(camera_yaw);
        const Float3 input{sa * sy - ca * sx, 0.0f, sa * sx + ca * sy};
        for (int i = 0; i < n; ++i) {
            // Two damped spring corrections per step, each limited to 0.5. From length 10 with
            // target 8 and rate 0, the first gives -0.2 and the second -0.14, so the rope becomes
            // 9.66.
            const float c1 = std::clamp((h.rope_target - h.rope_length) * 0.1f - h.rope_rate * 0.2f, -0.5f, 0.5f);
            const float l1 = h.rope_length + c1;
            const float c2 = std::clamp((h.rope_target - l1) * 0.1f - c1 * 0.2f, -0.5f, 0.5f);
            h.rope_rate = c2;
            h.rope_length = std::max(l1 + c2, kMinRope);
            Float3 p = position;
            // He is put on the new rope length first, so the velocity measured from p leaves out
            // the reeling of the rope.
            constrain_to_rope(p, h.anchor, h.rope_length);
            position = add(p, h.swing_velocity);
            position[1] -= 0.01f;
            constrain_to_rope(position, h.anchor, h.rope_length);
            // Taking the velocity from the corrected positions removes the part the rope held
            // back; 0.99 damps the swing.
            h.swing_velocity = scale(sub(position, p), 0.99f);
            if (h.push_active) {
                h.swing_velocity = add(h.swing_velocity, h.swing_push);
                // The opening push ends once the swing turns against it or he comes within 2 of
                // the anchor's height. From then on the stick steers.
                if (dot(h.swing_push, h.swing_velocity) < 0.0f || h.anchor[1] - position[1] < 2.0f)
                    h.push_active = 0;
            } else {
                h.swing_velocity = add(h.swing_velocity, scale(input, 0.006f));
            }
            const RayHit hit = collision.ray_cast(add(position, {0.0f, 0.75f, 0.0f}), sub(position, {0.0f, 0.4f, 0.0f}));
            if (hit.hit) position[1] = std::max(position[1], hit.point[1] + 0.4f);
            if (!is_finite(position) || !is_finite(h.swing_velocity)) {
                position = p;
                h.swing_velocity = {};
            }
        }
        if (std::hypot(h.swing_velocity[0], h.swing_velocity[2]) > 0.01f)
            heading = std::atan2(h.swing_velocity[0], h.swing_velocity[2]);
        return;
    }

    if ((h.phase == HookshotPhase::swing || h.phase == HookshotPhase::none) && !holding) {
        const float h2 = std::hypot(h.swing_velocity[0], h.swing_velocity[2]);
        const float ux = h2 > 1e-4f ? h.swing_velocity[0] / h2 : std::sin(heading);
        const float uz = h2 > 1e-4f ? h.swing_velocity[2] / h2 : std::cos(heading);
        // Converts the upward speed per step for the launch: 0.05 becomes 0.15 and then 9, and the
        // limit is 12. The horizontal speed is fixed, so the swing supplies just its direction, or
        // the heading supplies it if he hangs still.
        const float up = std::min(h.swing_velocity[1] + 0.10000001f, 0.20000002f) * 60.0f;
        h.phase = HookshotPhase::none;
        launched = 1;
        launch_steer = 1;
        launch_gravity = 22.0f;
        launch_velocity = {ux * 12.599999f, std::isfinite(up) ? up : 0.0f, uz * 12.599999f};
        velocity = launch_velocity;
        grounded = 0;
        jump_count = 2;
        position[1] += 0.05f;
        reset_attack_state();
        move_state = kMoveJump;
        state_time = 0.0f;
    }
}

}  // namespace pel
