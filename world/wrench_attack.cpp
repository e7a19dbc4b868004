// The wrench: combos, the air slam, the thrown wrench and their hits.
#include <algorithm>
#include <cmath>

#include "input/pad_state.h"
#include "math/vector.h"
#include "scene/pose.h"
#include "world/collision_primitives.h"
#include "world/player_assets.h"
#include "world/sound_ids.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kThrowCatch = 2.3333333f;
constexpr float kThrowRelease = 1.1f;
// A catch moves the throw clock here, past the slow stretch that waits for the wrench.
constexpr float kThrowCatchJump = 2.6666667f;
constexpr float kSlamRise = 0.23333335f;
constexpr Float3 kWrenchHead{-0.15374f, 0.03216f, -0.15372f};

// Times on the combo clock, which runs 1.6 times as fast as real time. Steering ends at steer_end,
// the lunge fills the span from there to lunge_end, a press between queue_from and queue_to is
// remembered, and the next swing starts once next_from has passed.
struct ComboRow {
    float start, steer_end, lunge_end, wrench_switch, queue_from, queue_to, next_from;
};
constexpr ComboRow kCombo[3] = {
    {0.4f, 0.4f, 0.6666667f, 0.4f, 0.7f, 1.0666667f, 0.8f},
    {0.0f, 0.26666668f, 0.53333336f, 0.06666667f, 0.33333334f, 0.9f, 0.6666667f},
    {0.0f, 0.16666667f, 0.6f, 0.2f, 0.0f, 0.0f, 0.0f},
};

struct Stick {
    // The length before limiting, so it can exceed 1 on a diagonal; mx and mz are limited to the
    // unit circle.
    float m = 0.0f;
    float mx = 0.0f;
    float mz = 0.0f;
};

// Turns the stick into a world direction relative to the camera. At yaw 0, a left_y of -1 gives mz
// = 1 and mx = 0.
Stick stick_of(const PadEdges& pad, float camera_yaw) {
    float sx = pad.left_x;
    float sy = -pad.left_y;
    Stick s;
    s.m = std::sqrt(sx * sx + sy * sy);
    if (s.m > 1.0f) {
        sx /= s.m;
        sy /= s.m;
    }
    const float c = std::cos(camera_yaw);
    const float n = std::sin(camera_yaw);
    s.mx = n * sy - c * sx;
    s.mz = c * sy + n * sx;
    return s;
}

float horizontal_speed(const Float3& v) { return std::sqrt(v[0] * v[0] + v[2] * v[2]); }

// Clamping keeps the point between the ends; a segment of no length gives its start and avoids a
// division by zero.
Float3 closest_on_segment(const Float3& p, const Float3& a, const Float3& b) {
    const Float3 ab = sub(b, a);
    const float len2 = length_squared(ab);
    const float t = len2 > 0.0f ? std::clamp(dot(sub(p, a), ab) / len2, 0.0f, 1.0f) : 0.0f;
    return add(a, scale(ab, t));
}

// Pose and matrix scratch, reused so that the tick allocates nothing once warm.
struct WrenchScratch {
    Pose pose;
    std::vector<Mat4> world;
    std::vector<Mat4> skin;
    std::vector<Mat4> wrench_world;
};
// One set per thread, shared by the release and the hit test. Each call overwrites it, so a result
// that must last has to be copied out.
WrenchScratch& scratch() {
    thread_local WrenchScratch s;
    return s;
}

}  // namespace

float throw_ease(float t) {
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    const float a = 2.0f * std::min(t, 1.0f - t);
    return 2.0f * a - a * a;
}

