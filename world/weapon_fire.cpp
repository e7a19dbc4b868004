// Firing the held weapon (every weapon but the blaster) and the aiming helpers.
#include <algorithm>
#include <cmath>

#include "formats/name_hash.h"
#include "formats/weapon_tables.h"
#include "input/pad_state.h"
#include "math/vector.h"
#include "world/player_assets.h"
#include "world/sound_ids.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

// Seconds for which a press is remembered. A press made up to this long before the cooldown ends
// still fires once the weapon is ready.
constexpr float kFireRequestWindow = 0.35f;

// Damage given to an enemy that suction or the cow ray finishes, so that its death goes through
// damage_enemy like other deaths.
constexpr float kKill = 1000000.0f;

// One press shot of the table: cooldown, pose and sound.
struct PressShot {
    float cooldown;
    float pose;
    std::uint32_t sound;
};

// Returns false and leaves out untouched for weapons without a press shot, such as 8, 9 and 11,
// which work while the button is held. A sound of 0 means the shot pushes none.
bool press_shot_of(std::uint32_t weapon, PressShot& out) {
    switch (weapon) {
    case 1: out = {0.75f, 0.35f, 0x6cd520e6}; return true;
    case 2:
    case 3:
    case 4: out = {0.9f, 0.8f, 0}; return true;
    case 5: out = {0.6f, 0.3f, 0x650f1bd8}; return true;
    case 6: out = {0.8f, 0.35f, 0xda845aee}; return true;
    case 7: out = {1.1f, 0.4f, 0x4fe967b3}; return true;
    case 10: out = {0.5f, 0.35f, 0x3cd26ea5}; return true;
    case 13: out = {1.2f, 0.5f, 0xfe00ca14}; return true;
    default: return false;
    }
}

}  // namespace

std::uint32_t World::next_random() {
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The state is shared,
    // so adding or removing a draw anywhere changes the numbers that later callers get.
    rng = rng * 1664525u + 1013904223u;
    return rng;
}

float World::next_unit() { return unit_random(next_random()); }

bool World::enemy_live(const Enemy& enemy) const {
    // Stricter than the test in find_aim_target, which does not look at health.
    return enemy.inactive == 0 && enemy.state != EnemyState::dead && enemy.health > 0.0f;
}

float World::enemy_height(const Enemy& enemy) const {
    const EnemyType* type = enemy_type_of(enemy);
    // An unknown type gives height 0, which puts aim points at the enemy's own position.
    return type != nullptr ? type->height * enemy.scale : 0.0f;
}

// Chooses the enemy closest to the facing direction, not the nearest one. min_cos is the cosine of
// the widest allowed angle: 0.9 allows about 26 degrees to either side. Returns -1 without a
// target, but still writes a direction, level and straight ahead, so callers can fire without
// checking the result.
std::int32_t World::find_aim_target(const Float3& origin, float range, float min_cos, Float3* direction) const {
    const Float3 forward{std::sin(heading), 0.0f, std::cos(heading)};
    std::int32_t best = -1;
    float threshold = min_cos;
    Float3 dir = forward;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        const Enemy& enemy = enemies[i];
        if (enemy.inactive != 0 || enemy.state == EnemyState::dead) continue;
        // Aims at 55% of the height, so 1.1 above the position of an enemy 2 units tall.
        const Float3 a = add(enemy.position, Float3{0.0f, enemy_height(enemy) * 0.55f, 0.0f});
        const Float3 to = sub(a, origin);
        const float dist = length(to);
        if (!(dist >= 0.001f && dist <= range)) continue;
        // The height difference is dropped before scoring, so an enemy on a ledge straight ahead
        // still scores 1. The vertical limit below handles height on its own: 18 units for a range
        // of 30.
        const Float3 h = normalize(Float3{to[0], 0.0f, to[2]}, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal);
        const float score = dot(forward, h);
        if (!(score > threshold) || !(std::fabs(a[1] - origin[1]) < range * 0.6f)) continue;
        // Comes last, so the ray is cast just for enemies that would beat the current best. One
        // behind a wall does not raise the threshold and cannot hide a visible one.
        if (collision.ray_cast(origin, a).hit) continue;
        best = static_cast<std::int32_t>(i);
        threshold = score;
        dir = dist > 1e-6f ? scale(to, 1.0f / dist) : Float3{0.0f, 0.0f, 1.0f};
    }
    if (direction != nullptr) *direction = dir;
    return best;
}

