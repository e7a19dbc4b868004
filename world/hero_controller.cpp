// The ground, air and water controller of the hero.
#include <algorithm>
#include <cmath>

#include "input/pad_state.h"
#include "math/vector.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kRunSpeed = 6.0f;
constexpr float kCrouchSpeed = 2.0f;
constexpr float kSwimSpeed = 3.2f;
constexpr float kWadeSpeed = 3.5f;
constexpr float kStickDeadZone = 0.05f;
constexpr float kLongJumpStick = 0.25f;
constexpr float kJump = 7.2f;
constexpr float kDoubleJump = 4.7999997f;
constexpr float kHighJump = 17.872341f;
constexpr float kLongJumpUp = 2.4000003f;
constexpr float kLongJumpForward = 13.499999f;
constexpr float kWaterJumpOut = 7.5f;
constexpr float kGravity = 22.0f;
constexpr float kLowGravity = 7.2000003f;
constexpr float kHighJumpSubstepGravity = 45.631508f;
constexpr float kSubstepFallLimit = -22.8f;
constexpr float kGlideGravity = 5.0f;
constexpr float kGlideFallLimit = -2.2f;
constexpr float kLaunchTurnRate = 1.0471976f;

constexpr float kThrowWindUp = 1.1666666f;

}  // namespace

HeroControl World::update_controller(const PadEdges& pad, float camera_yaw, float dt) {
    HeroControl control;
    const std::uint32_t down = pad.pad.buttons;

    float sx = pad.left_x;
    float sy = -pad.left_y;
    const float m = std::sqrt(sx * sx + sy * sy);
    if (m > 1.0f) {
        sx /= m;
        sy /= m;
    }
    const float c = std::cos(camera_yaw);
    const float n = std::sin(camera_yaw);
    const float mx = n * sy - c * sx;
    const float mz = c * sy + n * sx;
    control.moving = m > kStickDeadZone;

    const float radius = gorbu_mode ? 0.2f : 0.23f;
    const float height = gorbu_mode ? 0.7f : 1.15f;
    auto move = [&](float step) {
        bool on_ground = grounded != 0;
        collision.move_with_step_up(position, velocity, step, on_ground, radius, height);
        grounded = on_ground ? 1 : 0;
    };

    // Water.
    underwater = 0;
    if (has_water) {
        const Float3 from{position[0], position[1] + 0.5f, position[2]};
        const Float3 to{position[0], std::min(position[1] - 3.0f, water_surface - 3.0f), position[2]};
        const RayHit floor = collision.ray_cast(from, to);
        const bool deep = !floor.hit || water_surface - floor.point[1] > 0.75f;
        const bool was_swimming = swimming != 0;
        const float margin = was_swimming ? -0.35f : 0.6f;
        swimming = (deep && jump_out_time <= 0.0f && water_surface > position[1] + margin) ? 1 : 0;
        if (swimming && !was_swimming) {
            water_entries += 1;
            push_sound(kSoundSplash);
            jump_count = 0;
            firing_pose_time = 0.0f;
            reset_attack_state();
        }
        if (swimming)
            wading = 0;
        else
            wading = (water_surface - 0.05f > position[1]) ? 1 : 0;
    } else {
        swimming = 0;
        wading = 0;
    }

    auto busy_now = [&] {
        return combo_time >= 0.0f || slam_phase != 0 || (throw_time >= 0.0f && throw_time < kThrowWindUp);
    };
    bool busy = busy_now();

    // Strafe and heading.
    if (strafe_option && (down & kPadL2) && !busy && !swimming && knock_time <= 0.0f) {
        strafing = 1;
        heading = camera_yaw;
    } else {
        strafing = 0;
        if (!busy && control.moving) heading = std::atan2(mx, mz);
    }

    update_wrench_input(pad);
    busy = busy_now();

    if (grounded || busy || swimming || knock_time > 0.0f || health == 0) jump_kind = 0;

    // Crouch and ground speed.
    control.crouch = (down & kPadR1) && !swimming && !busy && !wading && knock_time <= 0.0f;
    const float speed = (control.crouch && grounded) ? kCrouchSpeed
                        : swimming                   ? kSwimSpeed
                        : wading                     ? kWadeSpeed
                                                     : kRunSpeed;
    if (!busy) {
        if (jump_kind == kMoveLongJump) {
            velocity[0] = kLongJumpForward * std::sin(long_jump_heading);
            velocity[2] = kLongJumpForward * std::cos(long_jump_heading);
            heading = long_jump_heading;
        } else {
            velocity[0] = speed * mx;
            velocity[2] = speed * mz;
        }
    }

    // Launch flight.
    if (launched) {
        if (launch_steer && control.moving) {
            const float lx = launch_velocity[0];
            const float lz = launch_velocity[2];
            const float length = std::sqrt(lx * lx + lz * lz);
            const float a = std::atan2(lx, lz);
            const float limit = kLaunchTurnRate * dt;
            const float turn = std::clamp(std::remainder(std::atan2(mx, mz) - a, kTwoPi),
                                          -limit, limit);
            launch_velocity[0] = length * std::sin(a + turn);
            launch_velocity[2] = length * std::cos(a + turn);
        }
        velocity[0] = launch_velocity[0];
        velocity[2] = launch_velocity[2];
    } else {
        launch_steer = 0;
    }

    // Knock-back, fading over its 0.3 s.
    if (knock_time > 0.0f) {
        velocity[0] += knock_time / 0.3f * knock_velocity[0];
        velocity[2] += knock_time / 0.3f * knock_velocity[2];
    }

    if (grounded) jump_count = 0;

    // Jump out of water.
    bool jumped_out = false;
    if (swimming && (pad.pressed & kPadA)) {
        swimming = 0;
        jump_out_time = 0.5f;
        velocity[1] = kWaterJumpOut;
        jump_count = 1;
        grounded = 0;
        push_sound(kSoundSplash);
        jumped_out = true;
    }

    // Jump.
    if (!busy && !jumped_out && !swimming && !launched && jump_kind == 0 && (pad.pressed & kPadA) &&
        (grounded || jump_count < 2)) {
        if (gorbu_mode)
            push_sound(kSoundGorbuJump);
        else
            push_sound(jump_count == 0 ? kSoundJump : kSoundAirJump);
        if (grounded && control.crouch) {
            jump_kind = m > kLongJumpStick ? kMoveLongJump : kMoveHighJump;
            long_jump_heading = heading;
            if (jump_kind == kMoveHighJump) {
                velocity[1] = kHighJump;
            } else {
                velocity[1] = kLongJumpUp;
                velocity[0] = kLongJumpForward * std::sin(heading);
                velocity[2] = kLongJumpForward * std::cos(heading);
            }
        } else {
            low_gravity = jump_count != 0 ? 1 : 0;
            velocity[1] = jump_count != 0 ? kDoubleJump : kJump;
        }
        grounded = 0;
        jump_count += 1;
    }

    // Glide.
    control.gliding = !control.crouch && !busy && !swimming && !wading && jump_out_time <= 0.0f && !grounded &&
                      velocity[1] < 0.0f && (down & kPadA);
    if (control.gliding) jump_kind = 0;

    // Movement.
    if (combo_time >= 0.0f || slam_phase != 0) {
        update_attack_movement(pad, camera_yaw, dt);
    } else {
        if (busy) {
            velocity[0] = 0.0f;
            velocity[2] = 0.0f;
        }
        if (swimming) {
            velocity[1] = std::clamp(8.0f * (water_surface - position[1]), -3.0f, 3.0f);
            grounded = 0;
        } else if (jump_kind == kMoveHighJump || jump_kind == kMoveLongJump) {
            const float scaled = dt * 60.0f;
            const long substeps = std::max(1L, std::lround(scaled));
            const float h = dt / static_cast<float>(substeps);
            const float g = (jump_kind == kMoveHighJump ? kHighJumpSubstepGravity : kLowGravity) * h;
            for (long i = 0; i < substeps; ++i) {
                velocity[1] = std::max(velocity[1] - g, kSubstepFallLimit);
                move(h);
                if (grounded) break;
            }
        } else if (velocity[1] > 0.0f && !grounded && !launched) {
            // A double jump's low gravity lasts while the hero rises.
        } else {
            low_gravity = 0;
        }

        if (launched) {
            velocity[1] -= launch_gravity * dt;
            if (control.gliding) velocity[1] = std::max(velocity[1], kGlideFallLimit);
        } else if (control.gliding) {
            velocity[1] -= kGlideGravity * dt;
            velocity[1] = std::max(velocity[1], kGlideFallLimit);
        } else {
            velocity[1] -= dt * (low_gravity ? kLowGravity : kGravity);
        }

        if (jump_kind == 0) move(dt);
    }

    // Landing.
    if (grounded) {
        jump_count = 0;
        jump_kind = 0;
        launched = 0;
    }

    update_weapons(pad, dt);
    update_wrench_clocks(pad, camera_yaw, dt);
    return control;
}

