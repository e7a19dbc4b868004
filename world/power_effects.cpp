// What the armour powers leave behind: poison pools, spikes, the bubble, frost patches,
// the blast mine, the totem and its rings, and the wave; their life, damage and drawing.
#include "world/power_effects.h"

#include <algorithm>
#include <cmath>

#include "levels/object_catalog.h"
#include "math/vector.h"
#include "scene/draw_list.h"
#include "scene/skinned_draw.h"
#include "world/collision_primitives.h"
#include "world/player_assets.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {
// Indexed by the random draw in update_totem.
constexpr std::uint32_t kSoundShockRings[3] = {0x2aa7a6d0, 0xc565cdee, 0x27b9d697};

// True when the whole multiples of `per_second` in the age changed this tick.
bool crossed(float age, float dt, float per_second) {
    // At 10 per second, age 0.31 with dt 0.02 compares floor(3.1) with floor(2.9) and gives true.
    // Several multiples passed in one tick still count once.
    return std::floor(per_second * age) != std::floor(per_second * (age - dt));
}

// A burn that is running is left as it is, so repeated contact does not extend it.
void burn(Enemy& e) {
    if (e.burning > 0.0f) return;
    e.burning = kStatusTime;
    e.burn_rate = kHotBurn;
}

// Fades from 1 to 0 over the last quarter second of its life.
float fade_of(const Shot& shot) {
    // With 0.1 s left this gives 0.4.
    const float f = 4.0f * (shot.life - shot.age);
    return f > 0.0f ? std::min(f, 1.0f) : 0.0f;
}

// The alpha byte of a ground glow of full alpha `peak` at fade f (0..1).
std::uint32_t glow_alpha(float peak, float f) { return static_cast<std::uint32_t>(peak * f) << 24; }

}  // namespace

// The subtype goes into state, which update_power_effect and draw_power_effect switch on. The
// reference points into shots and is invalid after the next append, so the caller must finish its
// changes before adding another.
Shot& World::add_power_effect(std::uint8_t subtype, std::uint32_t model_hash, const Float3& point, float life) {
    Shot s;
    s.kind = 9;
    s.state = subtype;
    s.position = s.previous = point;
    s.life = life;
    s.yaw = kTwoPi * next_unit();
    s.target = -1;
    s.model_hash = model_hash;
    shots.push_back(s);
    return shots.back();
}

// Adds a kind 9, state 1 shot, which update_power_effect runs as a poison pool. Level 2 gives a
// radius of 3 to 3.2 and returns 3.
std::uint32_t World::add_ground_wave(const Float3& point, std::uint32_t level) {
    Shot s;
    s.kind = 9;
    s.state = 1;
    s.position = s.previous = point;
    s.life = 4.0f;
    s.damage = 0.2f;
    s.radius = static_cast<float>(level) + 1.0f + 0.2f * next_unit();
    s.target = -1;
    shots.push_back(s);
    return level + 1;
}