void World::start_wrench_combo(std::uint32_t step) {
    // A negative combo_time means no swing is running. Only the first swing takes its speed from
    // the hero's movement, converted to units per sixtieth of a second; chained swings keep their
    // momentum.
    if (combo_time < 0.0f) {
        attack_speed = horizontal_speed(velocity) / 60.0f;
        attack_speed_rate = 0.0f;
        combo_turn_rate = 0.0f;
    }
    combo_step = std::min<std::uint32_t>(step, 2);
    combo_time = combo_step == 0 ? 0.4f : 0.0f;
    combo_queued = 0;
    // Empty hit lists let each target be struck once per swing.
    swing_enemy_hits.assign(enemies.size(), 0);
    swing_prop_hits.clear();
    // Forgets the last wrench position, so the hit test does not bridge two separate swings.
    wrench_points_valid = 0;
    combo_swings += 1;
    firing_pose_time = 0.0f;
    push_sound(gorbu_mode != 0 ? kSoundGorbuSwing : kSoundSwing);
}

void World::update_wrench_input(const PadEdges& pad) {
    if ((pad.pressed & kPadX) == 0 || swimming != 0 || knock_time > 0.0f) return;
    if (combo_time >= 0.0f) {
        const ComboRow& row = kCombo[std::min<std::uint32_t>(combo_step, 2)];
        // A press outside the window is dropped, not delayed. In step 0 a press at 0.75 is kept
        // and one at 0.6 is lost. The last step accepts none.
        if (combo_step < 2 && combo_time >= row.queue_from && combo_time <= row.queue_to) combo_queued = 1;
        return;
    }
    // Slam, throw and combo exclude one another, and a wrench still in flight blocks all three.
    if (slam_phase != SlamPhase::none || throw_time >= 0.0f || wrench_out != 0) return;
    if (grounded == 0) {
        swing_enemy_hits.assign(enemies.size(), 0);
        swing_prop_hits.clear();
        wrench_points_valid = 0;
        slam_phase = SlamPhase::rising;
        slam_time = 0.0f;
        slam_landed_time = 0.0f;
        // A hop upward before the fall; the slam only counts a landing once it is in its falling
        // phase.
        velocity[1] = 11.468573f;
        attack_speed = horizontal_speed(velocity) / 60.0f;
        attack_speed_rate = 0.0f;
        firing_pose_time = 0.0f;
        slams += 1;
    } else if ((pad.pad.buttons & kPadL2) != 0) {
        // The throw clock starts inside the clip at 0.4; the wrench leaves the hand later, at
        // kThrowRelease.
        throw_time = 0.4f;
        wrench_released = 0;
        firing_pose_time = 0.0f;
        wrench_throws += 1;
    } else {
        start_wrench_combo(0);
    }
}