// Gives the start velocity that lands a bomb on its target after flight_time, which must not be 0.
// The target is the position of an enemy within 1.6 times the range, or else the point at range
// straight ahead of the hero.
Float3 lob_velocity(const World& world, const Float3& origin, float range, float flight_time, Float3* target) {
    const std::int32_t i = world.find_aim_target(origin, range * 1.6f, 0.85f, nullptr);
    Float3 t;
    if (i >= 0) {
        t = world.enemies[static_cast<std::size_t>(i)].position;
    } else {
        t = add(world.position, scale(Float3{std::sin(world.heading), 0.0f, std::cos(world.heading)}, range));
    }
    if (target != nullptr) *target = t;
    const float T = flight_time;
    // Under gravity 22 a bomb drops 11 * T * T in time T, so 11 * T of extra upward speed cancels
    // the drop. For T = 0.75 that is 8.25, and a target 9 units away needs a level speed of 12.
    return {(t[0] - origin[0]) / T, (t[1] - origin[1]) / T + 11.0f * T, (t[2] - origin[2]) / T};
}

// A stat has four rows in a run, one per tier, and higher tiers use the last. Base row 101 at tier
// 2 reads row 103. Without a table, or past its end, the result is a neutral 1.
float World::weapon_stat(std::uint32_t base_row, std::uint32_t weapon) const {
    const std::uint32_t tier = weapon < kWeaponSlots ? weapon_tier[weapon] : 0;
    const std::uint32_t row = base_row + std::min<std::uint32_t>(tier, 3);
    if (weapon_tables == nullptr || row >= weapon_tables->stats.size()) return 1.0f;
    return weapon_tables->stats[row].value;
}

void World::drain_enemy_health(std::size_t index, float amount) {
    if (index >= enemies.size()) return;
    Enemy& enemy = enemies[index];
    if (enemy.inactive != 0 || enemy.state == EnemyState::dead) return;
    // Small continuous damage is subtracted directly, and just the amount that would kill goes
    // through damage_enemy. With health 0.5 and amount 0.8 the full 0.8 is passed on, while health
    // itself is not touched here.
    if (enemy.health - amount <= 0.0f) {
        damage_enemy(index, amount);
        return;
    }
    enemy.health -= amount;
    // Skipping damage_enemy means an idle enemy has to be woken here.
    if (enemy.state == EnemyState::idle) enemy.state = EnemyState::alert;
}

// Records a shot but takes no ammo, which the caller does first. Clearing the request keeps one
// press from being used twice.
void World::note_weapon_fire(float cooldown, float pose, std::uint32_t sound) {
    fire_cooldown = cooldown;
    fire_request = 0.0f;
    since_shot = 0.0f;
    firing_pose_time = pose;
    shots_fired += 1;
    if (sound != 0) push_sound(sound);
}

// Fills in what the shots share and leaves velocity, life, damage, radius and gravity to the
// caller. previous starts equal to position, so the shot has no movement behind it yet. A null
// class name gives model hash 0.
Shot World::weapon_shot(std::uint8_t kind, const Float3& muzzle, const char* class_name) const {
    Shot shot;
    shot.kind = kind;
    shot.weapon = static_cast<std::uint8_t>(current_weapon);
    shot.state = 0;
    shot.position = muzzle;
    shot.previous = muzzle;
    shot.yaw = heading;
    shot.target = -1;
    shot.model_hash = class_name != nullptr ? hash_name(class_name) : 0;
    return shot;
}

// Clears the beam and the marker, so they show only on ticks where a weapon sets them again.
// Returns false in gorbu mode, before the shield time is reduced, and fire_weapon then stops.
bool World::run_weapon_clocks(float dt) {
    beam_visible = 0;
    sprout_marker_visible = 0;
    fire_request = std::max(fire_request - dt, 0.0f);
    cow_ray_target = -1;
    if (gorbu_mode != 0) return false;
    shield_time = std::max(shield_time - dt, 0.0f);
    return true;
}

