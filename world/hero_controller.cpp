// The ground, air and water controller of the hero.
#include <algorithm>
#include <cmath>

#include "input/pad_state.h"
#include "math/vector.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kRunSpeed = 6.0f;
constexpr float kCrouchSpeed = 2.0f;
constexpr float kSwimSpeed = 3.2f;
constexpr float kWadeSpeed = 3.5f;
// This threshold just sets control.moving. A smaller stick deflection still gives velocity, but
// the heading and the moving states wait until it is passed.
constexpr float kStickDeadZone = 0.05f;
constexpr float kLongJumpStick = 0.25f;
constexpr float kJump = 7.2f;
constexpr float kDoubleJump = 4.7999997f;
constexpr float kHighJump = 17.872341f;
constexpr float kLongJumpUp = 2.4000003f;
constexpr float kLongJumpForward = 13.499999f;
constexpr float kWaterJumpOut = 7.5f;
constexpr float kHeroGravity = 22.0f;
constexpr float kLowGravity = 7.2000003f;
// Taken off in the substeps of move_hero, which then also subtracts the ordinary gravity once per
// frame. At dt = 1/60 a high jump loses about 0.76 + 0.37 of its upward speed per frame.
constexpr float kHighJumpSubstepGravity = 45.631508f;
constexpr float kSubstepFallLimit = -22.8f;
constexpr float kGlideGravity = 5.0f;
constexpr float kGlideFallLimit = -2.2f;
// Radians per second, a third of pi: at dt = 1/60 a launch flight can turn by 1 degree.
constexpr float kLaunchTurnRate = 1.0471976f;


// The stick turned by the camera: its length and the move direction on the ground.
struct StickMove {
    float magnitude = 0.0f;
    float x = 0.0f;
    float z = 0.0f;
};

// Turns the integer grounded into the bool that the mesh call works with, then stores what the
// bool holds afterwards. Landing is detected through this write-back.
void move_with_collision(World& w, float step) {
    const float radius = w.gorbu_mode ? 0.2f : 0.23f;
    const float height = w.gorbu_mode ? 0.7f : 1.15f;
    bool on_ground = w.grounded != 0;
    w.collision.move_with_step_up(w.position, w.velocity, step, on_ground, radius, height);
    w.grounded = on_ground ? 1 : 0;
}

// Negative combo_time and throw_time mean idle. A throw ties the hero down just for its wind-up:
// once throw_time reaches kWrenchThrowWindUp he can move and jump while the throw still runs.
bool attack_busy(const World& w) {
    return w.combo_time >= 0.0f || w.slam_phase != SlamPhase::none ||
           (w.throw_time >= 0.0f && w.throw_time < kWrenchThrowWindUp);
}

// Deep water starts the swim; shallow water the wade.
void update_water(World& w) {
    w.underwater = 0;
    if (!w.has_water) {
        w.swimming = 0;
        w.wading = 0;
        return;
    }
    // The ray starts 0.5 above the position and ends 3 below the position or the surface,
    // whichever is lower. A miss therefore means no floor beneath him within 3 of the surface,
    // which counts as deep.
    const Float3 from{w.position[0], w.position[1] + 0.5f, w.position[2]};
    const Float3 to{w.position[0], std::min(w.position[1] - 3.0f, w.water_surface - 3.0f), w.position[2]};
    const RayHit floor = w.collision.ray_cast(from, to);
    const bool deep = !floor.hit || w.water_surface - floor.point[1] > 0.75f;
    const bool was_swimming = w.swimming != 0;
    // The two margins keep a hero bobbing at the surface from switching in and out of the swim.
    // With the surface at 10 he starts swimming below 9.4 and stops at 10.35. jump_out_time must
    // also have run out, or a jump out of water would be caught again on the next frame.
    const float margin = was_swimming ? -0.35f : 0.6f;
    w.swimming = (deep && w.jump_out_time <= 0.0f && w.water_surface > w.position[1] + margin) ? 1 : 0;
    if (w.swimming && !was_swimming) {
        w.water_entries += 1;
        w.push_sound(kSoundSplash);
        w.jump_count = 0;
        w.firing_pose_time = 0.0f;
        w.reset_attack_state();
    }
    if (w.swimming)
        w.wading = 0;
    else
        w.wading = (w.water_surface - 0.05f > w.position[1]) ? 1 : 0;
}

