/*
 * Turns the world's state into one frame of pad input. The plan step is advanced and the timers
 * aged first; then combat may take the frame, and tour steers when combat declines or the step is
 * not a combat one. Bookkeeping runs last and judges whether the hero is getting anywhere. They
 * share the route, the target and the moved flag, which is set only where the hero should be
 * covering ground, so standing still to shoot does not count as being stuck. Nodes and enemies
 * that failed are avoided until their timers run out.
 */
#include <cmath>

#include "math/vector.h"
#include "pilot/pilot.h"
#include "pilot/pilot_math.h"
#include "world/world.h"

namespace pel {
namespace {

bool alive(const Enemy& e) { return e.state != EnemyState::dead && !e.inactive && e.health > 0.0f; }

bool awake(const Enemy& e) {
    return e.state == EnemyState::alert || e.state == EnemyState::chase || e.state == EnemyState::attack;
}

Float3 raised(const Float3& p, float dy) { return {p[0], p[1] + dy, p[2]}; }

}  // namespace

float Pilot::draw() {
    random_state = random_state * 1664525u + 1013904223u;
    // The top 24 bits over 2^24 give a value from 0 up to, but not including, 1; a float holds a
    // 24-bit integer exactly.
    return static_cast<float>(random_state >> 8) / 16777216.0f;
}

void Pilot::drop_target() { target_valid = false; }

// Nodes and enemies are referred to by index, so whatever holds such an index must go with the old
// level. The plan's step, its clock and the report counters stay, so the plan runs on across a
// load.
void Pilot::new_level() {
    grid_built = false;
    nodes.clear();
    cells.clear();
    route_points.clear();
    route_nodes.clear();
    cursor = 0;
    blocked_nodes = PilotTimers{};
    enemy_blacklist = PilotTimers{};
    drop_target();
    touring = false;
    view_pause = 0.0f;
    off_grid_timer = 0.0f;
    positions_known = false;
    stuck_window = 0.0f;
    stuck_time = 0.0f;
}

PadState Pilot::think(const World& world, float camera_yaw, float dt) {
    PadState pad;
    if (step_index >= steps.size()) return pad;
    if (!grid_built) build_grid(world);
    // With no node found within 7 for more than 1.5 s on the ground, the grid is rebuilt around
    // the hero. A frame in the air restarts the count, so a long jump does not trigger a rebuild.
    if (!nearest_node(world.position, 7.0f) && world.grounded) {
        off_grid_timer += dt;
        if (off_grid_timer > 1.5f) {
            build_grid(world);
            route_points.clear();
            off_grid_timer = 0.0f;
        }
    } else {
        off_grid_timer = 0.0f;
    }
    blocked_nodes.age(dt);
    enemy_blacklist.age(dt);

    step_clock += dt;
    // Time beyond the step's length is not carried over, and at most one step is passed per frame.
    // Route, target and tour are dropped so the next step starts fresh.
    if (step_clock >= steps[step_index].seconds) {
        step_clock = 0.0f;
        ++step_index;
        route_points.clear();
        drop_target();
        touring = false;
        if (step_index >= steps.size()) return pad;
    }
    const std::string& action = steps[step_index].action;
    if (action == "idle") {
        status = "idle";
        return pad;
    }
    bool moved = false;
    const bool combat_step = action == "combat";
    if (!combat_step || !combat(pad, world, camera_yaw, dt, moved)) tour(pad, world, camera_yaw, dt, combat_step, moved);
    bookkeeping(pad, world, dt, moved);
    return pad;
}

// False when no enemy is to be fought: the tour rules take the frame.
bool Pilot::combat(PadState& pad, const World& world, float camera_yaw, float dt, bool& moved) {
    const std::vector<Enemy>& enemies = world.enemies;
    const Float3& hero = world.position;
    // A living target is kept even if a better one appears; the index is checked first because the
    // enemy list may have shrunk.
    if (!(target_valid && target_index < enemies.size() && alive(enemies[target_index]))) {
        target_valid = false;
        float best = 70.0f;
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            const Enemy& e = enemies[i];
            if (!alive(e) || enemy_blacklist.contains(i)) continue;
            float score = distance(e.position, hero);
            // Awake enemies count as nearer: one at 100 scores 40 and beats a sleeping one at 45.
            // The limit of 70 applies to the score, so an awake enemy is eligible up to 175 away.
            if (awake(e)) score *= 0.4f;
            if (!(score < best) || !nearest_node(e.position, 4.0f)) continue;
            best = score;
            target_index = i;
            target_valid = true;
        }
        if (!target_valid) return false;
        engaged_clock = 0.0f;
        no_damage_clock = 0.0f;
        lowest_health = enemies[target_index].health;
        route_points.clear();
        ++engagements;
    }
    const Enemy& target = enemies[target_index];
    engaged_clock += dt;
    const float reach = horizontal_distance(target.position, hero);
    const float toward = pilot_math::heading(hero, target.position);
    const RayHit sight = world.collision.ray_cast(raised(hero, 0.9f), raised(target.position, 0.6f));
    // A hit in the last 3% of the ray still counts as a clear view, since it lies almost at the
    // target.
    const bool clear = !sight.hit || sight.fraction > 0.97f;

