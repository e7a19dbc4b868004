// Shots in flight: pellets, bombs, rockets, mines, bees, agents and cows; blasts; drawing.
#include <algorithm>
#include <cmath>

#include "formats/name_hash.h"
#include "levels/object_catalog.h"
#include "math/vector.h"
#include "scene/draw_list.h"
#include "scene/skinned_draw.h"
#include "world/collision_primitives.h"
#include "world/player_assets.h"
#include "world/power_effects.h"
#include "world/sound_ids.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

// int() of a tick-scaled age without converting a huge or non-finite value.
std::int64_t whole(float v) {
    // Converting a NaN or out-of-range float to an integer is undefined in C++. Such ages give 0,
    // so the tests comparing two successive values see no change and spawn nothing.
    if (!std::isfinite(v) || std::fabs(v) > 1e15f) return 0;
    return static_cast<std::int64_t>(v);
}

}  // namespace

// Moves the shot one step and stops it at the nearest of wall, live enemy or object. It changes
// the shot's velocity and position, so it must run once per tick. A true result with enemy -1 and
// object null means the wall was met.
bool sweep_shot(const World& world, Shot& shot, float dt, float hit_radius, std::int32_t& enemy,
                const ObjectTarget*& object, RayHit& ray) {
    // Gravity changes the velocity before the step is laid out, so it already bends this tick's
    // path: gravity 10 and dt 0.1 take 1 off the vertical speed and 0.1 off the height reached.
    shot.velocity[1] -= shot.gravity * dt;
    const Float3 start = shot.position;
    const Float3 end = add(start, scale(shot.velocity, dt));
    ray = world.collision.ray_cast(start, end);
    float best = ray.hit ? ray.fraction : 1.1f;
    enemy = -1;
    object = nullptr;
    for (std::size_t i = 0; i < world.enemies.size(); ++i) {
        const Enemy& e = world.enemies[i];
        const EnemyType* type = world.enemy_type_of(e);
        if (!world.enemy_live(e) || type == nullptr) continue;
        const Float3 centre = add(e.position, Float3{0.0f, type->height * e.scale * 0.5f, 0.0f});
        // Growing the target by hit_radius lets the shot itself be swept as a point. An enemy of
        // scale 1, radius 0.4 and height 2 met with hit_radius 0.1 gets a sphere of radius 1.1.
        const float radius = std::max(e.scale * type->radius, e.scale * type->height * 0.5f) + hit_radius;
        float t = 0.0f;
        if (sphere_hit_fraction(start, end, centre, radius, t) && t < best) {
            best = t;
            enemy = static_cast<std::int32_t>(i);
        }
    }
    for (const ObjectTarget& target : world.object_targets) {
        float t = 0.0f;
        if (sphere_hit_fraction(start, end, target.centre, target.radius + hit_radius, t) && t < best) {
            best = t;
            object = &target;
            enemy = -1;
        }
    }
    shot.position = best <= 1.0f ? add(start, scale(sub(end, start), best)) : end;
    return best <= 1.0f;
}