// The ground speed, the launch flight's steering and the knock-back.
void set_horizontal_velocity(World& w, const HeroControl& control, const StickMove& stick, bool busy, float dt) {
    const float speed = (control.crouch && w.grounded) ? kCrouchSpeed
                        : w.swimming                   ? kSwimSpeed
                        : w.wading                     ? kWadeSpeed
                                                       : kRunSpeed;
    if (!busy) {
        // A long jump keeps the heading it took off with; the stick has no say until jump_kind is
        // cleared.
        if (w.jump_kind == kMoveLongJump) {
            w.velocity[0] = kLongJumpForward * std::sin(w.long_jump_heading);
            w.velocity[2] = kLongJumpForward * std::cos(w.long_jump_heading);
            w.heading = w.long_jump_heading;
        } else {
            w.velocity[0] = speed * stick.x;
            w.velocity[2] = speed * stick.z;
        }
    }

    // Launch flight.
    if (w.launched) {
        if (w.launch_steer && control.moving) {
            const float lx = w.launch_velocity[0];
            const float lz = w.launch_velocity[2];
            const float length = std::sqrt(lx * lx + lz * lz);
            const float a = std::atan2(lx, lz);
            const float limit = kLaunchTurnRate * dt;
            // std::remainder wraps the difference into -pi to pi, so the flight turns the shorter
            // way. From 170 to -170 degrees the raw difference is -340, which becomes +20. The
            // horizontal speed stays the same, since just the angle changes.
            const float turn = std::clamp(
                std::remainder(std::atan2(stick.x, stick.z) - a, 2.0f * std::numbers::pi_v<float>), -limit, limit);
            w.launch_velocity[0] = length * std::sin(a + turn);
            w.launch_velocity[2] = length * std::cos(a + turn);
        }
        w.velocity[0] = w.launch_velocity[0];
        w.velocity[2] = w.launch_velocity[2];
    } else {
        // Cleared outside a launch, so the next one flies straight unless it sets the flag itself,
        // as letting go of a hookshot swing does.
        w.launch_steer = 0;
    }

    // Knock-back, fading over its 0.3 s.
    if (w.knock_time > 0.0f) {
        // Added on top of the stick or launch velocity, so he can still push against it: full
        // strength with 0.3 s left, half with 0.15 s.
        w.velocity[0] += w.knock_time / 0.3f * w.knock_velocity[0];
        w.velocity[2] += w.knock_time / 0.3f * w.knock_velocity[2];
    }
}

// The jump out of water, else the ground, double, high and long jumps.
void start_jump(World& w, const PadEdges& pad, const HeroControl& control, float stick_magnitude, bool busy) {
    // Jump out of water.
    if (w.swimming && (pad.pressed & kPadA)) {
        // Returning here keeps the same press from also starting an ordinary jump. With jump_count
        // at 1 he has one double jump left.
        w.swimming = 0;
        w.jump_out_time = 0.5f;
        w.velocity[1] = kWaterJumpOut;
        w.jump_count = 1;
        w.grounded = 0;
        w.push_sound(kSoundSplash);
        return;
    }

    // Jump.
    if (!busy && !w.swimming && !w.launched && w.jump_kind == 0 && (pad.pressed & kPadA) &&
        (w.grounded || w.jump_count < 2)) {
        // Walking off an edge leaves jump_count at 0, so the first press in the air still gives
        // the full kJump and the second gives kDoubleJump.
        if (w.gorbu_mode)
            w.push_sound(kSoundGorbuJump);
        else
            w.push_sound(w.jump_count == 0 ? kSoundJump : kSoundAirJump);
        if (w.grounded && control.crouch) {
            w.jump_kind = stick_magnitude > kLongJumpStick ? kMoveLongJump : kMoveHighJump;
            w.long_jump_heading = w.heading;
            if (w.jump_kind == kMoveHighJump) {
                w.velocity[1] = kHighJump;
            } else {
                w.velocity[1] = kLongJumpUp;
                // set_horizontal_velocity has already run this frame with jump_kind at 0, so the
                // first frame's forward speed has to be set here.
                w.velocity[0] = kLongJumpForward * std::sin(w.heading);
                w.velocity[2] = kLongJumpForward * std::cos(w.heading);
            }
        } else {
            w.low_gravity = w.jump_count != 0 ? 1 : 0;
            w.velocity[1] = w.jump_count != 0 ? kDoubleJump : kJump;
        }
        w.grounded = 0;
        w.jump_count += 1;
    }
}