void World::update_attack_movement(const PadEdges& pad, float camera_yaw, float dt) {
    // The damping factors below are per sixtieth of a second, so the tick is cut into steps of
    // about that length: 1/30 gives two. At least one step is run, and the limit is applied before
    // the conversion so that a huge value cannot overflow the int.
    const float steps_f = std::round(dt * 60.0f);
    const int n = std::max(1, steps_f > 1000.0f ? 1000 : static_cast<int>(steps_f));
    const float h = dt / static_cast<float>(n);
    const Stick stick = stick_of(pad, camera_yaw);
    const float radius = gorbu_mode ? 0.2f : 0.23f;
    const float height = gorbu_mode ? 0.7f : 1.15f;
    const ComboRow& row = kCombo[std::min<std::uint32_t>(combo_step, 2)];
    const bool combo = combo_time >= 0.0f;

    if (combo && stick.m > 0.05f && combo_time < row.steer_end) {
        // The remainder picks the shorter way to turn.
        const float diff = std::remainder(std::atan2(stick.mx, stick.mz) - heading, kTwoPi);
        const float mm = std::min(stick.m, 1.0f);
        // Within about one degree of the stick the turning stops, which prevents jitter around the
        // goal.
        if (std::fabs(diff) < 0.017f || mm <= 0.0001f) {
            combo_turn_rate = 0.0f;
        } else {
            float k;
            if (mm < 1.0f)
                k = std::fabs(diff) > kPi / 2.0f ? 0.25f : 0.1f;
            else
                k = std::fabs(diff) > 0.34906587f ? 1.3f : 0.65f;
            float acc = 0.0f;
            for (int i = 0; i < n; ++i) {
                // A damped spring: the pull grows with the angle left and the last rate is partly
                // taken back. combo_turn_limit caps the turn of each step. The angle left is
                // measured against acc, because heading changes only after the loop.
                const float r = std::clamp(std::remainder(diff - acc, kTwoPi) * k * 0.15f - combo_turn_rate * 0.2f,
                                           -combo_turn_limit, combo_turn_limit);
                combo_turn_rate = r;
                acc = std::remainder(r + acc, kTwoPi);
            }
            heading += acc;
        }
    }

    for (int i = 0; i < n; ++i) {
        // combo_time does not advance in this method, so each step works out its own place on the
        // faster combo clock.
        const float clock = combo_time + static_cast<float>(i) * h * 1.6f;
        // The lunge aims at 0.08 units per sixtieth, or 4.8 units per second. Outside its span the
        // goal is 0 and the speed dies away.
        const float target = (combo && row.steer_end <= clock && clock < row.lunge_end) ? 0.08f : 0.0f;
        const float k2 = target != 0.0f ? 0.1f : 0.15f;
        // From rest the first lunge step adds 0.08 * 0.1 = 0.008, which is 0.48 units per second.
        const float d = std::clamp((target - attack_speed) * k2 - attack_speed_rate * 0.2f, -100000.0f, 100000.0f);
        attack_speed_rate = d;
        attack_speed += d;
        velocity[0] = std::sin(heading) * attack_speed * 60.0f;
        velocity[2] = std::cos(heading) * attack_speed * 60.0f;
        if (slam_phase == SlamPhase::rising || slam_phase == SlamPhase::falling)
            velocity[1] = std::max(velocity[1] - 43.200008f * h, -22.8f);
        else
            velocity[1] -= 22.0f * h;

        // Position and speed are saved because the sweep changes them, and the step-up test needs
        // the values from before.
        const Float3 start = position;
        const float vx = velocity[0];
        const float vz = velocity[2];
        const float s = std::sqrt(vx * vx + vz * vz);
        const bool was_grounded = grounded != 0;
        bool on_ground = was_grounded;
        collision.sweep_capsule(position, velocity, h, on_ground, radius, height);
        grounded = on_ground ? 1 : 0;

        const float moved = std::hypot(position[0] - start[0], position[2] - start[2]);
        // Covering half or less of the intended distance on the ground suggests a step in the way.
        // At 4.8 units per second a step plans 0.08, so moving 0.04 or less starts a second sweep
        // from half a unit higher.
        if (was_grounded && s * h >= 0.0001f && moved <= 0.5f * s * h) {
            Float3 copy{start[0], start[1] + 0.5f, start[2]};
            Float3 copy_velocity{vx, 0.0f, vz};
            bool copy_ground = false;
            collision.sweep_capsule(copy, copy_velocity, h, copy_ground, radius, height);
            const float further = std::hypot(copy[0] - start[0], copy[2] - start[2]);
            if (further > moved + 0.0001f) {
                auto ground_at = [&](float x, float z, RayHit& ground) {
                    // The ray starts just above the raised capsule and reaches 0.6 below it,
                    // slightly under the starting height. Ground less than 0.05 above the start is
                    // not a step and is refused, as is a slope too steep to walk on.
                    ground = collision.ray_cast(Float3{x, copy[1] + 0.1f, z}, Float3{x, copy[1] - 0.6f, z});
                    return ground.hit && ground.normal[1] > kWalkableNormalY && ground.point[1] >= start[1] + 0.05f;
                };
                RayHit ground;
                bool found = ground_at(copy[0], copy[2], ground);
                // The capsule's centre may still be short of the edge, so the ground is also tried
                // one radius further along the movement.
                if (!found && s > 0.0f)
                    found = ground_at(copy[0] + vx / s * radius, copy[2] + vz / s * radius, ground);
                if (found) {
                    position = {copy[0], ground.point[1] + 0.001f, copy[2]};
                    velocity = copy_velocity;
                    grounded = 1;
                }
            }
        }
        // Only the falling phase can land, so the ground the hero has just left does not end the
        // slam.
        if (slam_phase == SlamPhase::falling && grounded != 0) {
            slam_phase = SlamPhase::landed;
            slam_landed_time = 0.0f;
            slam_landings += 1;
            push_sound(kSoundSwing);
            trigger_armor_power();
        }
    }
}

