/*
 * Moves the hero along polyline rails, one update_grind per tick, once attach_grind_rail has put
 * him on rail 0. Each tick turns an arc length into a target point and eases a rail position
 * toward it, while the height of a hop is kept apart and added last. The sub-state in the shared
 * GrindState picks the path: a ride, hop or attack reads the pad, a hit pushes him back along the
 * rail, and a fly-off ignores rail and pad alike.
 */
#include <algorithm>
#include <cmath>

#include "input/pad_state.h"
#include "math/vector.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kSwitchTicks = 60.001194f;

// Two damped sub-steps of p toward t per axis; returns the last change.
Float3 ease_rail_position(Float3& p, const Float3& t, const Float3& rate) {
    // Each sub-step is a fifth of the remaining gap minus 0.4 of the previous change, held within
    // 0.8 units. From 0 toward 1 at rest, the first moves 0.2 and the second 0.16 - 0.08 = 0.08,
    // so p ends at 0.28 and 0.08 goes back as the next tick's rate.
    Float3 last{};
    for (int a = 0; a < 3; ++a) {
        const float c1 = std::clamp((t[a] - p[a]) * 0.2f - rate[a] * 0.4f, -0.8f, 0.8f);
        p[a] += c1;
        const float c2 = std::clamp((t[a] - p[a]) * 0.2f - c1 * 0.4f, -0.8f, 0.8f);
        p[a] += c2;
        last[a] = c2;
    }
    return last;
}

}  // namespace

float project_on_polyline(const Rail& line, const Float3& p, float& arc, std::uint64_t& segment) {
    float best = 1e30f;
    if (line.size() < 2) return best;
    float run = 0.0f;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Float3 d = sub(line[i + 1], line[i]);
        const float l2 = length_squared(d);
        // Tiny segments would divide by almost zero; the negated test also drops NaN lengths.
        if (!(l2 >= 1e-10f)) continue;
        const float t = std::clamp(dot(sub(p, line[i]), d) / l2, 0.0f, 1.0f);
        const float e = length_squared(sub(p, add(line[i], scale(d, t))));
        const float len = std::sqrt(l2);
        // The strict test leaves a tie with the earlier segment, so a shared corner reports the
        // segment that ends there.
        if (e < best) {
            arc = run + t * len;
            segment = i;
            best = e;
        }
        run += len;
    }
    return best;
}

Float3 point_along_polyline(const Rail& line, float s, std::uint64_t& segment, bool& past_end) {
    float r = std::max(s, 0.0f);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Float3 d = sub(line[i + 1], line[i]);
        const float len = length(d);
        // On segments of length 3 and 4, s = 5 leaves r = 2 and gives the middle of the second; s
        // = 3 gives the end of the first.
        if (r <= len && len > 1e-6f) {
            segment = i;
            past_end = false;
            return add(line[i], scale(d, r / len));
        }
        r -= len;
    }
    past_end = true;
    if (line.size() < 2) {
        segment = 0;
        return line.empty() ? Float3{} : line.back();
    }
    segment = line.size() - 2;
    // Aiming beyond the last point keeps pulling a rider who lags his target, so that he can pass
    // the end and fly off.
    const Float3 last = sub(line.back(), line[line.size() - 2]);
    return add(line.back(), scale(normalize(last, kUnitY, kDirectionMinLength), 2.0f));
}

// Only rail 0 must have two points; the others are checked when a side rail is sought. An
// unsuitable rail or a dead hero leaves everything as it was.
void World::attach_grind_rail(std::vector<Rail> rails, float speed) {
    if (rails.empty() || rails[0].size() < 2 || health == 0) return;
    reset_attack_state();
    end_scripted_animation({});
    grind = GrindState{};
    grind.rails = std::move(rails);
    grind.speed = std::isfinite(speed) ? speed : 0.0f;
    grind.sub_state = GrindMove::ride;
    grind.hit_cooldown = 60.0f;
    // k stays 0 when no segment is usable and is otherwise at most size - 2, so k + 1 below is a
    // valid index.
    std::uint64_t k = 0;
    project_on_polyline(grind.rails[0], position, grind.progress, k);
    // Starts from where the hero is, so he is eased onto the rail instead of snapping to it.
    grind.position = position;
    grind.direction = normalize(sub(grind.rails[0][k + 1], grind.rails[0][k]), kUnitY, kDirectionMinLength);
    move_state = kMoveGrind;
    // Pushed again with 1 on the ways out: the fly-off, death and leave_grind_rail.
    push_sound(kSoundGrindLoop);
    state_time = 0.0f;
    velocity = {};
    jump_count = 0;
    swimming = 0;
    wading = 0;
    strafing = 0;
    jump_kind = 0;
    grounded = 1;
}