void World::choose_move_state(const HeroControl& control, float dt) {
    HeroMoveState next;
    if (health == 0) {
        next = kMoveDeath;
    } else if (move_state == kMoveHookshot && hookshot.phase != 0) {
        next = move_state;
    } else if (swimming) {
        next = control.moving ? kMoveSwim : kMoveTreadWater;
    } else if (knock_time > 0.0f) {
        next = kMoveHit;
    } else if (jump_out_time > 0.0f) {
        next = kMoveWaterJumpOut;
    } else if (slam_phase != 0) {
        next = kMoveWrenchSlam;
    } else if (throw_time >= 0.0f) {
        next = kMoveWrenchThrow;
    } else if (combo_time >= 0.0f) {
        next = kMoveWrenchCombo;
    } else if (wading && grounded && control.moving) {
        next = kMoveWade;
    } else if (!grounded) {
        if (control.gliding)
            next = kMoveGlide;
        else if (jump_kind == kMoveHighJump || jump_kind == kMoveLongJump)
            next = static_cast<HeroMoveState>(jump_kind);
        else
            next = velocity[1] > 0.0f ? kMoveJump : kMoveFall;
    } else if (firing_pose_time > 0.0f) {
        next = control.moving ? kMoveFireRunning : kMoveFireStanding;
    } else if (control.crouch) {
        next = kMoveCrouch;
    } else {
        next = control.moving ? kMoveRun : kMoveIdle;
    }
    move_state = next;

    advance_state_clock(dt);

    if ((move_state == kMoveGlide) != (previous_state == kMoveGlide)) {
        glide_time = 0.0f;
        push_sound(kSoundGlide, move_state == kMoveGlide ? 0 : 1);
    }
}

}  // namespace pel