void World::update_wrench_clocks(const PadEdges& pad, float camera_yaw, float dt) {
    if (combo_time >= 0.0f) {
        const float g = 1.6f * dt;
        const float t = combo_time;
        // Events are queued for the stretch from t to t + g before the clock moves or a new swing
        // resets it, so none is missed or played twice.
        queue_clip_events(12 + std::min<std::uint32_t>(combo_step, 2), t, t + g);
        armor_combo_effects(combo_step, t, t + g);
        combo_time = t + g;
        const ComboRow& row = kCombo[std::min<std::uint32_t>(combo_step, 2)];
        // The queued swing is tested before the clip's end, so a chain cuts the clip short.
        // Otherwise the swing runs out and -1 marks it as over.
        if (combo_queued != 0 && combo_time > row.next_from)
            start_wrench_combo(combo_step + 1);
        else if (combo_time >= combo_clip_duration[std::min<std::uint32_t>(combo_step, 2)])
            combo_time = -1.0f;
    }

    // Read before the release below, so a wrench let go in this tick stays at the hand and starts
    // to move in the next.
    const bool was_out = wrench_out != 0;
    if (throw_time >= 0.0f) {
        const float T = throw_time;
        // The wind-up plays fast, then the clip crawls at a fifth of normal speed while the wrench
        // is away, and runs normally from kThrowCatch on. A catch skips the rest of the crawl.
        const float rate = T < kWrenchThrowWindUp ? 2.3f : (T < kThrowCatch ? 0.2f : 1.0f);
        const float g = rate * dt;
        queue_clip_events(55, T, T + g);
        throw_time = T + g;
        // The clock stays above the release time for the rest of the clip, so wrench_released is
        // what keeps one throw from releasing twice.
        if (throw_time >= kThrowRelease && wrench_released == 0) release_wrench();
        const Stick stick = stick_of(pad, camera_yaw);
        // After the wind-up, moving the stick ends the throw's animation early; a wrench already
        // out flies on.
        if (throw_time >= throw_clip_duration || (throw_time >= kWrenchThrowWindUp && stick.m > 0.05f)) throw_time = -1.0f;
    }
    if (was_out) update_thrown_wrench(dt);

    if (slam_phase != SlamPhase::none) {
        // The clip runs at a tenth of its speed during the fall, which nearly holds the pose
        // however long the drop lasts.
        queue_clip_events(10, slam_time, slam_time + dt * (slam_phase == SlamPhase::falling ? 0.1f : 1.0f));
        if (slam_phase == SlamPhase::falling) {
            slam_time += 0.1f * dt;
        } else {
            slam_time += dt;
            if (slam_phase == SlamPhase::rising && slam_time >= kSlamRise) slam_phase = SlamPhase::falling;
            if (slam_phase == SlamPhase::landed) {
                slam_landed_time += dt;
                if (slam_time >= slam_clip_duration) slam_phase = SlamPhase::none;
            }
        }
    }
}