namespace {

void set_grind_clip(World& w, std::int32_t clip) {
    // Riding sets its clip each tick, so the clock may restart only on a real change.
    if (w.grind.clip != clip) w.state_time = 0.0f;
    w.grind.clip = clip;
}

// Off the end of the rail: a fall under the rail's gravity, a fell-off once a unit below.
void fly_off_rail(World& w, const Float3& p0) {
    GrindState& g = w.grind;
    g.leave_velocity[1] -= g.gravity;
    w.position = add(w.position, g.leave_velocity);
    if (g.leave_height - w.position[1] > 1.0f) g.fell_off = 1;
    if (!is_finite(w.position)) w.position = p0;
    g.step = sub(w.position, p0);
    w.velocity = scale(g.step, 30.0f);
}

void start_fly_off(World& w) {
    GrindState& g = w.grind;
    // A ride still carries the falling speed of its last landing, about -0.17 after a jump, which
    // would throw the hero down; a leap in progress keeps its speed and arc. The test must come
    // before sub_state changes.
    if (g.sub_state != GrindMove::cross && g.sub_state != GrindMove::jump) g.vertical_speed = 0.0f;
    g.sub_state = GrindMove::fly_off;
    g.gravity = 0.0064f;
    g.leave_height = w.position[1];
    const float h = std::hypot(g.position_rate[0], g.position_rate[2]);
    g.leave_velocity = {g.direction[0] * h, g.vertical_speed, g.direction[2] * h};
    set_grind_clip(w, 5);
    w.push_sound(kSoundGrindLoop, 1);
    g.step = {};
}

// The nearest other rail on the leaning side that runs the same way, within 6 units; -1 none.
std::int32_t find_side_rail(const World& w, float& found_arc) {
    const GrindState& g = w.grind;
    std::int32_t found = -1;
    // A quarter turn of the direction in the horizontal plane: riding along +z, left is +x and
    // right is -x.
    Float3 side{g.direction[2], 0.0f, -g.direction[0]};
    if (g.lean == GrindLean::right) side = scale(side, -1.0f);
    float best = 36.0f;
    for (std::size_t i = 0; i < g.rails.size(); ++i) {
        const Rail& other = g.rails[i];
        if (static_cast<std::int32_t>(i) == g.rail || other.size() < 2) continue;
        float a = 0.0f;
        std::uint64_t j = 0;
        const float e = project_on_polyline(other, w.position, a, j);
        std::uint64_t unused_segment = 0;
        bool unused_past = false;
        const Float3 q = point_along_polyline(other, a, unused_segment, unused_past);
        // j + 2 < size refuses a landing on a rail's last segment, which also rules out rails of
        // just two points.
        if (dot(side, sub(q, w.position)) > 0.0f && j + 2 < other.size() &&
            dot(sub(other[j + 1], other[j]), g.direction) > 0.0f && e < best) {
            best = e;
            found = static_cast<std::int32_t>(i);
            found_arc = a;
        }
    }
    return found;
}

// The lean, the jump (across to a side rail when leaning) and the wrench attack.
void read_grind_pad(World& w, const PadEdges& pad) {
    GrindState& g = w.grind;
    const float lx = std::isfinite(pad.left_x) ? pad.left_x : 0.0f;
    const std::uint32_t down = pad.pad.buttons;
    g.lean = lx < -0.5f || (down & kPadLeft)    ? GrindLean::left
             : lx > 0.5f || (down & kPadRight) ? GrindLean::right
                                                  : GrindLean::none;
    const std::int32_t lean_clip = g.lean == GrindLean::left ? 67 : g.lean == GrindLean::right ? 68 : 66;
    if (pad.pressed & kPadA) {
        if (g.sub_state == GrindMove::ride || g.sub_state == GrindMove::attack) {
            float found_arc = 0.0f;
            const std::int32_t found = g.lean != GrindLean::none ? find_side_rail(w, found_arc) : -1;
            if (found >= 0) {
                g.switches += 1;
                // Rail and arc change at once, while this tick's target still comes from the old
                // rail; the following ticks blend across.
                g.progress = found_arc;
                g.rail = found;
                g.switch_timer = kSwitchTicks;
                g.sub_state = GrindMove::cross;
            } else {
                g.sub_state = GrindMove::jump;
            }
            g.jumps += 1;
            g.height = 0.0f;
            // With these numbers the hop peaks near 2.08 units after some 25 ticks and is back at
            // the rail after about 51.
            g.vertical_speed = 0.16f;
            g.gravity = 0.0064f;
            set_grind_clip(w, 69);
            w.push_sound(kSoundJump);
        }
    } else if (g.sub_state == GrindMove::ride) {
        if (pad.pressed & kPadX) {
            g.attacks += 1;
            g.sub_state = GrindMove::attack;
            g.attack_ticks = 0.0f;
            set_grind_clip(w, 70);
            w.push_sound(kSoundSwing);
        } else {
            set_grind_clip(w, lean_clip);
        }
    }
}

// The attack's clock, the hop of a jump and of a hit; each ends back in the ride.
void advance_grind_hop(World& w, float clip_duration) {
    GrindState& g = w.grind;
    auto back_to_riding = [&] {
        g.sub_state = GrindMove::ride;
        set_grind_clip(w, 66);
    };
    if (g.sub_state == GrindMove::attack) {
        g.attack_ticks += 1.0f;
        // Ends two thirds of the way through: with a clip of 0.6 the ride resumes at state_time
        // 0.4.
        if (w.state_time * 1.5f >= clip_duration) back_to_riding();
    } else if (g.sub_state == GrindMove::cross || g.sub_state == GrindMove::jump) {
        g.height += g.vertical_speed;
        g.vertical_speed -= g.gravity;
        if (g.height < 0.0f) {
            g.height = 0.0f;
            back_to_riding();
            w.push_sound(kSoundGrindLand);
        }
    } else if (g.sub_state == GrindMove::bomb_hit || g.sub_state == GrindMove::gate_hit) {
        g.height = std::max(0.0f, g.height + g.vertical_speed);
        g.vertical_speed -= g.gravity;
        // Height is held at zero until the clip is over, so the longer of hop and clip decides
        // when the ride resumes.
        if (w.state_time >= clip_duration && g.height == 0.0f) back_to_riding();
    }
}

}  // namespace