// Measures to the enemy's position, not its middle, and needs a distance strictly below range.
// Returns -1 when nothing qualifies; at equal distances the lower index wins. The index is into
// the current enemies list, so holders such as step_rocket must check it again before later use.
std::int32_t World::nearest_enemy(const Float3& point, float range) const {
    if (actor_assets == nullptr || actor_assets->enemy_types.empty()) return -1;
    std::int32_t best = -1;
    float best_d = range;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        if (!enemy_live(enemies[i])) continue;
        const float d = length(sub(enemies[i].position, point));
        if (d < best_d) {
            best_d = d;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

void World::explode(const Float3& point, float radius, float damage, std::uint32_t sound, std::uint32_t colour) {
    explosions += 1;
    damage_enemies_near(point, radius, damage);
    for (const ObjectTarget& target : object_targets) {
        // Counts an object as soon as the blast reaches its edge: radius 2 against a target of
        // radius 0.5 reaches centres nearer than 2.5.
        if (length(sub(target.centre, point)) < radius + target.radius)
            object_hits.push_back({target.uid, 4, damage, point});
    }
    particles.burst(point, radius * 0.9f, colour, 28, 0.0f);
    if (sound != 0) push_sound(sound);
}

// Advances each shot by one tick: status effects and shield first, then the shots, then the
// removal of those marked with a negative life. The removal waits until after the loop because the
// indices must stay valid while it runs.
void World::update_shots(float dt) {
    update_status_effects(dt);
    if (shield_time > 0.0f && actor_assets != nullptr && !actor_assets->enemy_types.empty()) {
        // The factor 30 makes the stat an amount per thirtieth of a second: at dt 1/30, k equals
        // the stat. The floor of 0.05 applies per call, whatever dt is.
        const float k = std::max(0.05f, dt * weapon_stat(215, 5) * 30.0f);
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            if (enemy_live(enemies[i]) && length(sub(enemies[i].position, position)) <= 1.7f)
                drain_enemy_health(i, k);
        }
    }
    // Steps may append shots (and move the list): walk by index on a copy, and leave the
    // appended ones for the next tick.
    const std::size_t n = shots.size();
    for (std::size_t index = 0; index < n; ++index) {
        Shot shot = shots[index];
        // Armour effects skip the shared delay, ageing and step_shot below; update_power_effect
        // decides when they end.
        if (shot.kind == 8 || shot.kind == 9) {
            if (update_power_effect(shot, dt)) shot.life = -1.0f;
            shots[index] = shot;
            continue;
        }
        // A waiting shot is carried along with the muzzle and does not age. The tick that uses up
        // the delay still does not fly: 0.05 at dt 0.04 goes to 0.01, then to -0.03, and flight
        // starts on the third tick. Zero and negative delays pass, which step_agent depends on.
        if (shot.delay > 0.0f) {
            shot.delay -= dt;
            shot.position = shot.previous = weapon_muzzle_point(1.0f);
            shots[index] = shot;
            continue;
        }
        shot.previous = shot.position;
        shot.age += dt;
        // Tested here as well as in step_shot because pellets, pools, bee mines and bees do not
        // look at their life; this is what ends them when they time out.
        const bool expired = shot.life <= shot.age;
        const bool ended = step_shot(shot, dt) || expired;
        if (ended) shot.life = -1.0f;
        // Stored by index because a step that appends a shot may reallocate the list, which would
        // leave a reference into it dangling.
        shots[index] = shot;
    }
    shots.erase(std::remove_if(shots.begin(), shots.end(), [](const Shot& s) { return s.life < 0.0f; }),
                shots.end());
}

namespace {

// A shot spawned by another (the acid pool, bees, agents), with the parent's weapon.
Shot child_shot(const Shot& parent, std::uint8_t kind, const Float3& at, const char* name) {
    Shot s;
    s.kind = kind;
    s.weapon = parent.weapon;
    s.position = at;
    s.previous = at;
    s.target = -1;
    s.model_hash = name != nullptr ? hash_name(name) : 0;
    return s;
}

// What a shot's sweep of the tick met.
struct ShotSweep {
    bool hit = false;
    std::int32_t enemy = -1;
    const ObjectTarget* object = nullptr;
};

ShotSweep sweep(const World& w, Shot& shot, float dt, float hit_radius) {
    ShotSweep met;
    RayHit ray;
    met.hit = sweep_shot(w, shot, dt, hit_radius, met.enemy, met.object, ray);
    return met;
}

// Each step returns true when the shot ends; `expired` is true once its life is over.
bool step_pellet(World& w, Shot& shot, float dt) {
    const ShotSweep met = sweep(w, shot, dt, 0.1f);
    if (!met.hit) return false;
    // Striking a wall sets neither enemy nor object, and then just the sparks and the impact count
    // follow.
    if (met.enemy >= 0) w.damage_enemy(static_cast<std::size_t>(met.enemy), shot.damage);
    if (met.object != nullptr) w.object_hits.push_back({met.object->uid, 3, shot.damage, shot.previous});
    w.particles.burst(shot.position, 0.25f, 0xff70d0ff, 3, 0.0f);
    w.impacts += 1;
    return true;
}

// Bursts on contact or when its life runs out, and leaves a pool at the same spot. The pool's
// damage is 4% of the bomb's, so 50 becomes 2.
bool step_acid_bomb(World& w, Shot& shot, float dt, bool expired) {
    const ShotSweep met = sweep(w, shot, dt, 0.15f);
    if (!met.hit && !expired) return false;
    w.explode(shot.position, shot.radius, shot.damage, kSoundAcidBurst, 0xff40ff80);
    Shot pool = child_shot(shot, 2, shot.position, nullptr);
    pool.life = 4.0f;
    pool.damage = shot.damage * 0.04f;
    pool.radius = 2.2f;
    w.shots.push_back(pool);
    w.push_sound(kSoundAcidPool);
    w.impacts += 1;
    return true;
}

// Never ends itself: it returns false throughout, and update_shots removes it when its life is
// over.
bool step_acid_pool(World& w, const Shot& shot, float dt) {
    for (std::size_t i = 0; i < w.enemies.size(); ++i) {
        if (w.enemy_live(w.enemies[i]) && length(sub(w.enemies[i].position, shot.position)) <= shot.radius)
            w.drain_enemy_health(i, dt * shot.damage * 30.0f);
    }
    // True when the age passes a tenth of a second in this tick, as from 0.28 to 0.31, where the
    // whole part goes from 2 to 3. This keeps the bubbles near ten per second at different tick
    // rates, with at most one per tick.
    if (whole(shot.age * 10.0f) != whole((shot.age - dt) * 10.0f)) {
        const std::uint32_t r1 = w.next_random();
        const std::uint32_t r2 = w.next_random();
        const Float3 at{shot.position[0] + (unit_random(r1) - 0.5f) * shot.radius, shot.position[1] + 0.1f,
                        shot.position[2] + (unit_random(r2) - 0.5f) * shot.radius};
        w.particles.spawn(at, Float3{0.0f, 0.8f, 0.0f}, 0.5f, 0.7f, 0xa030ff70);
    }
    return false;
}

// Kinds 3, 4, 7 and 12: they blow up on what they meet; kind 4 homes after a quarter second.
bool step_rocket(World& w, Shot& shot, float dt, bool expired) {
    if (shot.kind == 4 && shot.age > 0.25f) {
        // The target is kept while it lives and chosen again once it is dead or its index no
        // longer fits the list. The size test must come before the list is indexed.
        if (shot.target < 0 || static_cast<std::size_t>(shot.target) >= w.enemies.size() ||
            !w.enemy_live(w.enemies[static_cast<std::size_t>(shot.target)]))
            shot.target = w.nearest_enemy(shot.position, 45.0f);
        // Without a target the wanted direction is the present one, so the blend below leaves the
        // course as it is.
        Float3 wanted = normalize(shot.velocity, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal);
        if (shot.target >= 0) {
            const Float3 aim = add(w.enemies[static_cast<std::size_t>(shot.target)].position, Float3{0.0f, 0.6f, 0.0f});
            wanted = normalize(sub(aim, shot.position), kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal);
        }
        const Float3 blend =
            add(scale(normalize(shot.velocity, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), 1.0f - 6.0f * dt), scale(wanted, 6.0f * dt));
        // Mixing two unit vectors gives a shorter one, so the direction is normalized again and
        // the speed set back to 30.
        shot.velocity = scale(normalize(blend, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), 30.0f);
    }
    // One trail puff each time the age passes a thirtieth of a second; kind 12 leaves no trail.
    if (shot.kind != 12 && whole(shot.age * 30.0f) != whole((shot.age - dt) * 30.0f)) {
        w.particles.spawn(shot.previous, scale(normalize(shot.velocity, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), -1.5f), 0.25f, 0.35f,
                          shot.kind == 3 ? 0xb0ffc080u : 0xb060b0ffu);
    }
    const ShotSweep met = sweep(w, shot, dt, 0.15f);
    if (!met.hit && !expired) return false;
    // The direct hit comes on top of the blast, whose own search covers enemies near the point. A
    // struck object gets no direct hit here and is reached through the object loop in explode.
    if (met.enemy >= 0) w.damage_enemy(static_cast<std::size_t>(met.enemy), shot.damage);
    // Kind 3 takes half of a stat for its blast, apart from its direct damage; the other kinds use
    // the shot's damage for both.
    const float blast = shot.kind == 3 ? w.weapon_stat(93, 6) * 0.5f : shot.damage;
    w.explode(shot.position, shot.radius, blast, shot.kind == 4 ? kSoundSalvoBlast : kSoundBlast,
              shot.kind == 3 ? 0xffffb070u : 0xff40a0ffu);
    w.impacts += 1;
    return true;
}

// The bee mine: it sticks where it lands, then releases five bees at an enemy in range.
bool step_bee_mine(World& w, Shot& shot, float dt) {
    // State 0 is flight and state 1 is stuck. Clearing velocity and gravity holds the mine in
    // place, and from the next tick it watches for enemies instead of sweeping. A mine whose life
    // ends with no enemy in range is removed without releasing bees.
    if (shot.state == 0) {
        if (sweep(w, shot, dt, 0.1f).hit) {
            shot.state = 1;
            shot.velocity = {};
            shot.gravity = 0.0f;
        }
        return false;
    }
    if (w.nearest_enemy(shot.position, shot.radius) < 0) return false;
    for (int j = 0; j < 5; ++j) {
        // 1.2566 is a fifth of a full turn in radians, so the bees leave evenly spread, 72 degrees
        // apart.
        const float a = static_cast<float>(j) * 1.2566f;
        Shot bee = child_shot(shot, 6, add(shot.position, Float3{0.0f, 0.4f, 0.0f}), "ExplosiveBee");
        bee.velocity = {std::cos(a) * 4.0f, 3.0f, std::sin(a) * 4.0f};
        bee.life = 6.0f;
        bee.damage = shot.damage;
        bee.radius = 1.5f;
        w.shots.push_back(bee);
    }
    w.push_sound(kSoundBees);
    w.particles.burst(shot.position, 0.8f, 0xff60e0ff, 10, 0.0f);
    return true;
}

// Looks for the nearest enemy afresh each tick and steers at it. It moves without a sweep, so
// walls do not stop it, and with no enemy within 25 it flies straight on.
bool step_bee(World& w, Shot& shot, float dt) {
    const std::int32_t i = w.nearest_enemy(shot.position, 25.0f);
    if (i >= 0) {
        const Enemy& e = w.enemies[static_cast<std::size_t>(i)];
        const EnemyType* type = w.enemy_type_of(e);
        const Float3 c = add(e.position, Float3{0.0f, type != nullptr ? type->height * 0.5f : 0.0f, 0.0f});
        const Float3 blend = add(scale(normalize(shot.velocity, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), 1.0f - 5.0f * dt),
                                 scale(normalize(sub(c, shot.position), kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), 5.0f * dt));
        // Speed is fixed at 10 while homing; a bee that has found no enemy yet keeps its launch
        // speed of 5, from 4 outward and 3 up.
        shot.velocity = scale(normalize(blend, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), 10.0f);
    }
    shot.position = add(shot.position, scale(shot.velocity, dt));
    if (i >= 0 && length(sub(shot.position, w.enemies[static_cast<std::size_t>(i)].position)) < 1.2f) {
        w.damage_enemy(static_cast<std::size_t>(i), shot.damage);
        w.particles.burst(shot.position, 0.7f, 0xff60e0ff, 8, 0.0f);
        w.push_sound(kSoundBlast);
        w.impacts += 1;
        return true;
    }
    return false;
}

// Opens on contact or at the end of its life and sets four agents 0.7 around the spot, a quarter
// turn apart. Each gets 12% of the pod's damage: from 100, 12 per hit and 24 for its final blast.
bool step_agent_pod(World& w, Shot& shot, float dt, bool expired) {
    const ShotSweep met = sweep(w, shot, dt, 0.1f);
    if (!met.hit && !expired) return false;
    for (int j = 0; j < 4; ++j) {
        const float a = static_cast<float>(j) * 1.5708f;
        Shot agent = child_shot(
            shot, 11,
            Float3{shot.position[0] + std::cos(a) * 0.7f, shot.position[1], shot.position[2] + std::sin(a) * 0.7f},
            "MinionOfDoom");
        agent.life = 18.0f;
        agent.damage = shot.damage * 0.12f;
        agent.radius = 1.3f;
        w.shots.push_back(agent);
    }
    w.particles.burst(shot.position, 1.0f, 0xffffc0a0, 12, 0.0f);
    return true;
}

// An agent walks to the nearest enemy, hits it every half second, and blows up when its life ends.
bool step_agent(World& w, Shot& shot, float dt, bool expired) {
    const std::int32_t i = w.nearest_enemy(shot.position, 22.0f);
    // The state set here picks the clip in draw_shot_model: 0 idle, 1 running, 2 attacking.
    if (i < 0) {
        shot.state = 0;
    } else {
        const Enemy& e = w.enemies[static_cast<std::size_t>(i)];
        const float dx = e.position[0] - shot.position[0];
        const float dz = e.position[2] - shot.position[2];
        const float d = std::hypot(dx, dz);
        shot.yaw = std::atan2(dx, dz);
        // Distance is measured on the ground plane, ignoring height. Running needs d above the
        // radius of 1.3 given by step_agent_pod, which also keeps the divisions by d away from
        // zero.
        if (d > shot.radius) {
            shot.velocity = {dx / d * 5.5f, shot.velocity[1] - 22.0f * dt, dz / d * 5.5f};
            bool grounded_now = false;
            w.collision.move_with_step_up(shot.position, shot.velocity, dt, grounded_now, 0.23f, 1.15f);
            shot.state = 1;
        } else {
            shot.state = 2;
            // delay serves here as the hit timer, running from 0 down to -0.5. It must not become
            // positive, or update_shots would treat the agent as waiting and move it to the
            // muzzle. The first hit therefore comes after half a second in reach.
            shot.delay -= dt;
            if (shot.delay <= -0.5f) {
                shot.delay = 0.0f;
                w.damage_enemy(static_cast<std::size_t>(i), shot.damage);
            }
        }
    }
    if (expired)
        w.explode(add(shot.position, Float3{0.0f, 0.4f, 0.0f}), 2.0f, shot.damage * 2.0f, kSoundBlast, 0xffffc0a0);
    return expired;
}

}  // namespace

// Picks the step by kind; true tells update_shots to remove the shot. Kinds 8 and 9 are handled
// before this call.
bool World::step_shot(Shot& shot, float dt) {
    const bool expired = shot.life <= shot.age;
    switch (shot.kind) {
    case 0: return step_pellet(*this, shot, dt);
    case 1: return step_acid_bomb(*this, shot, dt, expired);
    case 2: return step_acid_pool(*this, shot, dt);
    case 3:
    case 4:
    case 7:
    case 12: return step_rocket(*this, shot, dt, expired);
    case 5: return step_bee_mine(*this, shot, dt);
    case 6: return step_bee(*this, shot, dt);
    case 10: return step_agent_pod(*this, shot, dt, expired);
    case 11: return step_agent(*this, shot, dt, expired);
    // Kind 13 stays where it is and just shows a burst when its time is up.
    case 13:
        if (expired) particles.burst(add(shot.position, Float3{0.0f, 0.6f, 0.0f}), 1.2f, 0xffffffff, 12, 0.0f);
        return expired;
    default: return false;
    }
}

namespace {

// A shot's model turned along its flight (or to its yaw), animated models at their clip.
void draw_shot_model(const Shot& shot, const ObjectModel& model, const Float3& p, float alpha, DrawList& list) {
    float yaw = shot.yaw;
    float pitch = 0.0f;
    // Slow shots, such as a stuck bee mine, have no usable direction and keep their stored yaw; so
    // do kinds 11 and 13, moving or not.
    if (length(shot.velocity) > 0.5f && shot.kind != 11 && shot.kind != 13) {
        const Float3 u = normalize(shot.velocity, kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal);
        yaw = std::atan2(u[0], u[2]);
        // The clamp guards asin against a component rounded just past 1, which would give NaN. The
        // sign suits the matrix below: a climb of u[1] = 0.5 gives a pitch of -30 degrees, and -sp
        // is then 0.5, so the model's z axis points along the flight.
        pitch = -std::asin(std::clamp(u[1], -1.0f, 1.0f));
    }
    const float cy = std::cos(yaw);
    const float sy = std::sin(yaw);
    const float cp = std::cos(pitch);
    const float sp = std::sin(pitch);
    // The first three rows are where the model's x, y and z axes end up, and the last is the
    // position.
    const Mat4 matrix = {cy, 0.0f, -sy, 0.0f, sp * sy, cp, sp * cy, 0.0f, cp * sy, -sp, cp * cy, 0.0f,
                         p[0], p[1], p[2], 1.0f};
    if (!model.animated) {
        list.append_model(model.static_model, matrix, 255);
        return;
    }
    const char* name = "IDLE";
    if (shot.kind == 11) name = shot.state == 1 ? "RUN" : (shot.state == 2 ? "ATTACK" : "IDLE");
    if (shot.kind == 6) name = "FLY";
    // An animated model without clips is not drawn; returning here also keeps size() - 1 below
    // from wrapping around.
    if (model.clips.empty()) return;
    const std::int32_t found = model.find_clip(name);
    // A clip name the model lacks falls back to its first clip.
    const std::size_t clip = found < 0 ? 0 : static_cast<std::size_t>(found);
    // Adding up to a thirtieth of a second by alpha keeps the animation moving between ticks, as
    // the position does.
    draw_skinned_model(model.skinned, &model.clips[std::min(clip, model.clips.size() - 1)], shot.age + alpha / 30.0f,
                       true, matrix, list);
}

}  // namespace

void World::draw_shots(const PlayerAssets& player, float alpha, const Float3& eye, DrawList& list) const {
    const WeaponEffectTable& fx = player.weapon_effects;
    const ObjectCatalog* catalog = player.actors.catalog.get();
    // Blends from previous to position: 2 and 4 with alpha 0.25 draw at 2.5. An alpha that is not
    // finite draws the previous position instead of spreading NaN into the drawing.
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    for (const Shot& shot : shots) {
        const Float3 p = add(shot.previous, scale(sub(shot.position, shot.previous), a));
        switch (shot.kind) {
        case 0: draw_glow_sprite(fx, p, eye, 0.12f, 0xffa0e0ff, list); break;
        case 2: draw_ground_glow(fx, add(p, Float3{0.0f, 0.06f, 0.0f}), shot.radius, 0xb030ff60, list); break;
        case 8:
        case 9: draw_power_effect(*this, player, shot, p, eye, list); break;
        default: {
            // A shot without a model name, or whose model is not found, appears as a plain white
            // glow instead of vanishing.
            const std::int32_t m = (shot.model_hash != 0 && catalog != nullptr) ? catalog->find_power_model(shot.model_hash) : -1;
            if (m < 0 || static_cast<std::size_t>(m) >= catalog->models.size()) {
                draw_glow_sprite(fx, p, eye, 0.3f, 0xffffffff, list);
                break;
            }
            draw_shot_model(shot, catalog->models[static_cast<std::size_t>(m)], p, a, list);
            if (shot.kind == 3) draw_glow_sprite(fx, p, eye, 0.35f, 0xffffc080, list);
            if (shot.kind == 4) draw_glow_sprite(fx, p, eye, 0.35f, 0xff60b0ff, list);
            break;
        }
        }
    }
    if (beam_visible != 0) {
        const bool cow = current_weapon == 11;
        draw_beam_effect(fx, beam_start, beam_end, eye, cow ? 0.12f : 0.07f, cow ? 0xff80ff90 : 0xff4040ff,
                         since_shot * 6.0f, list);
    }
    if (shield_time > 0.0f) {
        const Float3 h = hero_render_position(alpha);
        for (int i = 0; i < 8; ++i) {
            // 0.7854 is an eighth of a turn, spacing the eight glows evenly on a circle of 1.1
            // around the hero. The angle follows shield_time, so the ring turns as that changes,
            // and doubling it in the height gives two waves per turn between 0.4 and 1.0.
            const float ang = shield_time * 2.0f + static_cast<float>(i) * 0.7854f;
            const Float3 at = add(h, Float3{std::cos(ang) * 1.1f, 0.7f + std::sin(2.0f * ang) * 0.3f, std::sin(ang) * 1.1f});
            draw_glow_sprite(fx, at, eye, 0.45f, 0xb0ffb070, list);
        }
    }
}

}  // namespace pel
