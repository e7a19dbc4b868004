/*
 * Advances the world by one step. The previous position, heading, tilt and state are saved first,
 * since drawing blends from them. Death, the hookshot and the riding or scripted states each run
 * their own update and return early. Ordinary movement goes through the controller, then the
 * enemies and shots, the choice of state, the animation and finally the wrench hits.
 */
#include "world/world.h"

#include <algorithm>
#include <cmath>

#include "levels/level_data.h"

namespace pel {
namespace {

void run_down(float& timer, float dt) { timer = std::max(timer - dt, 0.0f); }

}  // namespace

// Attaches the hero to a magnetic surface beneath him and returns whether it did. The ray runs
// from 0.75 above his position to 0.35 below it, so a surface slightly above or below his feet
// still counts.
bool World::magnetic_probe() {
    if (move_state >= kMoveDeath && move_state <= kMoveGripboots) return false;
    // Written as a negated comparison so that a vertical speed that is not a number is refused as
    // well.
    if (launched != 0 || !(velocity[1] <= 0.5f)) return false;
    const Float3 from{position[0], position[1] + 0.75f, position[2]};
    const Float3 to{position[0], position[1] - 0.35f, position[2]};
    const RayHit hit = collision.ray_cast(from, to);
    if (!hit.hit || level == nullptr) return false;
    const StdEntry* entry = level->find_surface(hit.surface);
    if (entry == nullptr || (entry->flags & kSurfaceMagnetic) == 0) return false;

    reset_attack_state();
    move_state = kMoveGripboots;
    jump_count = 0;
    position = hit.point;
    grip = GripBasis{};
    grip.target_up = hit.normal;
    // Up starts vertical and the surface normal goes into target_up, so attaching does not snap
    // the drawn hero to the slope.
    grip.up = {0.0f, 1.0f, 0.0f};
    grip.forward = {std::sin(heading), 0.0f, std::cos(heading)};
    grip.view = grip.forward;
    velocity = {};
    grounded = 1;
    state_time = 0.0f;
    return true;
}

void World::respawn_after_fall() {
    teleport_hero(respawn_point);
    heading = respawn_heading;
    grounded = 1;
    jump_count = 0;
    respawns += 1;
    health = max_health;
    ammo = ammo_capacity;
    wading = 0;
    swimming = 0;
    push_sound(kSoundGlide, 1);
    push_sound(kSoundRespawn);
    projectiles.clear();
    particles.particles.clear();
}

void World::tick(const PadEdges& pad, float camera_yaw, float dt, bool skip_pack_hook) {
    // Cleared before the step is checked, so a refused step does not leave the last tick's events
    // to be heard again.
    audio_events.clear();
    if (!usable_step(dt)) return;
    if (!std::isfinite(camera_yaw)) camera_yaw = 0.0f;

    strafing = 0;
    previous_position = position;
    previous_tilt = tilt;
    particles.update(dt);

    previous_heading = heading;
    previous_state = move_state;
    if (move_state == kMoveFireStanding) combo_turn_limit = 0.05f;

    glide_time += dt;
    run_down(invulnerable_time, dt);
    run_down(knock_time, dt);
    run_down(jump_out_time, dt);

    auto hook = [&] {
        if (!skip_pack_hook) update_borrowed_packs(pad, dt);
    };
    // The enemies, projectiles and shots move after the hero, then he is animated.
    // No weapon fires on a ride, but the weapon timers run.
    auto tail = [&] {
        rest_weapons(dt);
        update_enemies(dt);
        update_projectiles(dt);
        update_shots(dt);
        animate_hero(dt);
    };

    // While the hero is dead the enemies, projectiles and shots stand still; only the weapon
    // timers, his animation and the pack hook run.
    if (health == 0) {
        rest_weapons(dt);
        state_time += dt;
        animate_hero(dt);
        death_time -= dt;
        if (death_time <= 0.0f) {
            teleport_hero(respawn_point);
            heading = respawn_heading;
            health = max_health;
            ammo = ammo_capacity;
            respawns += 1;
            invulnerable_time = 2.0f;
            projectiles.clear();
            particles.particles.clear();
        }
        hook();
        return;
    }

    if (move_state == kMoveHookshot) {
        state_time += dt;
        update_hookshot(pad, camera_yaw, dt);
        tail();
        hook();
        return;
    }

    // The result is not needed: on success move_state has changed, and the switch below takes the
    // grip case in this same tick.
    magnetic_probe();

    switch (move_state) {
    case kMoveGripboots:
        GripTick(pad, dt);
        state_time += dt;
        tail();
        return;
    // A grind updates the shots but neither the enemies nor the projectiles, and it skips the pack
    // hook.
    case kMoveGrind:
        update_grind(pad);
        state_time += dt;
        rest_weapons(dt);
        update_shots(dt);
        animate_hero(dt);
        return;
    case kMoveSlide:
        update_slide();
        state_time += dt;
        tail();
        hook();
        return;
    case kMoveScripted:
    case kMoveScriptedUse: {
        scripted_time += dt;
        // The start time is kept so the events cover exactly the stretch of clip played in this
        // tick.
        const float t0 = state_time;
        state_time += dt;
        queue_clip_events(scripted_clip, t0, t0 + dt);
        tail();
        hook();
        return;
    }
    default:
        break;
    }

    const HeroControl control = update_controller(pad, camera_yaw, dt);
    update_enemies(dt);
    update_projectiles(dt);
    update_shots(dt);
    choose_move_state(control, dt);
    animate_hero(dt);
    // Must follow animate_hero, because the hits are taken from the pose.
    resolve_wrench_hits();
    if (kill_height > position[1]) respawn_after_fall();
    hook();
}

}  // namespace pel