void World::update_grind(const PadEdges& pad) {
    GrindState& g = grind;
    if (g.rail < 0 || static_cast<std::size_t>(g.rail) >= g.rails.size() || g.rails[g.rail].size() < 2) {
        leave_grind_rail();
        return;
    }
    const AnimClip* clip = hero_clips != nullptr && g.clip >= 0 && static_cast<std::size_t>(g.clip) < hero_clips->size()
                               ? &(*hero_clips)[g.clip]
                               : nullptr;
    const float clip_duration = clip != nullptr ? clip->duration : 0.5f;
    const Float3 p0 = position;

    if (g.sub_state == GrindMove::fly_off) {
        fly_off_rail(*this, p0);
        return;
    }

    const Rail& rail = g.rails[g.rail];
    std::uint64_t segment = 0;
    bool past_end = false;
    Float3 target{};
    // A recoil skips the pad and the end-of-rail test; progress stops at the rail's start, and the
    // cooldown is set back to 15 each tick until the hit is over.
    if (g.sub_state == GrindMove::bomb_hit || g.sub_state == GrindMove::gate_hit) {
        g.progress = std::max(0.0f, g.progress - g.back_speed);
        g.hit_cooldown = 15.0f;
        target = point_along_polyline(rail, g.progress, segment, past_end);
    } else {
        g.progress += g.speed;
        target = point_along_polyline(rail, g.progress, segment, past_end);
        if (g.sub_state == GrindMove::cross) {
            const float f = g.switch_timer / kSwitchTicks;
            g.switch_timer -= 1.0f;
            // Blends from the eased position of the last tick, not from where the jump began; f
            // starts at 1 and shrinks as the timer runs.
            target = add(scale(g.position, f), scale(target, 1.0f - f));
            if (g.switch_timer <= 0.0f) {
                g.switch_timer = 0.0f;
                g.sub_state = GrindMove::jump;
            }
        }
        // The arc can run out while the eased hero is still short of the last point, so the end
        // must also lie behind him along his direction.
        if (past_end && dot(sub(rail.back(), position), g.direction) < 0.0f) {
            start_fly_off(*this);
            return;
        }
        read_grind_pad(*this, pad);
    }

    // The rail may have changed by a jump across: the direction follows the current one.
    const Rail& now = g.rails[g.rail];
    const std::size_t n = now.size();
    // segment may belong to the rail just left, so it is capped for the new one: 9 on a rail of 4
    // points becomes 2.
    const std::size_t j = static_cast<std::size_t>(std::min<std::uint64_t>(segment, n - 2));
    const std::size_t j1 = std::min(j + 1, n - 1);
    g.position_rate = ease_rail_position(g.position, target, g.position_rate);
    const Float3 dir_target = normalize(sub(now[j1], now[j]), kUnitY, kDirectionMinLength);
    ease_direction(g.direction, g.direction_rate, dir_target);
    advance_grind_hop(*this, clip_duration);

    // The hop is added to the hero only; g.position stays on the rail path, so the easing does not
    // pull against the jump.
    position = {g.position[0], g.position[1] + g.height, g.position[2]};
    if (!is_finite(position)) {
        position = p0;
        g.position = p0;
        g.position_rate = {};
        g.height = 0.0f;
    }
    heading = std::atan2(g.direction[0], g.direction[2]);
    tilt = -std::asin(std::clamp(g.direction[1], -1.0f, 1.0f));
    g.step = sub(position, p0);
    velocity = scale(g.step, 30.0f);
    g.hit_cooldown = std::max(0.0f, g.hit_cooldown - 1.0f);
}

