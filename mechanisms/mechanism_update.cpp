// The set's per-tick work: input, rides, cranks, lifts, elevators, the
// cutscene trigger, collision hand-over and the nearest search.
#include <algorithm>
#include <cmath>

#include "input/pad_state.h"
#include "mechanisms/mechanism_math.h"
#include "mechanisms/mechanism_set.h"
#include "world/world.h"

namespace pel {

namespace {

// The zipline ride runs in the first of these states and the bolt crank in the second, so losing
// both means the hero is no longer held.
bool scripted(const World& world) {
    return world.move_state == kMoveScripted || world.move_state == kMoveScriptedUse;
}

bool hero_in_water(const World& world) { return world.swimming != 0 || world.wading != 0; }

Float3 translation(const Mat4& m) { return {m[12], m[13], m[14]}; }



// The result is a unit vector as long as z.length is the distance between the two ends. It is used
// as a divisor, so it must not be zero.
Float3 zipline_direction(const Zipline& z) {
    return {(z.end[0] - z.start[0]) / z.length, (z.end[1] - z.start[1]) / z.length,
            (z.end[2] - z.start[2]) / z.length};
}

}  // namespace

// Works on the nearest indices left by the last update. A ride in progress comes first, then a
// crank in use, then new grabs; each returns, so one press cannot let go of something and grab it
// again in the same call.
void MechanismSet::handle_input(const PadEdges& pad, World& world) {
    // The request lasts only until the next call, even when the hero is dead, so it has to be read
    // in between.
    planet_select_requested = 0;
    if (world.health == 0) return;
    const std::uint32_t pressed = pad.pressed;

    if (zipline_ridden >= 0) {
        // If something else has ended the scripted state, the lines below still release the
        // zipline, but the hero is launched only when A was pressed.
        if (scripted(world) && !(pressed & kPadA)) return;
        if (pressed & kPadA && static_cast<std::size_t>(zipline_ridden) < ziplines.size()) {
            const Float3 d = zipline_direction(ziplines[static_cast<std::size_t>(zipline_ridden)]);
            // Horizontal launch speed matches the ride: at the top ride_speed of 0.3 it is 9 units
            // per second along the line. The line's own slope is ignored and replaced by a fixed
            // upward 6.
            world.end_scripted_animation({d[0] * ride_speed * 30.0f, 6.0f, d[2] * ride_speed * 30.0f});
        }
        zipline_ridden = -1;
        zipline_cooldown = 1.0f;
        return;
    }
    if (crank_in_use >= 0) {
        if (scripted(world)) {
            if (pressed & (kPadY | kPadB | kPadA)) {
                world.end_scripted_animation({0.0f, 0.0f, 0.0f});
                // Progress stays on the crank, and starting again resets only its timer and
                // heading, so the work can be resumed.
                crank_in_use = -1;
            } else {
                const float stick = std::sqrt(pad.left_x * pad.left_x + pad.left_y * pad.left_y);
                // A diagonal of (1, 1) has length 1.41 and is cut to 1, and a non-finite reading
                // counts as no input. Holding X below stands for a full stick.
                crank_input = std::clamp(std::isfinite(stick) ? stick : 0.0f, 0.0f, 1.0f);
                if (pad.pad.buttons & kPadX) crank_input = 1.0f;
            }
        } else {
            crank_in_use = -1;
        }
        return;
    }
    if (hero_in_water(world)) return;

    if (nearest_zipline >= 0 && zipline_cooldown <= 0.0f && (pressed & kPadA)) {
        zipline_ridden = nearest_zipline;
        // ride_step eases from this position to the hanging point, so it must be stored before the
        // first ride tick.
        grab_position = world.position;
        ride_time = ride_distance = ride_speed = 0.0f;
        world.start_scripted_animation(kMoveScripted, 32);
        return;
    }
    if (nearest_mechanism < 0 || static_cast<std::size_t>(nearest_mechanism) >= mechanisms.size()) return;
    Mechanism& m = mechanisms[static_cast<std::size_t>(nearest_mechanism)];
    if (m.kind == kMechBoltCrank && !m.done && (pressed & (kPadX | kPadY))) {
        crank_in_use = nearest_mechanism;
        crank_input = 0.0f;
        m.timer = 0.0f;
        world.start_scripted_animation(kMoveScriptedUse, 21);
        float dx = world.position[0] - m.spawn[12];
        float dz = world.position[2] - m.spawn[14];
        const float l = std::sqrt(dx * dx + dz * dz);
        // Standing on the crank's centre gives no usable direction, so the -z side is taken
        // instead of dividing by almost zero.
        if (l < 0.01f || !std::isfinite(l)) {
            dx = 0.0f;
            dz = -1.0f;
        } else {
            dx /= l;
            dz /= l;
        }
        // turn_crank puts the hero at (-cos, +sin) of the heading, so this choice keeps him on the
        // side he came from. With dx = 1 and dz = 0 the heading is pi, and his place is 1.24 along
        // +x.
        m.heading = std::atan2(dz, -dx);
    } else if (m.kind == kMechPlanetTerminal && (pressed & kPadY)) {
        planet_select_requested = 1;
    }
}

// Needs a valid zipline_ridden, which update checks first. The first half second pulls the hero to
// the hanging point; after that he travels along the line until 2 units before its end.
void MechanismSet::ride_step(World& world, float dt) {
    const Zipline& z = ziplines[static_cast<std::size_t>(zipline_ridden)];
    ride_time += dt;
    const Float3 d = zipline_direction(z);
    const Float3 hang{z.start[0], z.start[1] - 1.5f, z.start[2]};
    if (ride_time <= 0.5f) {
        const float s = std::clamp(2.0f * ride_time, 0.0f, 1.0f);
        // Smoothstep, so the pull starts and ends gently: at 0.125 s, s is 0.25 and w about 0.16;
        // at 0.25 s both are 0.5.
        const float w = (3.0f - 2.0f * s) * s * s;
        for (int i = 0; i < 3; ++i) world.position[i] = grab_position[i] + (hang[i] - grab_position[i]) * w;
    } else {
        // Speed grows by 0.12 per second, so the cap of 0.3 is reached after 2.5 s of travel. The
        // factor 30 below turns that into 9 units per second.
        ride_speed = std::min(ride_speed + dt * 0.004f * 30.0f, 0.3f);
        ride_distance = std::min(ride_distance + dt * ride_speed * 30.0f, z.length - 2.0f);
        for (int i = 0; i < 3; ++i) world.position[i] = hang[i] + d[i] * ride_distance;
        if (ride_time >= 1.0f) world.set_scripted_clip(33);
        if (ride_distance >= z.length - 2.0f) {
            world.heading = std::atan2(d[0], d[2]);
            world.end_scripted_animation({d[0] * ride_speed * 30.0f, 0.0f, d[2] * ride_speed * 30.0f});
            zipline_ridden = -1;
            zipline_cooldown = 1.0f;
            return;
        }
    }
    world.heading = std::atan2(d[0], d[2]);
}

void MechanismSet::turn_crank(Mechanism& crank, World& world, float dt) {
    crank.timer += dt;
    // For the first 0.666 s only the pull towards the hero's place works; neither progress nor
    // heading changes yet.
    if (crank.timer >= 0.666f) {
        world.set_scripted_clip(crank_input > 0.1f ? 22 : 23);
        if (crank_input > 0.1f) {
            // A full stick finishes in crank.duration seconds and a half stick in twice that. The
            // lift whose driver_uid names this crank reads the progress in update.
            crank.progress = std::min(crank.progress + crank_input * dt / crank.duration, 1.0f);
            crank.heading += dt * 0.4712389f * crank_input;
        }
    }
    const Float3 at = translation(crank.current);
    const Float3 target{at[0] - std::cos(crank.heading) * 1.24f, at[1], at[2] + std::sin(crank.heading) * 1.24f};
    // The pull closes a share of the remaining gap: a quarter of it for a tick of 1/60 s. The cap
    // at 1 rules out overshooting.
    const float k = std::min(dt * 15.0f, 1.0f);
    for (int i = 0; i < 3; ++i) world.position[i] += (target[i] - world.position[i]) * k;
    world.heading = crank.heading;
    set_yaw_rows(crank.current, crank.heading);
    crank.current[15] = 1.0f;
    if (crank.progress >= 1.0f) {
        // A done crank is skipped by the nearest search and refused by handle_input. Its progress
        // stays at 1, which keeps the driven lift raised.
        crank.done = 1;
        world.end_scripted_animation({0.0f, 0.0f, 0.0f});
        crank_in_use = -1;
        crank.current[13] = crank.spawn[13] - 0.25f;
    }
}

// Decides whether the hero stands on the elevator, whether it should start, then moves it and
// carries him along. Without a level instance every property byte reads 0, which gives an elevator
// that starts whenever it is idle.
void MechanismSet::step_elevator(Mechanism& e, World& world, float dt) {
    const LevelInstance* instance = level ? find_level_instance(*level, e.uid) : nullptr;
    static const std::vector<std::uint8_t> kNoBytes;
    const std::vector<std::uint8_t>& props = instance ? instance->properties : kNoBytes;
    auto byte_at = [&](std::size_t n) -> std::uint8_t { return n < props.size() ? props[n] : 0; };
    const bool near_only = props.size() > 42 && byte_at(42) != 0;

    bool standing = false;
    const MechanismModel* model = find_model(e.model_id);
    if (model && !model->collision.faces.empty()) {
        collider_scratch_.clear();
        collider_scratch_.push_back({&model->collision, e.current});
        if (standing_mesh_.triangles.empty() && standing_mesh_.static_count == 0) standing_mesh_.build_from_terrain(empty_col_);
        standing_mesh_.add_prop_triangles(collider_scratch_);
        const Float3& p = world.position;
        // The short cast through the hero's feet tests against standing_mesh_, not the world's
        // collision, and uses the elevator's place before this tick's move.
        const RayHit hit = standing_mesh_.ray_cast({p[0], p[1] + 0.12f, p[2]}, {p[0], p[1] - 0.25f, p[2]});
        // A normal above 0.55 allows slopes up to about 56 degrees. A rising hero does not count,
        // so a jump is not held back by the elevator.
        standing = hit.hit && hit.normal[1] > 0.55f && world.velocity[1] <= 0.0f && !scripted(world);
        if (standing && near_only && !(distance(world.position, translation(e.current)) < 0.6f)) standing = false;
    }

    bool trigger;
    if (near_only) {
        // Here stop_index is a latch: set when the hero's standing starts a trip, cleared when he
        // is no longer standing close. Staying aboard after arrival therefore does not send the
        // elevator back.
        trigger = standing && e.stop_index == 0;
        if (!standing) e.stop_index = 0;
    } else {
        trigger = standing;
    }

    if (!e.moving && byte_at(39) == 0) {
        // With bytes 38 and 40 both zero it starts whenever idle and shuttles between its ends;
        // with either set it waits for the hero.
        bool start = byte_at(40) != 0 ? trigger : (byte_at(38) == 0 || trigger);
        if (e.done && byte_at(36) != 0) start = false;
        const Float3 at = translation(e.current);
        if (byte_at(40) != 0 && !standing && distance(world.position, at) < 20.0f) {
            const float v = props.size() < 32 ? 0.0f : property_float(props, 28);
            const float dy = std::fabs(world.position[1] - at[1]);
            if (dy > std::max(v, 1.0f)) {
                const Float3& destination = e.reverse ? e.point_a : e.point_b;
                // Calls the elevator to a hero waiting at the other end, replacing the decision
                // above. With the elevator at height 0 and its destination at 10, a hero at 8
                // calls it (8 > 2), but one at 4 does not (4 < 6).
                start = dy > std::fabs(world.position[1] - destination[1]);
            }
        }
        if (start) {
            e.moving = 1;
            e.timer = 0.0f;
            if (trigger && near_only) e.stop_index = 1;
        }
    }

    const Float3 before = translation(e.current);
    if (e.moving) {
        e.timer += dt;
        e.progress = std::min(e.timer / e.duration, 1.0f);
        const float p = std::clamp(e.progress, 0.0f, 1.0f);
        const float s = (3.0f - 2.0f * p) * p * p;
        const Float3& from = e.reverse ? e.point_b : e.point_a;
        const Float3& to = e.reverse ? e.point_a : e.point_b;
        for (int i = 0; i < 3; ++i) e.current[12 + i] = from[i] + (to[i] - from[i]) * s;
        if (e.progress >= 1.0f) {
            e.done = 1;
            e.moving = 0;
            // The next trip runs the other way, while done stays set and lets byte 36 limit the
            // elevator to one trip.
            e.reverse = e.reverse ? 0 : 1;
            e.timer = 0.0f;
        }
    }
    e.hero_on = standing ? 1 : 0;
    if (standing) {
        const Float3 after = translation(e.current);
        // The hero gets exactly this tick's displacement, so he neither sinks into the floor nor
        // slides off it.
        world.carry_hero({after[0] - before[0], after[1] - before[1], after[2] - before[2]});
    }
}

void MechanismSet::update(World& world, float dt) {
    // An unusable or overlong step skips the whole tick rather than being shortened.
    if (!level || !std::isfinite(dt) || dt <= 0.0f || dt > 0.05f) return;

    // A respawn or death drops both the ride and the crank and keeps the zipline cooldown near one
    // second, so no zipline can be grabbed right away.
    if (static_cast<std::int32_t>(world.respawns) == respawn_count && world.health != 0) {
        zipline_cooldown = std::max(zipline_cooldown - dt, 0.0f);
        if (zipline_ridden >= 0 && static_cast<std::size_t>(zipline_ridden) < ziplines.size() &&
            world.move_state == kMoveScripted)
            ride_step(world, dt);
    } else {
        crank_in_use = -1;
        zipline_ridden = -1;
        respawn_count = static_cast<std::int32_t>(world.respawns);
        zipline_cooldown = std::max(1.0f - dt, 0.0f);
    }

    for (std::size_t i = 0; i < mechanisms.size(); ++i) {
        Mechanism& m = mechanisms[i];
        // Saved before the step, so these hold the last tick's place even for mechanisms that do
        // not move.
        m.previous = m.current;
        m.previous_heading = m.heading;
        switch (m.kind) {
            case kMechBoltCrank:
                if (crank_in_use == static_cast<std::int32_t>(i) && world.move_state == kMoveScriptedUse)
                    turn_crank(m, world, dt);
                break;
            case kMechCrankLift: {
                float progress = 0.0f;
                // Without a matching driver the progress is 0 and the lift rests at its spawn
                // height. A driver later in the list is read as it was after the last tick.
                for (const Mechanism& other : mechanisms)
                    if (other.uid == m.driver_uid) progress = other.progress;
                m.progress = progress;
                m.done = progress >= 1.0f ? 1 : 0;
                m.current[13] = m.spawn[13] + progress * m.height;
                break;
            }
            case kMechElevator: step_elevator(m, world, dt); break;
            case kMechWalker:
                m.timer += dt;
                if (!movie_triggered) step_walker(m, world, dt);
                break;
            default: break;
        }
    }

    // The areas count only in order: the second is ignored until the first has been reached,
    // though not necessarily in an earlier tick. Once triggered, neither this check nor the
    // walkers run again.
    if (!movie_triggered) {
        const Float3& p = world.position;
        if (trigger_area_a != 0) {
            const LevelArea* area = find_level_area(*level, trigger_area_a);
            if (area && area->contains(p[0], p[1], p[2])) trigger_area_a_reached = 1;
        }
        if (trigger_area_a_reached && trigger_area_b != 0) {
            const LevelArea* area = find_level_area(*level, trigger_area_b);
            if (area && area->contains(p[0], p[1], p[2])) {
                movie_triggered = 1;
                pending_movie = kCutsceneMoviePath;
            }
        }
    }

    // Has to follow the mechanism loop, so that the world gets the colliders at this tick's
    // places.
    collect_colliders(world);

    nearest_mechanism = -1;
    nearest_zipline = -1;
    float best = 0.0f;
    for (std::size_t i = 0; i < mechanisms.size(); ++i) {
        const Mechanism& m = mechanisms[i];
        float reach;
        if (m.kind == kMechBoltCrank && !m.done) reach = 2.5f;
        else if (m.kind == kMechPlanetTerminal) reach = 8.0f;
        else continue;
        // Measured from the spawn place, so the 0.25 a finished crank sinks does not matter. The
        // inverted test below also drops a distance that is not a number.
        const float d = distance(world.position, translation(m.spawn));
        if (!(d <= reach)) continue;
        if (nearest_mechanism < 0 || d < best) {
            nearest_mechanism = static_cast<std::int32_t>(i);
            best = d;
        }
    }
    for (std::size_t i = 0; i < ziplines.size(); ++i) {
        const Zipline& z = ziplines[i];
        if (distance(world.position, {z.start[0], z.start[1] - 1.5f, z.start[2]}) < 2.5f)
            nearest_zipline = static_cast<std::int32_t>(i);
    }
}

void MechanismSet::collect_colliders(World& world) {
    // step_elevator uses the same scratch list, so its last entry must be cleared out first.
    collider_scratch_.clear();
    for (const Mechanism& m : mechanisms) {
        if (m.kind == kMechWalker) continue;
        const MechanismModel* model = find_model(m.model_id);
        if (model && !model->collision.faces.empty()) collider_scratch_.push_back({&model->collision, m.current});
    }
    collider_scratch_.insert(collider_scratch_.end(), object_colliders.begin(), object_colliders.end());
    world.collision.add_prop_triangles(collider_scratch_);
}

// Follows the same order as handle_input for a ride or a crank in use. Near both a mechanism and a
// zipline, the mechanism's prompt is shown.
std::string MechanismSet::prompt_text(bool pad_wording) const {
    if (zipline_ridden >= 0) return pad_wording ? "A  Jump off zipline" : "Space  Jump off zipline";
    if (crank_in_use >= 0)
        return pad_wording ? "Move left stick to crank   A / Y: release" : "Hold F or WASD to crank   Space / R: release";
    if (nearest_mechanism >= 0 && static_cast<std::size_t>(nearest_mechanism) < mechanisms.size()) {
        const MechanismKind kind = mechanisms[static_cast<std::size_t>(nearest_mechanism)].kind;
        if (kind == kMechPlanetTerminal) return pad_wording ? "Y  Planet select" : "R  Planet select";
        if (kind == kMechBoltCrank) return pad_wording ? "X  Use bolt crank" : "F  Use bolt crank";
    }
    if (nearest_zipline >= 0) return pad_wording ? "A  Grab wrench zipline" : "Space  Grab wrench zipline";
    return {};
}

void MechanismSet::after_movie() {
    if (!movie_triggered) return;
    for (Mechanism& m : mechanisms)
        if (m.kind == kMechWalker) m.done = 1;
}

}  // namespace pel