void World::fire_weapon(const PadEdges& pad, float dt) {
    // The cow ray keeps its target only from one tick of its own to the next.
    const std::int32_t ray_target = cow_ray_target;
    // Must follow the copy of cow_ray_target above, because it resets that field to -1.
    if (!run_weapon_clocks(dt)) return;
    if (weapon_tables == nullptr || current_weapon == 0 || current_weapon >= weapon_tables->defs.size()) return;
    const std::uint32_t w = current_weapon;
    const bool down = (pad.pad.buttons & kPadB) != 0;
    const bool pressed = (pad.pressed & kPadB) != 0;
    const bool free = free_to_fire();

    // Weapons 14 and 15 are handled before the kind test and never reach the cooldown and ammo
    // checks below.
    if (w == 14) {
        if (pressed && free && move_state != kMoveHookshot) start_hookshot_from_target();
        return;
    }
    if (w == 15) {
        if (down && free && launched == 0) aim_sprout(pressed);
        return;
    }
    if (weapon_tables->defs[w].kind != 2) return;

    if (free && pressed) fire_request = kFireRequestWindow;
    const bool held = free && down;
    const bool want = fire_request > 0.0f;
    const bool ready = fire_cooldown <= 0.0f;

    fire_clip = (w >= 2 && w <= 4) ? 39 : (w == 8 ? 76 : 26);
    fire_overlay_clip = 25;

    const Float3 m = pulled_muzzle(weapon_muzzle_point(1.0f));

    // Tests and pays for a shot in one step: on success one ammo is gone and the cooldown runs, on
    // failure nothing has changed. Other conditions must therefore stand before it in an && chain,
    // or ammo would be spent on a shot that is then not fired.
    auto press_shot = [&]() -> bool {
        PressShot row{};
        if (!want || !ready || ammo == 0 || !press_shot_of(w, row)) return false;
        ammo -= 1;
        fire_cooldown = row.cooldown;
        firing_pose_time = row.pose;
        fire_request = 0.0f;
        since_shot = 0.0f;
        shots_fired += 1;
        if (row.sound != 0) push_sound(row.sound);
        return true;
    };

    switch (w) {
    case 1: {
        if (!press_shot()) break;
        Float3 d;
        find_aim_target(m, 14.0f, 0.9f, &d);
        // A level vector at right angles to the aim: for d = (0, 0, 1) it is (1, 0, 0). Together
        // with the up axis it spans the spread of the pellets.
        const Float3 side = normalize(Float3{d[2], 0.0f, -d[0]}, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal);
        const float damage = weapon_stat(101, 1);
        for (int i = 0; i < 9; ++i) {
            // Pellet 0 goes down the centre and the other eight lie on a ring in steps of 0.698
            // radians, about 40 degrees. An offset of 0.17 on a unit direction is nearly 10
            // degrees. The nine pellets cost one ammo and each carries the full damage value.
            const float a = static_cast<float>(i) * 0.698f;
            const float r = i == 0 ? 0.0f : 0.17f;
            const Float3 spread = add(scale(side, std::cos(a) * r), Float3{0.0f, std::sin(a) * r, 0.0f});
            Shot pellet = weapon_shot(0, m, nullptr);
            pellet.velocity = scale(normalize(add(d, spread), kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), 70.0f);
            pellet.life = 0.16f;
            pellet.damage = damage;
            shots.push_back(pellet);
        }
        particles.burst(m, 0.5f, 0xff70d0ff, 6, 0.0f);
        break;
    }
    case 2:
    case 3:
    case 4: {
        if (!press_shot()) break;
        struct Lob {
            std::uint8_t kind;
            float range, flight, life;
            std::uint32_t stat;
            float radius;
            const char* name;
        };
        // Rows stand in the order of weapons 2, 3 and 4, since w - 2 is the index.
        static constexpr Lob kLobs[3] = {{1, 9.0f, 0.75f, 4.0f, 158, 3.2f, "Acidbomb"},
                                         {10, 6.0f, 0.7f, 4.0f, 174, 0.0f, "MinionsBomb"},
                                         {5, 7.0f, 0.7f, 30.0f, 141, 6.0f, "BeeMine"}};
        const Lob& lob = kLobs[w - 2];
        Shot bomb = weapon_shot(lob.kind, m, lob.name);
        bomb.velocity = lob_velocity(*this, m, lob.range, lob.flight, nullptr);
        // Must stay twice the factor 11 in lob_velocity, or the bombs miss the point they are
        // aimed at.
        bomb.gravity = 22.0f;
        bomb.delay = 0.25f;
        bomb.life = lob.life;
        bomb.damage = weapon_stat(lob.stat, w);
        bomb.radius = lob.radius;
        shots.push_back(bomb);
        break;
    }
    case 5:
        // The shield is tested first, so a press while it is up costs no ammo. The request stays
        // pending and can still raise a new shield if the old one ends in time.
        if (shield_time <= 0.0f && press_shot()) shield_time = 12.0f;
        break;
    case 6:
    case 7: {
        if (!press_shot()) break;
        fire_straight_shot(w, m);
        break;
    }
    case 8: fire_spray(held, ready, m, dt); break;
    case 9: fire_ray(held, ready, m, dt); break;
    case 10: {
        if (!held) break;
        firing_pose_time = 0.2f;
        // Suction goes first, and a comet is fired only when nothing was pulled this tick. A full
        // weapon makes suck_enemies return false, so it can always shoot.
        if (!suck_enemies(m, dt) && press_shot()) fire_straight_shot(w, m);
        break;
    }
    case 11:
        cow_ray_target = ray_target;
        fire_cow_ray(held, m, dt);
        break;
    case 13: {
        if (!press_shot()) break;
        const float damage = weapon_stat(231, 13);
        for (int i = 0; i < 6; ++i) {
            // Spreads six rockets from -0.55 to 0.55 radians around the heading, about 31 degrees
            // to either side. Their upward speeds run 6, 8, 10 and repeat, and their delays grow
            // from 0 to 0.35.
            const float yaw = heading + (static_cast<float>(i) - 2.5f) * 0.22f;
            Shot rocket = weapon_shot(4, m, "SalvoRocket");
            rocket.velocity = {std::sin(yaw) * 14.0f, 6.0f + 2.0f * static_cast<float>(i % 3), std::cos(yaw) * 14.0f};
            rocket.life = 4.0f;
            rocket.damage = damage;
            rocket.radius = 3.5f;
            rocket.delay = static_cast<float>(i) * 0.07f;
            shots.push_back(rocket);
        }
        break;
    }
    default: break;
    }
    // Runs after the switch and also with the button released, so the sound timers of these three
    // weapons run out between bursts.
    if (w == 8 || w == 9 || w == 10) weapon_sound_time = std::max(weapon_sound_time - dt, 0.0f);
}