void World::hit_on_grind_rail(std::uint8_t kind, float strength, std::uint32_t damage) {
    if (move_state != kMoveGrind || grind.sub_state == GrindMove::fly_off || health == 0) return;
    // Only a bomb (0) and a gate (1) are known; anything else counts as a bomb.
    const bool gate = kind == 1;
    GrindState& g = grind;
    g.sub_state = gate ? GrindMove::gate_hit : GrindMove::bomb_hit;
    g.vertical_speed = 0.06666667f;
    g.gravity = 0.0055555599f;
    const float s = std::isfinite(strength) ? 0.6f * strength : 0.0f;
    // A gate stops the hero without pushing him back. For a bomb, strength 0.3 gives 0.18 per
    // tick, while 1 is cut to 0.2667 and a non-finite one ends at the lower bound.
    g.back_speed = gate ? 0.0f : std::clamp(s, 0.13333334f, 0.26666668f);
    g.position_rate = {};
    g.hits += 1;
    // Set directly, together with the clock, so a second hit of the same kind replays its clip;
    // set_grind_clip would let it run on.
    g.clip = gate ? 61 : 19;
    state_time = 0.0f;
    // Capped at what is left, since the unsigned health would wrap: 5 damage at 3 health takes 3.
    const std::uint32_t taken = std::min(damage, health);
    health -= taken;
    damage_taken += taken;
    if (gate) {
        push_sound(kSoundGateHit);
        push_sound(kSoundGateHit2);
    } else {
        push_sound(kSoundHurt);
    }
    if (health == 0) {
        push_sound(kSoundGrindLoop, 1);
        push_sound(kSoundKilled);
        grind = GrindState{};
        velocity = {};
        move_state = kMoveDeath;
        state_time = 0.0f;
    }
}

void World::leave_grind_rail() {
    if (move_state != kMoveGrind) return;
    push_sound(kSoundGrindLoop, 1);
    grind = GrindState{};
    velocity = {};
    move_state = kMoveIdle;
    state_time = 0.0f;
    tilt = 0.0f;
}

}  // namespace pel
