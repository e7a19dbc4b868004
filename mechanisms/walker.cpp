// The path walker: walks its walkway from stop to stop, jumps its gaps, waits
// for the hero and plays its action at action gates.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/vector.h"
#include "mechanisms/mechanism_math.h"
#include "mechanisms/mechanism_set.h"
#include "scene/pose.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {

namespace {

// The timer restarts only on a real change, so asking for the walking state every tick lets its
// clip run on.
void set_state(Mechanism& w, std::int32_t state) {
    if (w.anim_state != state) w.timer = 0.0f;
    w.anim_state = state;
}



// Ground height under (x, y, z), or the fallback when the cast finds none.
float ground_or(const World& world, float x, float y, float z, float fallback) {
    const RayHit hit = world.collision.ray_cast({x, y + 1.0f, z}, {x, y - 4.0f, z});
    // Surfaces steeper than about 56 degrees are not ground. The small lift keeps the walker just
    // above the surface.
    if (hit.hit && hit.normal[1] > 0.55f) return hit.point[1] + 0.005f;
    return fallback;
}

float ground(const World& world, float x, float y, float z) { return ground_or(world, x, y, z, y); }

bool area_holds_hero(const LevelData& level, std::uint32_t id, const World& world) {
    if (id == 0) return false;
    const LevelArea* area = find_level_area(level, id);
    return area && area->contains(world.position[0], world.position[1], world.position[2]);
}

}  // namespace

bool MechanismSet::walker_gate_open(std::uint32_t gate_uid) const {
    const LevelInstance* gate = find_level_instance(*level, gate_uid);
    // A gate uid without an instance never blocks the way. A bolt crank does until its mechanism
    // is done, and stays shut if no mechanism has that uid.
    if (!gate) return true;
    const std::uint32_t class_id = instance_class_id(*level, *gate);
    if (class_id == kClassBoltCrank) {
        bool found = false, done = false;
        for (const Mechanism& m : mechanisms) {
            if (m.uid == gate_uid) {
                found = true;
                done = m.done != 0;
            }
        }
        return found && done;
    }
    return true;  // action objects are handled by the action step
}

// Departure comes before movement and movement before the action, so a walker arriving in this
// tick can begin its action at once. The animation step last sees the final state.
void MechanismSet::step_walker(Mechanism& w, World& world, float dt) {
    if (movie_triggered || !level) return;

    // Area progress, strictly in order.
    if (w.areas_entered < w.area_ids.size() && area_holds_hero(*level, w.area_ids[w.areas_entered], world))
        ++w.areas_entered;

    // Departure.
    if (!w.moving && w.stop_index < w.areas_entered && w.stop_index < w.area_ids.size() &&
        w.stop_index < w.gate_uids.size()) {
        const std::uint32_t gate_uid = w.gate_uids[w.stop_index];
        const LevelInstance* gate = find_level_instance(*level, gate_uid);
        const bool action = gate && instance_class_id(*level, *gate) == kClassActionObject;
        // The action sequence leaves state 4 and returns to it at its end, so the gate is shut
        // while states 2, 0 and 1 play.
        const bool open = action ? w.anim_state == 4 : walker_gate_open(gate_uid);
        if (open) {
            // From here stop_index names the stop being walked to: passing gate 0 sends the walker
            // to stop 1.
            ++w.stop_index;
            w.moving = 1;
            set_state(w, 8);
        }
    }

    update_platforms(w, world, dt);

    // Action sequence at an action gate.
    if (!w.moving && w.stop_index < w.gate_uids.size()) {
        const std::uint32_t gate_uid = w.gate_uids[w.stop_index];
        const LevelInstance* gate = find_level_instance(*level, gate_uid);
        if (gate && instance_class_id(*level, *gate) == kClassActionObject) {
            const std::uint32_t area_id = property_word(gate->properties, 0);
            // The hero's presence starts the sequence, but once it is under way the low states
            // keep it going even if he leaves. It runs 4, 2, 0, 1 and back to 4, about 4.53 s in
            // all.
            const bool acting = area_holds_hero(*level, area_id, world) || w.anim_state <= 2;
            if (acting) {
                if (used_gates.count(gate_uid) == 0) {
                    if (w.anim_state == 4) {
                        set_state(w, 2);
                    } else if (w.anim_state == 2 && w.timer >= 2.033333f) {
                        set_state(w, 0);
                    } else if (w.anim_state == 0 && w.timer >= 0.666667f) {
                        // Marked before the last clip, so that the return to state 4 cannot start
                        // the action a second time. That return is therefore tested outside the
                        // used_gates check.
                        used_gates.insert(gate_uid);
                        set_state(w, 1);
                        world.audio_events.push_back(AudioEvent{kSoundWalkerAction, 0, 0});
                    }
                }
                if (w.anim_state == 1 && w.timer >= 1.833333f) set_state(w, 4);
            }
        }
    }

    // Animation.
    const MechanismModel* model = find_model(w.model_id);
    if (!model || w.anim_state < 0 || static_cast<std::size_t>(w.anim_state) >= model->clips.size()) return;
    w.previous_pose = w.pose;
    if (w.anim_state != w.last_anim_state) {
        // The blend starts from the pose last shown, even a half-blended one, so quick state
        // changes do not make the walker jump.
        w.blend_from = w.pose;
        w.blend_time = 0.0f;
        w.blend_duration = 0.15f;
        w.last_anim_state = w.anim_state;
    }
    w.blend_time = std::min(w.blend_time + dt, w.blend_duration);
    sample_skeleton_clip(model->skinned.bones, &model->clips[static_cast<std::size_t>(w.anim_state)], w.timer,
                               walker_clip_loops(w.anim_state), w.pose);
    // An empty blend_from, as on the first pose, fails the size test and the sampled pose is used
    // as it is.
    if (w.blend_from.size() == w.pose.size() && w.blend_time < w.blend_duration)
        blend_poses(w.blend_from, w.pose, w.blend_time / w.blend_duration, w.pose);
    if (w.previous_pose.empty()) w.previous_pose = w.pose;
}