void World::release_wrench() {
    wrench_out = 1;
    wrench_released = 1;
    throw_progress = 0.0f;
    wrench_spin = 0.0f;
    previous_wrench_spin = 0.0f;
    throw_heading = heading;
    // Used when the hero cannot be posed; otherwise the hand's position in the throw clip replaces
    // it.
    throw_origin = add(position, Float3{0.0f, 0.3f, 0.0f});
    if (hero_model != nullptr && hero_clips != nullptr && hero_model->bones.size() > kHeroHandBone &&
        hero_clips->size() > 55) {
        WrenchScratch& s = scratch();
        sample_skeleton_clip(hero_model->bones, &(*hero_clips)[55], throw_time, false, s.pose);
        skeleton_pose_matrices(hero_model->bones, s.pose, s.world, s.skin);
        if (s.world.size() > kHeroHandBone) {
            const Mat4& hand = s.world[kHeroHandBone];
            // Elements 12 to 14 of the hand matrix are its position in model space, which the
            // actor matrix takes into the world.
            throw_origin = transform_point(Float3{hand[12], hand[13], hand[14]}, actor_matrix(heading, position));
        }
    }
    // The far point lies six units along the heading of the release.
    const float h = throw_heading;
    throw_target = add(throw_origin, Float3{6.0f * std::sin(h) + kWrenchHead[0], kWrenchHead[1],
                                            6.0f * std::cos(h) + kWrenchHead[2]});
    wrench_position = throw_origin;
    // Set equal to the current position, so drawing does not blend from where the last flight
    // ended.
    previous_wrench_position = throw_origin;
    throw_enemy_hits.assign(enemies.size(), 0);
    throw_prop_hits.clear();
}