    // The clock runs from the choice of the target, whatever damage was done. Returning true uses
    // up the frame with the pad untouched; a new target is sought on the next one.
    if (engaged_clock > 25.0f && reach > 10.0f) {
        enemy_blacklist.set(target_index, 40.0f);
        drop_target();
        status = "giving up on an unreachable enemy";
        return true;
    }
    if (reach > 12.0f || !clear) {
        status = "closing on an enemy";
        // The route is reused until its end lies more than 5 from the enemy, so a slowly moving
        // target does not cost a search each frame.
        if (route_points.empty() || horizontal_distance(route_points.back(), target.position) > 5.0f) {
            if (!find_route(hero, target.position)) {
                enemy_blacklist.set(target_index, 30.0f);
                drop_target();
                return true;
            }
        }
        steer_toward(pad, pilot_math::heading(hero, next_waypoint(world)), camera_yaw, 1.0f);
        moved = true;
        return true;
    }

    no_damage_clock += dt;
    // This clock runs only in range with a clear view. Comparing with the lowest health before it
    // is updated below lets damage seen on this very frame prevent the switch.
    if (no_damage_clock > 6.0f && !(target.health < lowest_health)) {
        enemy_blacklist.set(target_index, 45.0f);
        drop_target();
        status = "switching to a target that takes damage";
        return true;
    }
    if (target.health < lowest_health) {
        lowest_health = target.health;
        no_damage_clock = 0.0f;
    }
    status = "fighting";
    route_points.clear();
    fight_clock += dt;
    // Beyond wrench range, each 2.8 s cycle is 2 s of shooting and 0.8 s of strafing: a clock of
    // 7.0 gives 1.4 and shoots, 8.0 gives 2.4 and strafes.
    const float phase = std::fmod(fight_clock, 2.8f);
    if (reach < 2.2f) {
        steer_toward(pad, toward, camera_yaw, 0.12f);
        wrench_timer += dt;
        if (wrench_timer > 0.3f) {
            pad.buttons |= kPadX;
            wrench_timer = 0.0f;
            ++wrench;
        }
    } else if (phase < 2.0f) {
        steer_toward(pad, toward, camera_yaw, reach > 9.0f ? 0.5f : 0.12f);
        // The remainder wraps the difference into -pi to pi. Headings 3.1 and -3.1 differ by 6.2,
        // which becomes about -0.08 and counts as facing the target.
        if (std::fabs(std::remainder(toward - world.heading, 2.0f * kPi)) < 0.35f) {
            ++fire_counter;
            // The button is held for three counted frames and released for three, giving repeated
            // presses instead of one long hold.
            if (fire_counter % 6 < 3) {
                pad.buttons |= kPadB;
                ++fire_frames;
            }
        }
    } else {
        strafe_timer += dt;
        if (strafe_timer > 0.8f) {
            strafe_timer = 0.0f;
            if (draw() < 0.5f) strafe_sign = -strafe_sign;
        }
        float side = toward + strafe_sign * kPi / 2.0f;
        const Float3 probe{hero[0] + 1.4f * std::sin(side), hero[1], hero[2] + 1.4f * std::cos(side)};
        // No ground between 1.0 above and 1.8 below a point 1.4 to the side means a drop, so the
        // strafe turns the other way.
        if (!world.collision.ray_cast(raised(probe, 1.0f), raised(probe, -1.8f)).hit) {
            strafe_sign = -strafe_sign;
            side = toward + strafe_sign * kPi / 2.0f;
        }
        steer_toward(pad, side, camera_yaw, 0.9f);
        moved = true;
    }