// One tick of movement: a jump in progress, then the pause after landing, then walking. Each ends
// the call early, so only one of them moves the walker in a tick.
void MechanismSet::update_platforms(Mechanism& w, World& world, float dt) {
    const LevelInstance* instance = find_level_instance(*level, w.uid);
    if (!instance) return;
    const LevelPath* first = find_level_path(*level, property_word(instance->properties, 24));
    const LevelPath* second = find_level_path(*level, property_word(instance->properties, 28));
    if (!first || !second || first->points.size() != second->points.size() || first->points.empty()) return;
    const std::size_t n = first->points.size();
    // The two paths are the walkway's edges, and the walker follows the middle between points of
    // equal index. That is why their counts must match.
    auto walkway = [&](std::size_t i) -> Float3 {
        const auto& a = first->points[i];
        const auto& b = second->points[i];
        return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
    };
    Float3 p{w.current[12], w.current[13], w.current[14]};
    auto write = [&](const Float3& at) {
        w.current[12] = at[0];
        w.current[13] = at[1];
        w.current[14] = at[2];
    };

    // A negative jump_time means no jump. During one the ground is not looked up until landing, or
    // the walker would be pulled down into the gap.
    if (w.jump_time >= 0.0f) {
        w.jump_time += dt;
        const float T = w.jump_duration;
        const float t = std::clamp(w.jump_time, 0.0f, T);
        const float h = T > 0.0f ? t / T : 1.0f;
        Float3 at;
        if (h >= 1.0f) {
            at = w.jump_end;
        } else {
            at[0] = w.jump_start[0] + (w.jump_end[0] - w.jump_start[0]) * h;
            at[2] = w.jump_start[2] + (w.jump_end[2] - w.jump_start[2]) * h;
            at[1] = w.jump_start[1] + w.jump_velocity * t + 0.5f * w.jump_gravity * t * t;
        }
        if (w.jump_time >= T) {
            ++w.path_index;
            w.jump_time = -1.0f;
            w.landing_cooldown = 0.2f;
            set_state(w, 12);
            at[1] = ground(world, at[0], at[1], at[2]);
        } else if (w.anim_state == 10 && w.timer >= 0.2f) {
            set_state(w, 11);
        }
        write(at);
        return;
    }

    p[1] = ground(world, p[0], p[1], p[2]);
    write(p);
    if (w.landing_cooldown > 0.0f) {
        w.landing_cooldown = std::max(w.landing_cooldown - dt, 0.0f);
        return;
    }
    if (!w.moving || w.stop_index >= w.stops.size()) return;
    const Float3 S = w.stops[w.stop_index];
    const std::size_t X = w.path_index;
    // F becomes the walkway point closest to the stop, searched from X onward so the walker is
    // never sent back. On a tie the earlier point wins.
    std::size_t F = X;
    if (X < n) {
        float best = horizontal_distance(walkway(X), S);
        for (std::size_t i = X + 1; i < n; ++i) {
            const float d = horizontal_distance(walkway(i), S);
            if (d < best) {
                best = d;
                F = i;
            }
        }
    }

    if (horizontal_distance(p, S) < 0.2f) {
        // Snaps to the stop exactly, so small errors do not add up over the route; the stop's own
        // height serves when no ground is found.
        write({S[0], ground_or(world, S[0], p[1], S[2], S[1]), S[2]});
        w.path_index = static_cast<std::uint32_t>(F);
        w.moving = 0;
        set_state(w, 4);
        return;
    }
    const Float3& hero = world.position;
    const float hx = hero[0] - p[0], hy = hero[1] - p[1], hz = hero[2] - p[2];
    // After stop 0 the walker waits for a hero 30 or more units away. moving stays set, so it
    // walks on by itself once he is closer.
    if (w.stop_index != 0 && std::sqrt(hx * hx + hy * hy + hz * hz) >= 30.0f) {
        set_state(w, 4);
        return;
    }
    // The last stretch goes straight to the stop and not to point F: with X = 2 and F = 5 the
    // target is point 3, with X = 4 it is the stop.
    const Float3 target = X + 1 < F ? walkway(X + 1) : S;

    float H = 0.0f;
    // The point's data word holds the bits of a float, the jump height over the gap that starts
    // there; memcpy reads them without a numeric conversion.
    if (X < first->point_data.size()) std::memcpy(&H, &first->point_data[X], sizeof H);
    if (X < F && std::isfinite(H) && H > 0.0f && H < 50.0f && X < n && horizontal_distance(p, walkway(X)) < 0.25f &&
        X + 1 < n) {
        Float3 L = walkway(X + 1);
        L[1] = ground(world, L[0], L[1], L[2]);
        const float D = horizontal_distance(p, L);
        if (std::isfinite(D) && D >= 0.01f) {
            const float duration = D * 0.125f;
            const float apex = H + std::max(L[1], p[1]);
            const float a = apex - p[1];
            // Rise and fall times are in the ratio of the square roots of their heights, and r is
            // the rise time. For a level 8-unit gap with H = 2, duration is 1, r is 0.5, gravity
            // -16 and the starting velocity 8, which lands at t = 1.
            const float r = std::sqrt(a) * duration / (std::sqrt(apex - L[1]) + std::sqrt(a));
            const float gravity = -2.0f * a / (r * r);
            if (std::isfinite(gravity)) {
                w.jump_start = p;
                w.jump_end = L;
                w.jump_duration = duration;
                w.jump_gravity = gravity;
                w.jump_velocity = -gravity * r;
                w.jump_time = 0.0f;
                set_state(w, 10);
                w.heading = std::atan2(L[0] - p[0], L[2] - p[2]);
                set_yaw_rows(w.current, w.heading);
                return;
            }
        }
    }

    const float vx = target[0] - p[0], vz = target[2] - p[2];
    const float l = std::sqrt(vx * vx + vz * vz);
    if (l < 0.15f && X + 1 < F) {
        // Advancing within 0.15 also satisfies the 0.25 limit of the jump test, so a jump marked
        // at this point can begin on the next tick.
        w.path_index = static_cast<std::uint32_t>(X + 1);
        return;
    }
    // Written as a negation so that a length that is not a number also stops here, before the
    // division.
    if (!(l > 0.001f)) return;
    // Walks at 4.5 units per second, 0.075 in a tick of 1/60 s, and never past the target.
    const float step = std::min(dt * 4.5f, l);
    Float3 at{p[0] + vx / l * step, p[1], p[2] + vz / l * step};
    at[1] = ground(world, at[0], at[1], at[2]);
    w.heading = std::atan2(vx, vz);
    set_yaw_rows(w.current, w.heading);
    write(at);
    set_state(w, 8);
}

}  // namespace pel