// Gravity by kind of flight, then the move through the collision mesh.
void move_hero(World& w, const HeroControl& control, bool busy, float dt) {
    if (busy) {
        w.velocity[0] = 0.0f;
        w.velocity[2] = 0.0f;
    }
    if (w.swimming) {
        // Pulls him towards the surface like a spring: 0.2 below gives 1.6 upwards, and beyond
        // 0.375 the limit of 3 applies. Gravity is still subtracted further down, so with
        // kHeroGravity at dt = 1/60 he settles about 0.05 under the surface.
        w.velocity[1] = std::clamp(8.0f * (w.water_surface - w.position[1]), -3.0f, 3.0f);
        w.grounded = 0;
    } else if (w.jump_kind == kMoveHighJump || w.jump_kind == kMoveLongJump) {
        const float scaled = dt * 60.0f;
        // Splits the frame into steps of about 1/60 s, so the arc depends little on the frame
        // rate: dt = 1/30 gives two steps. There is at least one step, even for a very short
        // frame. Landing drops the steps that remain.
        const long substeps = std::max(1L, std::lround(scaled));
        const float h = dt / static_cast<float>(substeps);
        const float g = (w.jump_kind == kMoveHighJump ? kHighJumpSubstepGravity : kLowGravity) * h;
        for (long i = 0; i < substeps; ++i) {
            w.velocity[1] = std::max(w.velocity[1] - g, kSubstepFallLimit);
            move_with_collision(w, h);
            if (w.grounded) break;
        }
    } else if (w.velocity[1] > 0.0f && !w.grounded && !w.launched) {
        // A double jump's low gravity lasts while the hero rises.
    } else {
        // Reached when grounded, falling or launched. A double jump thus rises under kLowGravity
        // and comes down under kHeroGravity.
        w.low_gravity = 0;
    }

    if (w.launched) {
        w.velocity[1] -= w.launch_gravity * dt;
        if (control.gliding) w.velocity[1] = std::max(w.velocity[1], kGlideFallLimit);
    } else if (control.gliding) {
        w.velocity[1] -= kGlideGravity * dt;
        // A fall faster than 2.2 is cut to 2.2 at once, so starting to glide brakes a long drop
        // within one frame.
        w.velocity[1] = std::max(w.velocity[1], kGlideFallLimit);
    } else {
        w.velocity[1] -= dt * (w.low_gravity ? kLowGravity : kHeroGravity);
    }

    // High and long jumps have already moved in their substeps; moving them here again would count
    // the frame twice.
    if (w.jump_kind == 0) move_with_collision(w, dt);
}

}  // namespace

// The order of steps matters. Water comes first because attacks, crouch and speed depend on
// swimming; the horizontal velocity comes before the jump, which may overwrite it; the move comes
// last, so the landing check sees the new grounded.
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
    // At yaw 0, left_y = -1 gives z = +1 and left_x = +1 gives x = -1. The direction is shortened
    // to length 1 at most, while magnitude keeps the raw length.
    const StickMove stick{m, n * sy - c * sx, c * sy + n * sx};
    control.moving = m > kStickDeadZone;

    update_water(*this);
    bool busy = attack_busy(*this);

    // Strafe and heading.
    if (strafe_option && (down & kPadL2) && !busy && !swimming && knock_time <= 0.0f) {
        strafing = 1;
        heading = camera_yaw;
    } else {
        strafing = 0;
        if (!busy && control.moving) heading = std::atan2(stick.x, stick.z);
    }

    update_wrench_input(pad);
    // Asked again because the wrench input may have changed the attack state, and the jump and
    // velocity below must see that on the same frame.
    busy = attack_busy(*this);

    if (grounded || busy || swimming || knock_time > 0.0f || health == 0) jump_kind = 0;

    control.crouch = (down & kPadR1) && !swimming && !busy && !wading && knock_time <= 0.0f;
    set_horizontal_velocity(*this, control, stick, busy, dt);

    if (grounded) jump_count = 0;
    start_jump(*this, pad, control, m, busy);

    // Glide.
    control.gliding = !control.crouch && !busy && !swimming && !wading && jump_out_time <= 0.0f && !grounded &&
                      velocity[1] < 0.0f && (down & kPadA);
    // Ends a high or long jump, so move_hero applies the glide's gravity in one move. It also
    // lifts the bar on a double jump, since start_jump demands jump_kind 0.
    if (control.gliding) jump_kind = 0;

    // A throw's wind-up is not handled here: it goes through move_hero, which stops him because
    // busy is set.
    if (combo_time >= 0.0f || slam_phase != SlamPhase::none)
        update_attack_movement(pad, camera_yaw, dt);
    else
        move_hero(*this, control, busy, dt);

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

// The chain is a priority list in which the first match wins, so death beats everything and a hit
// beats the attacks. A new state must be placed with that in mind.
void World::choose_move_state(const HeroControl& control, float dt) {
    HeroMoveState next;
    if (health == 0) {
        next = kMoveDeath;
    } else if (move_state == kMoveHookshot && hookshot.phase != HookshotPhase::none) {
        next = move_state;
    } else if (swimming) {
        next = control.moving ? kMoveSwim : kMoveTreadWater;
    } else if (knock_time > 0.0f) {
        next = kMoveHit;
    } else if (jump_out_time > 0.0f) {
        next = kMoveWaterJumpOut;
    } else if (slam_phase != SlamPhase::none) {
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

    // Entering and leaving the glide both restart its clock. The sound gets 0 on entry and 1 on
    // leaving.
    if ((move_state == kMoveGlide) != (previous_state == kMoveGlide)) {
        glide_time = 0.0f;
        push_sound(kSoundGlide, move_state == kMoveGlide ? 0 : 1);
    }
}

}  // namespace pel