// Weapons 6 and 7 have their own rows and any other number gets the comet. The aim direction has
// unit length, so the row's speed is the speed of the shot.
void World::fire_straight_shot(std::uint32_t w, const Float3& m) {
    struct Straight {
        std::uint8_t kind;
        float range, min_cos, speed, life;
        std::uint32_t stat;
        float radius, gravity;
        const char* name;
    };
    static constexpr Straight kShock{3, 40.0f, 0.9f, 32.0f, 3.0f, 85, 3.0f, 0.0f, "ShockRocketShot"};
    static constexpr Straight kBolt{7, 70.0f, 0.97f, 95.0f, 1.2f, 174, 3.0f, 0.0f, "CrossbowShot"};
    static constexpr Straight kComet{12, 30.0f, 0.9f, 34.0f, 2.5f, 182, 2.5f, 4.0f, "VacuumCannonComet"};
    const Straight& row = w == 6 ? kShock : (w == 7 ? kBolt : kComet);
    Float3 d;
    find_aim_target(m, row.range, row.min_cos, &d);
    Shot shot = weapon_shot(row.kind, m, row.name);
    shot.velocity = scale(d, row.speed);
    shot.life = row.life;
    shot.damage = weapon_stat(row.stat, w);
    shot.radius = row.radius;
    shot.gravity = row.gravity;
    shots.push_back(shot);
}