namespace {

// The wave: it flies until it meets a wall or an enemy, or its life ends, then blasts.
bool update_wave(World& w, Shot& s, bool ended, float dt) {
    if (crossed(s.age, dt, 30.0f))
        w.particles.spawn(s.position, scale(s.velocity, -0.15f), 0.45f, 0.35f, 0xd030a0ff);
    const Float3 target = add(s.position, scale(s.velocity, dt));
    const RayHit wall = w.collision.ray_cast(s.position, target);
    // Hits are fractions of this tick's step, so 1.1 stands for nothing met. Enemies can then only
    // lower the value, and the nearest contact wins.
    float f = wall.hit ? wall.fraction : 1.1f;
    for (const Enemy& e : w.enemies) {
        if (e.inactive != 0 || e.state == EnemyState::dead) continue;
        Float3 centre;
        float radius = 0.0f;
        float t = 0.0f;
        if (w.enemy_sphere(e, centre, radius) && sphere_hit_fraction(s.position, target, centre, radius, t))
            f = std::min(f, t);
    }
    const bool clear = f > 1.0f;
    s.position = clear ? target : add(s.position, scale(sub(target, s.position), f));
    if (clear && !ended) {
        for (const Enemy& e : w.enemies) {
            Float3 centre;
            float radius = 0.0f;
            if (!w.enemy_sphere(e, centre, radius)) continue;
            // An enemy within the blast radius cuts the remaining life to 1/6 s, so a near miss
            // still explodes close by. The test on life keeps the fuse from being set back on
            // later ticks.
            if (length(sub(centre, s.position)) <= radius + s.radius && s.life > s.age + 0.16666667f)
                s.life = s.age + 0.16666667f;
        }
        return false;
    }
    // Reached on contact or at the end of life; in the latter case the wave has already moved its
    // last step.
    w.particles.burst(s.position, 2.2f, 0xff3090ff, 28, 0.0f);
    w.push_sound(kSoundBombBlast);
    w.explosions += 1;
    w.impacts += 1;
    w.damage_enemies_in_radius(s.position, s.radius, s.damage);
    return true;
}

bool update_poison_pool(World& w, Shot& s, bool ended, float dt) {
    for (std::size_t i = 0; i < w.enemies.size(); ++i) {
        if (!w.enemy_in_reach(i, s.position, s.radius)) continue;
        // Damage is per tick of 1/30 s, so the factor 30 makes it a rate: 0.2 drains 6 a second
        // whatever dt is.
        w.drain_enemy_health(i, dt * s.damage * 30.0f);
        Enemy& e = w.enemies[i];
        // Tested after the drain, which may have just killed the enemy.
        if (e.state == EnemyState::dead) continue;
        if (e.poisoned > 0.0f) {
            // Standing in the pool adds 1 on every tick up to the cap and keeps the rate of the
            // poison already running; a fresh case starts at 4.
            e.poisoned = std::min(e.poisoned + 1.0f, kPoisonCap);
        } else {
            e.poisoned = 4.0f;
            e.poison_rate = 3.9999f;
        }
    }
    if (crossed(s.age, dt, 10.0f)) {
        const float r1 = w.next_unit();
        const float r2 = w.next_unit();
        // The offset is half the radius at most along each axis, so the bubbles rise from the
        // inner part of the pool.
        w.particles.spawn(Float3{s.position[0] + (r1 - 0.5f) * s.radius, s.position[1] + 0.1f,
                                 s.position[2] + (r2 - 0.5f) * s.radius},
                          Float3{0.0f, 0.8f, 0.0f}, 0.4f, 0.7f, 0xa030ff70);
    }
    return ended;
}

bool update_spike(World& w, const Shot& s, bool ended, float dt) {
    // velocity[0] sets the lean here and does not move the spike. draw_power_effect computes the
    // same angle, so the two must change together.
    const float a = std::atan2(s.velocity[0], 4.2f);
    const Float3 axis{std::sin(s.yaw) * std::sin(a), std::cos(a), std::cos(s.yaw) * std::sin(a)};
    // Two small spheres along the leaning axis stand in for the spike's body. An enemy that
    // touches both is drained twice in the tick.
    for (const float k : {0.117f, 0.55f}) {
        const Float3 point = add(s.position, scale(axis, k * s.radius));
        for (std::size_t i = 0; i < w.enemies.size(); ++i)
            if (w.enemy_in_reach(i, point, 0.117f * s.radius)) w.drain_enemy_health(i, dt * s.damage * 30.0f);
    }
    if (ended) w.particles.burst(raised(s.position, 0.5f), 0.9f, 0xffffc0e0, 10, 0.0f);
    return ended;
}

// The bubble swallows up to three hostile projectiles a tick and pops on an enemy or the hero.
bool update_bubble(World& w, const Shot& s, bool ended) {
    const Float3 middle = raised(s.position, s.radius / 2.0f);
    std::uint32_t swallowed = 0;
    for (Projectile& p : w.projectiles) {
        if (swallowed == 3) break;
        // The reach of 2 is fixed and does not follow the bubble's radius. Negated comparisons
        // also skip a projectile whose life or distance is NaN.
        if (p.hostile == 0 || !(p.life > 0.0f) || !(length(sub(p.position, middle)) <= 2.0f)) continue;
        w.particles.burst(p.position, 0.4f, 0xffffe0c0, 6, 0.0f);
        // Ending its life also takes the projectile out of the count on later ticks.
        p.life = 0.0f;
        w.powers += 1;
        swallowed += 1;
    }
    bool popped = ended;
    for (std::size_t i = 0; i < w.enemies.size() && !popped; ++i) popped = w.enemy_in_reach(i, middle, 0.25f);
    // The hero cannot pop it in the first half second, which gives him time to step away from a
    // bubble that starts beside him.
    if (!popped && s.age > 0.5f) popped = length(sub(raised(w.position, 0.65f), middle)) <= 1.1f;
    if (!popped) return false;
    w.particles.burst(middle, 1.5f, 0xffffe0c0, 24, 0.0f);
    w.push_sound(kSoundBubblePop);
    return true;
}

bool update_frost_patch(World& w, const Shot& s, bool ended) {
    for (std::size_t i = 0; i < w.enemies.size(); ++i) {
        if (w.enemies[i].frozen > 0.0f || !w.enemy_in_reach(i, s.position, s.radius)) continue;
        // The freeze lasts as long as the patch has left, with 1/30 s as the least: a patch of
        // life 5 at age 2 freezes for 3 s. Frozen enemies are skipped above, so it is not renewed
        // while it runs.
        w.enemies[i].frozen = std::max(s.life - s.age, 0.033333335f);
        w.powers += 1;
    }
    const bool done = ended || (s.age > 0.5f && length(sub(w.position, s.position)) <= 0.7f);
    if (done) w.particles.burst(raised(s.position, 0.6f), 1.2f, 0xffffe8c0, 14, 0.0f);
    return done;
}

bool update_blast_mine(World& w, const Shot& s, bool ended) {
    // The mine does nothing until its life is over; the blast then leaves burning and poison and
    // takes no health directly.
    if (!ended) return false;
    w.particles.burst(raised(s.position, 0.2f), 2.5f, 0xff40a0ff, 28, 0.0f);
    w.push_sound(kSoundMine);
    w.explosions += 1;
    for (std::size_t i = 0; i < w.enemies.size(); ++i) {
        if (!w.enemy_in_reach(i, s.position, 2.5f)) continue;
        Enemy& e = w.enemies[i];
        burn(e);
        if (e.poisoned > 0.0f) {
            // An enemy already poisoned gets more time but keeps its old rate.
            e.poisoned = std::min(e.poisoned + kStatusTime, kPoisonCap);
        } else {
            e.poisoned = 6.0000005f;
            e.poison_rate = 12.0f;
        }
    }
    return true;
}

// The totem sends a ring every 1.5 s: shock (with its damage), fire, poison in turn.
bool update_totem(World& w, Shot& s, bool ended, float dt) {
    // For a totem, spin is the countdown to the next ring, and weapon is which ring comes next.
    s.spin -= dt;
    if (s.spin > 0.0f) return ended;
    s.spin = 1.5000001f;
    const Float3 q = raised(s.position, 0.2f);
    std::uint8_t ring_type = 8;
    std::uint32_t sound = kSoundPoison;
    if (s.weapon == 0) {
        ring_type = 9;
        const float r = w.next_unit();
        // The factor 2.999 maps a draw in [0, 1) to 0, 1 or 2, and the min keeps the index in the
        // table in any case.
        sound = kSoundShockRings[std::min<std::uint32_t>(static_cast<std::uint32_t>(2.999f * r), 2)];
        w.damage_enemies_in_radius(q, 3.5f, 64.0f);
    } else if (s.weapon == 1) {
        ring_type = 7;
        sound = kSoundWave;
    }
    w.push_sound(sound);
    Shot ring;
    ring.kind = 9;
    ring.state = ring_type;
    ring.position = ring.previous = q;
    // Growing at 10.5 a second for 0.375 s takes the ring from 0.1 to about 4, so its life ends it
    // well before max_radius does.
    ring.life = 0.375f;
    ring.radius = 0.1f;
    ring.growth = 10.5f;
    ring.max_radius = 8.0f;
    ring.target = -1;
    // `s` is the caller's copy, never an element of `shots`, so this append is safe mid-walk.
    w.shots.push_back(ring);
    s.weapon = static_cast<std::uint8_t>((s.weapon + 1) % 3);
    w.powers += 1;
    return ended;
}

// Fire (7) and poison (8) rings touch the enemies on their growing edge.
bool update_ring(World& w, const Shot& s, bool ended) {
    for (Enemy& e : w.enemies) {
        if (e.inactive != 0 || e.state == EnemyState::dead) continue;
        // Only height above the ring is limited: the enemy must be less than 0.5 above its centre,
        // and one below it passes.
        if (!(e.position[1] - (s.position[1] - 0.5f) < 1.0f)) continue;
        const float dx = e.position[0] - s.position[0];
        const float dz = e.position[2] - s.position[2];
        const float d = std::sqrt(dx * dx + dz * dz);
        // The touching band is the outermost unit: at radius 4 it covers 3 to 4. It has to be
        // wider than the growth in one tick, 0.35 at 1/30 s, or enemies could be stepped over.
        if (!(d >= s.radius - 1.0f && d <= s.radius)) continue;
        if (s.state == 7) {
            burn(e);
        } else if (!(e.poisoned > 0.0f)) {
            e.poisoned = 6.0000005f;
            e.poison_rate = 12.0f;
        }
    }
    return ended;
}

}  // namespace