// Tests the wrench against enemies and props, using the pose of this tick, so the hero must be
// animated first. Each target is struck at most once per swing, whichever of the test points
// reaches it.
void World::resolve_wrench_hits() {
    // The comparison relies on the order of the phases and takes in both falling and landed.
    const bool swinging = combo_time >= 0.0f || slam_phase >= SlamPhase::falling;
    if (!swinging || actor_assets == nullptr || wrench_out != 0) return;

    float radius = 0.25f;
    Float3 p1 = add(position, Float3{0.5f * std::sin(heading), 0.65f, 0.5f * std::cos(heading)});
    Float3 p2 = add(position, Float3{std::sin(heading), 0.65f, std::cos(heading)});
    if (assets != nullptr && !pose.empty() && assets->wrench_model.bones.size() > 9) {
        WrenchScratch& s = scratch();
        skeleton_pose_matrices(assets->hero_model.bones, pose, s.world, s.skin);
        if (s.world.size() <= kHeroHandBone) return;
        const Mat4 hand = multiply_mat4(s.world[kHeroHandBone], actor_matrix(heading, position));
        const AnimBank& clips = assets->wrench_clips;
        const ComboRow& row = kCombo[std::min<std::uint32_t>(combo_step, 2)];
        std::size_t clip = 0;
        float at = 0.0f;
        if (combo_time >= 0.0f) {
            // The same choice of clip and time as in drawing, so hits match the wrench on screen.
            if (combo_time >= row.wrench_switch) {
                clip = 3;
                at = combo_time - row.wrench_switch;
            }
        } else if (slam_phase == SlamPhase::landed) {
            clip = 3;
            at = slam_landed_time;
        }
        sample_skeleton_clip(assets->wrench_model.bones, clip < clips.size() ? &clips[clip] : nullptr, at, false, s.pose);
        skeleton_pose_matrices(assets->wrench_model.bones, s.pose, s.wrench_world, s.skin);
        if (s.wrench_world.size() > 9) {
            const Mat4& b3 = s.wrench_world[3];
            const Mat4& b9 = s.wrench_world[9];
            const Float3 a = transform_point(Float3{b3[12], b3[13], b3[14]}, hand);
            const Float3 b = transform_point(Float3{b9[12], b3[13], b9[14]}, hand);
            p1 = add(a, scale(sub(b, a), 0.25f));
            p2 = add(a, scale(sub(b, a), 0.75f));
            // Two spheres at a quarter and three quarters of the wrench cover its whole length:
            // with a length of 0.8 both have a radius of 0.2. The cap keeps a long one from
            // reaching too wide.
            radius = std::min(0.25f * length(sub(b, a)), 0.25f);
        }
    }

    // The last two points repeat the first two until an earlier position is known. Then they lie
    // halfway back to it, so a fast swing does not jump over a thin target.
    Float3 points[4] = {p1, p2, p1, p2};
    if (wrench_points_valid != 0) {
        const Float3 last1{wrench_points[0], wrench_points[1], wrench_points[2]};
        const Float3 last2{wrench_points[3], wrench_points[4], wrench_points[5]};
        points[2] = scale(add(p1, last1), 0.5f);
        points[3] = scale(add(p2, last2), 0.5f);
    }
    // Stored before the timing test below, so the halfway points are right on the first tick that
    // can hit.
    for (int k = 0; k < 3; ++k) {
        wrench_points[k] = p1[k];
        wrench_points[3 + k] = p2[k];
    }
    wrench_points_valid = 1;

    // The first swing strikes only in this short window; the other swings and the slam strike
    // throughout.
    if (combo_time >= 0.0f && combo_step == 0 && !(combo_time > 0.56666666f && combo_time < 0.73333335f)) return;

    const bool landed = slam_phase == SlamPhase::landed;
    const float amount = landed ? 1.6f : 1.0f;
    // Enemies may have been added since the swing began, and the list must cover them before it is
    // indexed.
    if (swing_enemy_hits.size() < enemies.size()) swing_enemy_hits.resize(enemies.size(), 0);
    const Float3 chest = add(position, Float3{0.0f, 0.65f, 0.0f});
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        const Enemy& enemy = enemies[i];
        const EnemyType* type = enemy_type_of(enemy);
        if (enemy.inactive != 0 || !(enemy.health > 0.0f) || swing_enemy_hits[i] != 0 || type == nullptr) continue;
        const float r = enemy.scale * type->radius;
        const float H = enemy.scale * type->height;
        // The enemy is an upright capsule. When its radius exceeds half its height both ends meet
        // at the middle, so it becomes a sphere instead of turning upside down.
        const Float3 lo = add(enemy.position, Float3{0.0f, std::min(r, H / 2.0f), 0.0f});
        const Float3 hi = add(enemy.position, Float3{0.0f, std::max(H - r, H / 2.0f), 0.0f});
        for (const Float3& p : points) {
            const Float3 near = closest_on_segment(p, lo, hi);
            if (length_squared(sub(p, near)) > (r + radius) * (r + radius)) continue;
            // A wall between the hero's chest and the wrench blocks the blow; the second ray does
            // the same between the wrench and the enemy's axis.
            if (collision.ray_cast(chest, p).hit) continue;
            const Float3 axis_point{enemy.position[0], std::clamp(p[1], lo[1], hi[1]), enemy.position[2]};
            if (collision.ray_cast(p, axis_point).hit) continue;
            swing_enemy_hits[i] = 1;
            const float d = armor_hit_effect(i, amount);
            // A blow that does no damage still counts as a hit, with its sound and its mark in the
            // list.
            if (d > 0.0f) damage_enemy(i, d);
            impacts += 1;
            push_sound(kSoundBlow);
            break;
        }
    }
    for (const ObjectTarget& target : object_targets) {
        if (std::find(swing_prop_hits.begin(), swing_prop_hits.end(), target.uid) != swing_prop_hits.end()) continue;
        for (const Float3& p : points) {
            if (!(length(sub(p, target.centre)) <= radius + target.radius)) continue;
            swing_prop_hits.push_back(target.uid);
            object_hits.push_back({target.uid, landed ? kHitWrenchSlam : kHitWrenchCombo, amount, position});
            impacts += 1;
            break;
        }
    }
}