    dodge_timer += dt;
    const Float3 chest = raised(hero, 0.9f);
    for (const Projectile& p : world.projectiles) {
        if (!p.hostile || !(distance(p.position, chest) < 3.5f)) continue;
        // At most one dodge per 1.2 s, and only from the ground; a single near hostile projectile
        // settles the matter, hence the break.
        if (dodge_timer > 1.2f && world.grounded) {
            pad.buttons |= kPadA;
            ++dodges;
            dodge_timer = 0.0f;
        }
        break;
    }
    return true;
}

void Pilot::tour(PadState& pad, const World& world, float camera_yaw, float dt, bool combat_step, bool& moved) {
    const Float3& hero = world.position;
    if (view_pause > 0.0f) {
        view_pause -= dt;
        status = "taking in the view";
        return;
    }
    // A tour leg ends within 1.5 of its goal or when the cursor has passed the last route point.
    const bool following =
        touring && cursor < route_points.size() && horizontal_distance(hero, tour_goal) >= 1.5f;
    if (!following) {
        if (touring && horizontal_distance(hero, tour_goal) < 1.5f) view_pause = 0.6f + 0.8f * draw();
        touring = false;
        for (int attempt = 0; attempt < 12 && nodes.size() >= 9; ++attempt) {
            // Called only to advance random_state; the next line scales its top 24 bits to an
            // index. With 101 nodes, a half-way value of 8388608 picks node 50.
            draw();
            const float pick = static_cast<float>(random_state >> 8) * static_cast<float>(nodes.size() - 1) / 16777216.0f;
            const std::size_t index = std::min(static_cast<std::size_t>(pick), nodes.size() - 1);
            const Float3 goal{nodes[index].x, nodes[index].y, nodes[index].z};
            const float away = horizontal_distance(goal, hero);
            // The distance test comes first because a search is far dearer; a goal that fails
            // either one costs one of the 12 attempts.
            if (away > 15.0f && away < 55.0f && find_route(hero, goal)) {
                tour_goal = goal;
                touring = true;
                break;
            }
        }
    }
    if (!touring) {
        status = "no route found";
        return;
    }
    status = combat_step ? "looking for enemies" : "touring";
    steer_toward(pad, pilot_math::heading(hero, next_waypoint(world)), camera_yaw, 0.85f);
    moved = true;
}

void Pilot::bookkeeping(PadState& pad, const World& world, float dt, bool moved) {
    const Float3& hero = world.position;
    if (!positions_known) {
        last_position = hero;
        stuck_reference = hero;
        positions_known = true;
    }
    // A jump of more than 10 in one frame is a relocation, not walking, so plans made for the old
    // place are void. The cap below keeps it from adding more than 2 to the distance travelled.
    if (distance(hero, last_position) > 10.0f) {
        route_points.clear();
        drop_target();
        touring = false;
    }
    travelled += std::min(horizontal_distance(hero, last_position), 2.0f);
    last_position = hero;

    stuck_window += dt;
    if (stuck_window < 1.2f) return;
    // Each window of about 1.2 s with under 0.4 of net movement adds its length and presses jump.
    // Two make 2.4, still short of 3.0; the third makes 3.6 and starts the recovery.
    if (moved && horizontal_distance(hero, stuck_reference) < 0.4f) {
        stuck_time += stuck_window;
        if (world.grounded) pad.buttons |= kPadA;
        if (stuck_time > 3.0f) {
            ++stuck;
            // route_nodes runs parallel to route_points, so the cursor names the node the hero
            // failed to reach. Blocking it makes the next search go round.
            if (cursor < route_nodes.size()) block_nodes_around(route_nodes[cursor]);
            route_points.clear();
            touring = false;
            if (target_valid) {
                enemy_blacklist.set(target_index, 20.0f);
                drop_target();
            }
            stuck_time = 0.0f;
        }
    } else {
        stuck_time = 0.0f;
    }
    stuck_window = 0.0f;
    stuck_reference = hero;
}

void Pilot::block_nodes_around(std::uint32_t node) {
    if (node >= nodes.size()) return;
    const Float3 centre{nodes[node].x, nodes[node].y, nodes[node].z};
    for (std::uint32_t i = 0; i < nodes.size(); ++i)
        if (distance({nodes[i].x, nodes[i].y, nodes[i].z}, centre) < 2.0f) blocked_nodes.set(i, 30.0f);
}

}  // namespace pel