// Returns true when the effect is finished. Age and radius are brought up to date before the
// handlers run, so they see this tick's values.
bool World::update_power_effect(Shot& s, float dt) {
    s.previous = s.position;
    // Neither age nor radius moves during the delay, and the tick that uses it up still does
    // nothing else.
    if (s.delay > 0.0f) {
        s.delay -= dt;
        return false;
    }
    s.age += dt;
    const bool ended = s.age >= s.life;
    // A max_radius of 0 means a fixed radius, as with the pools from add_ground_wave.
    if (s.max_radius > 0.0f) s.radius = std::min(s.radius + dt * s.growth, s.max_radius);

    if (s.kind == 8) return update_wave(*this, s, ended, dt);
    if (s.kind != 9) return ended;

    switch (s.state) {
    case 1: return update_poison_pool(*this, s, ended, dt);
    case 2: return update_spike(*this, s, ended, dt);
    case 3: return update_bubble(*this, s, ended);
    case 4: return update_frost_patch(*this, s, ended);
    case 5: return update_blast_mine(*this, s, ended);
    case 6: return update_totem(*this, s, ended, dt);
    case 7:
    case 8: return update_ring(*this, s, ended);
    default: return ended;  // the shock ring only grows
    }
}

// False means nothing was drawn, and the caller then puts a glow sprite in its place.
bool draw_power_model(std::int32_t m, const std::vector<ObjectModel>& models, const Shot& shot, const Float3& p,
                      DrawList& list, float fade, float scale, float pitch) {
    if (m < 0 || static_cast<std::size_t>(m) >= models.size()) return false;
    const ObjectModel& model = models[static_cast<std::size_t>(m)];
    const float cy = std::cos(shot.yaw);
    const float sy = std::sin(shot.yaw);
    const float cp = std::cos(pitch);
    const float sp = std::sin(pitch);
    const float s = scale;
    // Scales, pitches, then yaws, with the position in the last row. The second row is the model's
    // up axis and matches the axis update_spike tests along.
    const Mat4 matrix = {s * cy,      0.0f,    -s * sy,     0.0f, s * sp * sy, s * cp, s * sp * cy, 0.0f,
                         s * cp * sy, -s * sp, s * cp * cy, 0.0f, p[0],        p[1],   p[2],        1.0f};
    if (model.animated) {
        if (model.clips.empty()) return false;
        // Shot age drives the clip; the fade is not applied to animated models.
        draw_skinned_model(model.skinned, &model.clips[0], shot.age, true, matrix, list);
        return true;
    }
    // The comparison sends a NaN fade to 0, so the conversion to a byte stays in range.
    const float f = fade > 0.0f ? std::min(fade, 1.0f) : 0.0f;
    list.append_model(model.static_model, matrix, static_cast<std::uint8_t>(255.0f * f));
    return true;
}