void World::fire_spray(bool held, bool ready, const Float3& m, float dt) {
    if (!held || ammo == 0) return;
    // The cooldown controls ammo and sound only. Particles and damage below continue on the ticks
    // in between.
    if (ready) {
        ammo -= 1;
        note_weapon_fire(0.1f, 0.3f, weapon_sound_time <= 0.0f ? kSoundSpray : 0);
        // Restarted with each shot, about every 0.1 s, so it cannot reach 0 during steady fire.
        // The sound returns after a pause of about half a second.
        weapon_sound_time = 0.5f;
    }
    firing_pose_time = 0.2f;
    Float3 d;
    find_aim_target(m, 8.0f, 0.8f, &d);
    for (int k = 0; k < 2; ++k) {
        // Four named draws fix the order in which the random numbers are used. If unit_random
        // gives 0 to 1, sizes run from 0.35 to 0.85 and the jitter is centred on 0.
        const std::uint32_t r1 = next_random();
        const std::uint32_t r2 = next_random();
        const std::uint32_t r3 = next_random();
        const std::uint32_t r4 = next_random();
        const float size = unit_random(r4) * 0.5f + 0.35f;
        const Float3 jitter{(unit_random(r1) - 0.5f) * 0.25f, (unit_random(r2) - 0.5f) * 0.2f,
                            (unit_random(r3) - 0.5f) * 0.25f};
        const Float3 dir = normalize(add(d, jitter), kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal);
        particles.spawn(m, scale(dir, 13.0f), size, 0.5f, k == 0 ? 0xd040d0ffu : 0xc0207affu);
    }
    // The stat is the damage per 1/30 s, scaled by dt so that the tick length does not matter: a
    // value of 2 drains 60 per second.
    const float k = weapon_stat(65, 8) * dt * 30.0f;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        if (!enemy_live(enemies[i])) continue;
        const Float3 e = add(enemies[i].position, Float3{0.0f, 0.5f, 0.0f});
        const Float3 to = sub(e, m);
        const float dist = length(to);
        // The lower bound protects the division below, which turns the dot product into the cosine
        // of the angle off the aim. 0.86 is about 31 degrees, and live enemies inside that cone
        // are drained, not just the aimed one.
        if (!(dist < 7.0f) || !(dist > 0.0f)) continue;
        if (dot(d, to) / dist > 0.86f) drain_enemy_health(i, k);
    }
    for (const ObjectTarget& target : object_targets) {
        const Float3 to = sub(target.centre, m);
        const float dist = length(to);
        if (!(dist <= 6.0f) || !(dist > 0.0f)) continue;
        if (dot(d, to) / dist > 0.8f) object_hits.push_back({target.uid, 3, 1.0f, m});
    }
}

void World::fire_ray(bool held, bool ready, const Float3& m, float dt) {
    if (!held || ammo == 0) return;
    if (ready) {
        ammo -= 1;
        note_weapon_fire(1.0f / 15.0f, 0.3f, weapon_sound_time <= 0.0f ? kSoundRay : 0);
        weapon_sound_time = 0.6f;
    }
    firing_pose_time = 0.2f;
    Float3 d;
    const std::int32_t i = find_aim_target(m, 30.0f, 0.9f, &d);
    Float3 end = add(m, scale(d, 30.0f));
    const RayHit wall = collision.ray_cast(m, end);
    // A wall shortens the beam, but an aimed enemy then replaces this end point. find_aim_target
    // has already checked that the line to that same point is clear.
    if (wall.hit) end = wall.point;
    if (i >= 0) {
        const Enemy& enemy = enemies[static_cast<std::size_t>(i)];
        end = add(enemy.position, Float3{0.0f, enemy_height(enemy) * 0.55f, 0.0f});
        drain_enemy_health(static_cast<std::size_t>(i), weapon_stat(109, 9) * dt * 30.0f);
    }
    const float reach = length(sub(end, m));
    for (const ObjectTarget& target : object_targets) {
        const Float3 to = sub(target.centre, m);
        // s is the distance along the beam to the point nearest the object, and off is the
        // distance from there to its centre. For an offset of (3, 0, 4) and d = (0, 0, 1), s is 4
        // and off is 3, so the radius must exceed 3. Objects beyond the end of the beam are left
        // out by reach.
        const float s = dot(to, d);
        if (!(s > 0.0f && s < reach)) continue;
        const float off = length(sub(to, scale(d, s)));
        if (off < target.radius) object_hits.push_back({target.uid, 3, 1.0f, m});
    }
    beam_start = m;
    beam_end = end;
    beam_visible = 1;
}

bool World::suck_enemies(const Float3& m, float dt) {
    if (ammo >= ammo_capacity || actor_assets == nullptr || actor_assets->enemy_types.empty()) return false;
    bool sucking = false;
    const Float3 forward{std::sin(heading), 0.0f, std::cos(heading)};
    // The limit is compared with the health of the type, not what the enemy has left, so wounding
    // a strong enemy does not make it fit. Level number 4 allows types with up to 15 health.
    const float limit = static_cast<float>((static_cast<std::uint64_t>(level_number) + 1) * 3);
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        Enemy& enemy = enemies[i];
        const EnemyType* type = enemy_type_of(enemy);
        if (!enemy_live(enemy) || type == nullptr || !(static_cast<float>(type->health) <= limit)) continue;
        const Float3 c = add(enemy.position, Float3{0.0f, type->height * enemy.scale * 0.5f, 0.0f});
        const Float3 v = sub(m, c);
        const float dist = length(v);
        if (!(dist <= 9.0f)) continue;
        if (!(dot(forward, normalize(sub(c, m), kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal)) >= 0.8f)) continue;
        // Pulls at 9 units per second, 0.3 in a tick of 1/30 s, and by no more than the distance
        // left, so the enemy cannot overshoot the muzzle. The swallow test below uses the distance
        // from before this move.
        enemy.position = add(enemy.position, scale(normalize(v, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), std::min(dt * 9.0f, dist)));
        sucking = true;
        if (dist < 0.9f) {
            damage_enemy(i, kKill);
            // Several swallowed in one tick never overfill the weapon.
            if (ammo < ammo_capacity) ammo += 1;
            push_sound(kSoundSuction);
        }
    }
    if (sucking && weapon_sound_time <= 0.0f) {
        push_sound(kSoundSuction);
        weapon_sound_time = 0.8f;
    }
    return sucking;
}