void World::update_thrown_wrench(float dt) {
    if (wrench_out == 0) return;
    const float p0 = throw_progress;
    previous_wrench_position = wrench_position;
    previous_wrench_spin = wrench_spin;
    // About 12.57 radians per second, which is two full turns.
    wrench_spin += dt * 0.41887906f * 30.0f;
    // A thrown wrench is away for 94 steps of 1/30 second at most, about 3.1 seconds, with the far
    // point at the middle.
    throw_progress = std::min(p0 + dt * 0.010638298f * 30.0f, 1.0f);

    // The head offset, spun and then turned with the hero.
    auto turn = [](const Float3& v, float a) {
        const float c = std::cos(a);
        const float s = std::sin(a);
        return Float3{v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c};
    };
    const Float3 o = turn(turn(kWrenchHead, wrench_spin), heading);
    const Float3 hero_point = add(position, Float3{0.0f, 0.3f, 0.0f});
    // The way out starts from the fixed origin and the way back ends at the hero wherever he is
    // now. At one half the ease is 1 and the result is the far point whatever the base, so
    // changing the base there causes no jump.
    Float3 B = throw_progress >= 0.5f ? hero_point : add(throw_origin, o);
    Float3 N = add(B, scale(sub(throw_target, B), throw_ease(throw_progress)));

    const std::uint32_t leg = p0 < 0.5f ? 1 : 2;
    for (const ObjectTarget& target : object_targets) {
        // The leg is part of the key, so a prop can be hit once on the way out and once on the way
        // back.
        const std::uint32_t key = target.uid * 4 + leg;
        if (std::find(throw_prop_hits.begin(), throw_prop_hits.end(), key) != throw_prop_hits.end()) continue;
        float t = 0.0f;
        if (!segment_hits_sphere(wrench_position, N, target.centre, target.radius + 0.3f, t)) continue;
        throw_prop_hits.push_back(key);
        object_hits.push_back({target.uid, kHitThrownWrench, 1.0f, wrench_position});
        impacts += 1;
    }

    const RayHit wall = collision.sphere_cast(wrench_position, N, 0.3f);
    if (wall.hit && p0 < 0.5f) {
        // Stops a hundredth of the step short of the wall, so the next cast does not begin in
        // contact with it.
        N = add(wrench_position, scale(sub(N, wrench_position), std::max(wall.fraction - 0.01f, 0.0f)));
        const float q = throw_progress;
        // Mirroring the progress turns the wrench back at the same ease: 0.25 becomes 0.75. The
        // target is then moved so that the curve to the hero passes through the present point,
        // here by dividing the distance by 0.75. The small minimum guards the division when the
        // ease is near 0.
        throw_progress = 1.0f - q;
        B = hero_point;
        throw_target = add(B, scale(sub(N, B), 1.0f / std::max(throw_ease(1.0f - q), 0.0001f)));
        impacts += 1;
        push_sound(kSoundBlow);
    }

    if (actor_assets != nullptr) {
        if (throw_enemy_hits.size() < enemies.size()) throw_enemy_hits.resize(enemies.size(), 0);
        // Chosen after the bounce, so a wrench just turned back by a wall already counts as
        // returning.
        const std::uint8_t bit = throw_progress >= 0.5f ? 2 : 1;
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            const Enemy& enemy = enemies[i];
            if (enemy.health == 0.0f || enemy.inactive != 0 || (throw_enemy_hits[i] & bit) != 0) continue;
            Float3 centre;
            float r = 0.0f;
            if (!enemy_sphere(enemy, centre, r)) continue;
            float t = 0.0f;
            if (!segment_hits_sphere(wrench_position, N, centre, r + 0.25f, t)) continue;
            const Float3 contact = add(wrench_position, scale(sub(N, wrench_position), t));
            // A contact at the very start has no distance to trace, so the wall test is skipped.
            if (t > 0.0f && collision.ray_cast(wrench_position, contact).hit) continue;
            throw_enemy_hits[i] |= bit;
            const float d = armor_hit_effect(i, 1.0f);
            if (d > 0.0f) damage_enemy(i, d);
            impacts += 1;
            push_sound(kSoundBlow);
        }
    }
    // Moved only now, because the tests above use the old position as the start of the path.
    wrench_position = N;
    armor_throw_effect();

    // Caught at the end of the flight, or earlier once it is returning within one unit of the
    // hero.
    if (throw_progress >= 1.0f || (throw_progress >= 0.5f && length(sub(N, B)) <= 1.0f)) {
        wrench_out = 0;
        // A throw animation that was already ended stays ended; only a running one jumps to the
        // catch.
        if (throw_time >= 0.0f) throw_time = kThrowCatchJump;
    }
}

}  // namespace pel