void draw_power_effect(const World&, const PlayerAssets& player, const Shot& shot, const Float3& p,
                       const Float3& eye, DrawList& list) {
    if (shot.delay > 0.0f) return;
    const WeaponEffectTable& fx = player.weapon_effects;
    const ObjectCatalog* catalog = player.actors.catalog.get();
    // An index of -1, from a missing hash or catalogue, makes draw_power_model refuse and the
    // sprite appear.
    const std::int32_t m =
        (shot.model_hash != 0 && catalog != nullptr) ? catalog->find_power_model(shot.model_hash) : -1;
    const float f = fade_of(shot);
    auto model = [&](float scale, float pitch) {
        // The null test must come first, because the call reads the catalogue's models.
        return catalog != nullptr && draw_power_model(m, catalog->models, shot, p, list, f, scale, pitch);
    };
    auto ground = [&](float lift, float peak, std::uint32_t rgb) {
        // The fading alpha fills the top byte and rgb the lower three: a peak of 176 at half fade
        // gives 0x58 there.
        draw_ground_glow(fx, raised(p, lift), shot.radius, glow_alpha(peak, f) | rgb, list);
    };
    if (shot.kind == 8) {
        draw_glow_sprite(fx, p, eye, 0.7f, 0xff40a0ff, list);
        return;
    }
    if (shot.kind != 9) return;
    const float r = shot.radius;
    switch (shot.state) {
    case 1: ground(0.06f, 176.0f, 0x30ff60); break;
    case 2:
        // The same lean as in update_spike, so the spike is drawn where it hurts.
        if (!model(r, std::atan2(shot.velocity[0], 4.2f))) draw_glow_sprite(fx, raised(p, 0.4f * r), eye, 0.35f * r, 0xffffc0e0, list);
        break;
    case 3:
        if (!model(r, 0.0f)) draw_glow_sprite(fx, raised(p, 0.5f * r), eye, 0.4f * r, 0xffffe0c0, list);
        break;
    case 4:
        if (!model(r, 0.0f)) draw_glow_sprite(fx, raised(p, 0.6f), eye, 0.6f, 0xc0fff0c8, list);
        break;
    case 5:
        if (!model(r, 0.0f)) draw_glow_sprite(fx, raised(p, 0.5f * r), eye, r, 0xc030c0ff, list);
        break;
    case 6:
        // The totem is drawn at scale 1, while the other models scale with the shot's radius.
        if (!model(1.0f, 0.0f)) draw_glow_sprite(fx, raised(p, 0.4f), eye, 0.35f, 0xffa0ffa0, list);
        break;
    case 7: ground(0.08f, 144.0f, 0x2080ff); break;
    case 8: ground(0.08f, 144.0f, 0x30ff60); break;
    // Shares the pool's colour, as both poison.
    case 9: ground(0.08f, 144.0f, 0xffd060); break;
    default: break;
    }
}

}  // namespace pel