// Turns an enemy into a cow after the ray has stayed on it for more than 1.5 s. Releasing the
// button, losing the target or changing to another one starts the charge again. It takes no ammo.
void World::fire_cow_ray(bool held, const Float3& m, float dt) {
    if (!held) {
        cow_ray_target = -1;
        return;
    }
    firing_pose_time = 0.2f;
    const std::int32_t i = find_aim_target(m, 18.0f, 0.85f, nullptr);
    if (i < 0) {
        cow_ray_target = -1;
        return;
    }
    const Enemy& enemy = enemies[static_cast<std::size_t>(i)];
    beam_start = m;
    beam_end = add(enemy.position, Float3{0.0f, enemy_height(enemy) * 0.55f, 0.0f});
    beam_visible = 1;
    if (i != cow_ray_target) {
        cow_ray_target = i;
        cow_ray_time = 0.0f;
        push_sound(kSoundCowRay);
    }
    cow_ray_time += dt;
    if (cow_ray_time > 1.5f) {
        // The cow copies the enemy's position and heading before damage_enemy is called on it.
        Shot cow = weapon_shot(13, enemy.position, "MutantCow");
        cow.yaw = enemy.heading;
        cow.life = 9.0f;
        shots.push_back(cow);
        damage_enemy(static_cast<std::size_t>(i), kKill);
        particles.burst(beam_end, 1.2f, 0xff90ffa0, 14, 0.0f);
        shots_fired += 1;
        // Clearing the target makes the next enemy begin a new charge instead of inheriting the
        // finished one.
        cow_ray_target = -1;
    }
}

void World::aim_sprout(bool pressed) {
    const Float3 t = add(position, scale(Float3{std::sin(heading), 0.0f, std::cos(heading)}, 3.0f));
    // Looks for ground 3 units ahead, from 1.5 above to 3 below the hero's height. Where there is
    // none, the marker stays at the hero's own height.
    const RayHit ground =
        collision.ray_cast(Float3{t[0], position[1] + 1.5f, t[2]}, Float3{t[0], position[1] - 3.0f, t[2]});
    sprout_marker = ground.hit ? ground.point : Float3{t[0], position[1], t[2]};
    sprout_marker_visible = 1;
    if (pressed) push_sound(kSoundSprout);
    firing_pose_time = 1.0f / 3.0f;
    const Float3 m = weapon_muzzle_point(1.0f);
    // A factor of 2.4 covers the distance in about 0.417 s, close to the 0.42 given to spawn, so
    // the particle arrives about when it ends. It heads for a point 0.9 above the marker.
    const Float3 v{(sprout_marker[0] - m[0]) * 2.4f, (sprout_marker[1] + 0.9f - m[1]) * 2.4f,
                   (sprout_marker[2] - m[2]) * 2.4f};
    particles.spawn(m, v, 0.16f, 0.42f, 0xd060ff60);
}

void World::start_hookshot_from_target() {
    const HookshotTarget* target = find_hookshot_target();
    // Without a target nothing has been changed, so the hero simply carries on moving.
    if (target == nullptr) return;
    launched = 0;
    // Resets the state first so that nothing from an earlier hookshot remains in fields not set
    // below.
    hookshot = HookshotState{};
    hookshot.phase = HookshotPhase::wind_up;
    hookshot.anchor = target->position;
    hookshot.swing = target->swing;
    hookshot.rope_target = target->rope_length;
    grapples += 1;
    velocity = {};
    move_state = kMoveHookshot;
    state_time = 0.0f;
    strafing = 0;
    jump_kind = 0;
    push_sound(kSoundHookshot);
}

}  // namespace pel
