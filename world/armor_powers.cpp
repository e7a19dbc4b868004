// The wrench's armour powers: the slam, the combo steps, the thrown wrench and the
// hits on enemies; the set 5 charge and the burning, poison and frost timers.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/vector.h"
#include "world/player_assets.h"
#include "world/power_effects.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr std::uint32_t kModelSpike = 0x3fdd057b;
constexpr std::uint32_t kModelBubble = 0x850fa0b4;
constexpr std::uint32_t kModelMine = 0x3448a16b;
constexpr std::uint32_t kModelTotem = 0xd0f68f21;
constexpr std::uint32_t kModelFrost = 0x702127e9;
constexpr std::uint32_t kModelWave = 0x3795cb33;

// (lateral, forward) points in front of the hero for the spike arc and the frost patches.
constexpr float kArc[8][2] = {{-1.481f, 1.28f}, {-1.126f, 1.751f}, {-0.728f, 2.12f}, {-0.279f, 2.402f},
                              {0.279f, 2.402f},  {0.728f, 2.12f},   {1.126f, 1.751f}, {1.481f, 1.28f}};

}  // namespace

// Measures to the enemy's sphere, not its centre: with a sphere radius of 0.6 and a reach of 0.5,
// a point up to 1.1 from the centre counts. Inactive and dead enemies are out of reach.
bool World::enemy_in_reach(std::size_t index, const Float3& point, float reach) const {
    if (index >= enemies.size()) return false;
    const Enemy& e = enemies[index];
    if (e.inactive != 0 || e.state == EnemyState::dead) return false;
    Float3 centre;
    float radius = 0.0f;
    if (!enemy_sphere(e, centre, radius)) return false;
    return length(sub(point, centre)) <= radius + reach;
}

// Returns the damage asked for times the number of enemies reached, not the health they lost:
// three enemies at 8 give 24.
float World::damage_enemies_in_radius(const Float3& point, float reach, float damage) {
    if (actor_assets == nullptr) return 0.0f;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        if (!enemy_in_reach(i, point, reach)) continue;
        damage_enemy(i, damage);
        count += 1;
    }
    return damage * static_cast<float>(count);
}

// Finds the blow point and the ground below it, then lets the worn set choose the effect. A case
// that returns leaves no sound and no count; one that breaks gets both at the end.
void World::trigger_armor_power() {
    const std::uint32_t set = armor_set();
    const float h = heading;
    const Float3 hero = position;
    // Heading 0 faces +z, so there the blow lies 2.2 further along z and 0.2 above the hero's
    // position.
    const Float3 blow{hero[0] + 2.2f * std::sin(h), hero[1] + 0.2f, hero[2] + 2.2f * std::cos(h)};
    // Looks for ground from 0.8 above the hero's height to 1.0 below it, so a ledge or a deep drop
    // ahead counts as no ground.
    const RayHit probe = collision.ray_cast(Float3{blow[0], hero[1] + 0.8f, blow[2]},
                                            Float3{blow[0], hero[1] - 1.0f, blow[2]});
    const bool on_ground = probe.hit;
    // Without a hit the hero's own height stands in, which the debug line prints; the effects
    // placed at this point return first.
    const Float3 ground = on_ground ? probe.point : Float3{blow[0], hero[1], blow[2]};

    if (debug.hero) {
        std::printf("armor hyper: set=%u hero=%.2f,%.2f,%.2f heading=%.2f at=%.2f,%.2f,%.2f ground=%d %.2f\n", set,
                    hero[0], hero[1], hero[2], h, blow[0], blow[1], blow[2], on_ground ? 1 : 0, ground[1]);
        for (const Enemy& e : enemies) {
            if (e.inactive != 0 || e.state == EnemyState::dead || !(length(sub(e.position, hero)) <= 12.0f)) continue;
            std::printf("  enemy at %.2f,%.2f,%.2f (%.2f from the blow)\n", e.position[0], e.position[1],
                        e.position[2], length(sub(e.position, blow)));
        }
    }

    std::uint32_t sound = 0;
    switch (set) {
    case 1:
        particles.burst(blow, 1.2f, 0xff4080ff, 20, 0.0f);
        damage_enemies_in_radius(blow, 0.5f, 8.0f);
        sound = kSoundBombBlast;
        break;
    case 2:
        if (!on_ground) return;
        add_ground_wave(ground, 1);
        sound = kSoundPoison;
        break;
    case 3:
        for (int u = 0; u < 8; ++u) {
            // Eight directions 45 degrees apart, starting straight ahead, put the spikes on a
            // circle of radius 0.75 around the blow.
            const float w = static_cast<float>(u) * kPi / 4.0f;
            const float dx = std::sin(h - w);
            const float dz = std::cos(h - w);
            const Float3 q{blow[0] + 0.75f * dx, blow[1], blow[2] + 0.75f * dz};
            const RayHit hit = collision.ray_cast(raised(q, 0.9f), raised(q, -0.9f));
            // A direction without a surface within 0.9 above or below is left out and draws no
            // random numbers. The sound and the count follow even if all eight are left out.
            if (!hit.hit) continue;
            const float r1 = next_unit();
            // The reference holds only until the next append to shots, so the spike is filled in
            // completely before the loop goes on. For draws from 0 to 1 the last argument runs
            // from 27/30 = 0.9 to 32/30, about 1.07.
            Shot& spike = add_power_effect(2, kModelSpike, hit.point, (27.0f + 5.0f * r1) / 30.0f);
            spike.damage = 1.4f;
            spike.radius = 0.1f;
            // For draws from 0 to 1 this gives a growth between 12.6 and 7.5.
            spike.growth = (0.42f - 0.17f * next_unit()) * 30.0f;
            spike.max_radius = 1.8f + 0.3f * next_unit();
            spike.yaw = std::atan2(dx, dz);
            spike.velocity = {3.5f, 0.0f, 0.0f};
        }
        sound = kSoundSpikes;
        break;
    case 4: {
        Shot& ring = add_power_effect(9, 0, blow, 0.5f);
        ring.radius = 0.5f;
        ring.growth = 10.5f;
        ring.max_radius = 8.0f;
        // The damage is dealt here in one go at a reach of 4.75, while the ring itself starts at
        // radius 0.5.
        damage_enemies_in_radius(blow, 4.75f, 96.0f);
        sound = kSoundShock;
        break;
    }
    case 9: {
        if (!on_ground) return;
        Shot& bubble = add_power_effect(3, kModelBubble, ground, 15.000001f);
        bubble.radius = 0.1f;
        bubble.growth = 15.0f;
        bubble.max_radius = 2.5f + 0.5f * next_unit();
        sound = kSoundBubble;
        break;
    }
    case 10: {
        if (!on_ground) return;
        Shot& mine = add_power_effect(5, kModelMine, ground, 1.5000001f);
        mine.radius = 0.1f;
        mine.growth = 0.5f;
        mine.max_radius = 0.85f;
        add_ground_wave(ground, 1);  // after the mine is finished: this append may move it
        sound = kSoundPoison;
        break;
    }
    case 11: {
        if (!on_ground) return;
        Shot& totem = add_power_effect(6, kModelTotem, ground, 9.0f);
        totem.radius = 1.0f;
        totem.spin = 0.75000006f;
        totem.weapon = 0;
        sound = kSoundTotem;
        break;
    }
    case 12: {
        // One shot of kind 9 in state 4 is enough to block this power, with no patches, sound or
        // count.
        for (const Shot& s : shots)
            if (s.kind == 9 && s.state == 4) return;
        for (const auto& entry : kArc) {
            // Turns the (lateral, forward) pair by the heading. At heading 0 the pair (1.481,
            // 1.28) lands at x - 1.481 and z + 1.28.
            const Float3 p{hero[0] + entry[1] * std::sin(h) - entry[0] * std::cos(h), hero[1],
                           hero[2] + entry[0] * std::sin(h) + entry[1] * std::cos(h)};
            const RayHit hit = collision.ray_cast(raised(p, 0.9f), raised(p, -0.9f));
            // The second ray runs from above the found point back to the hero, so a wall between
            // them drops the patch.
            if (!hit.hit || collision.ray_cast(raised(hit.point, 0.5f), raised(hero, 0.5f)).hit) continue;
            Shot& patch = add_power_effect(4, kModelFrost, hit.point, 3.5000002f);
            patch.radius = 0.1f;
            patch.max_radius = 0.4f + 0.1f * next_unit();
            const float r3 = next_unit();
            const float r4 = next_unit();
            // The first draw picks a slow or a fast patch and the second varies it: 0.6 to 0.9
            // below one half, otherwise 2.1 to 3.6. Draws of 0.2 and 0.5 give 30 * 0.025 = 0.75.
            patch.growth = 30.0f * (r3 < 0.5f ? 0.02f + 0.01f * r4 : 0.07f + 0.05f * r4);
        }
        sound = kSoundSpikes;
        break;
    }
    // Sets 0, 5, 6, 7, 8 and 13 have no slam effect here.
    default: return;
    }
    push_sound(sound);
    powers += 1;
}

// t0 and t1 bound the stretch of the combo step's time that this call covers. Particles come from
// windows or from each call, while the strike of step 2 hangs on a single moment inside the
// stretch.
void World::armor_combo_effects(std::uint32_t step, float t0, float t1) {
    const std::uint32_t set = armor_set();
    if (set == 0) return;
    const float h = heading;
    const float sh = std::sin(h);
    const float ch = std::cos(h);
    const Float3 hand{position[0] + 0.9f * sh, position[1] + 0.9f, position[2] + 0.9f * ch};

    if ((set == 2 || set == 13) && step < 3) {
        static constexpr float kWindows[3][2] = {{0.5666667f, 0.7333333f}, {0.3f, 0.46666667f}, {0.4f, 0.53333336f}};
        // True when the stretch overlaps the step's window: in step 1, 0.28 to 0.31 reaches into
        // the window that opens at 0.3. The check on step above keeps the index inside the table.
        if (t1 > kWindows[step][0] && kWindows[step][1] > t0) {
            const float r1 = next_unit();
            const float r2 = next_unit();
            particles.spawn(hand, Float3{(r1 - 0.5f) + 2.0f * sh, 1.5f, (r2 - 0.5f) + 2.0f * ch}, 0.25f, 0.5f,
                            0xc030ff70);
        }
    }
    if (set == 1 || set == 13) particles.spawn(hand, Float3{0.0f, 0.8f, 0.0f}, 0.2f, 0.3f, 0xd04080ff);
    if (set == 6 || set == 12) particles.spawn(hand, Float3{0.0f, -0.2f, 0.0f}, 0.12f, 0.5f, 0xd0fff0c8);

    // With stretches that join end to end, 0.4 is crossed in just one of them: 0.38 to 0.40 passes
    // and 0.40 to 0.42 does not. Changing either comparison could fire the strike twice or lose
    // it.
    if (step != 2 || !(t0 < 0.4f && 0.4f <= t1)) return;
    if (set == 3) {
        for (int u = 0; u < 8; ++u) {
            // Runs through the arc backwards, from lateral 1.481 to -1.481, which together with
            // the delay makes the spikes rise in turn across it.
            const auto& entry = kArc[7 - u];
            // Shifts the point by 0.2 in a random direction, so the arc looks less regular.
            const float a = kTwoPi * next_unit();
            const float lateral = entry[0] + 0.2f * std::cos(a);
            const float forward = entry[1] + 0.2f * std::sin(a);
            const Float3 p{position[0] + forward * sh - lateral * ch, position[1],
                           position[2] + lateral * sh + forward * ch};
            const RayHit hit = collision.ray_cast(raised(p, 0.9f), raised(p, -0.9f));
            if (!hit.hit || collision.ray_cast(raised(hit.point, 0.5f), raised(position, 0.5f)).hit) continue;
            const Float3 H = hit.point;
            Shot& spike = add_power_effect(2, kModelSpike, H, 0.8333334f);
            // The delay grows from 0 to 14/30, about 0.47. It follows u, so a point left out
            // leaves a gap in the rhythm.
            spike.delay = 2.0f * static_cast<float>(u) / 30.0f;
            spike.damage = 1.4f;
            spike.radius = 0.1f;
            spike.growth = 9.0f;
            spike.max_radius = 1.8f + 0.3f * next_unit();
            const float dx = H[0] - position[0];
            const float dz = H[2] - position[2];
            spike.yaw = std::atan2(dx, dz);
            // x carries the horizontal distance from the hero and yaw the direction: a spike 1.5
            // aside and 2 ahead stores 2.5.
            spike.velocity = {std::sqrt(dx * dx + dz * dz), 0.0f, 0.0f};
        }
        powers += 1;
    } else if (set == 8) {
        Shot wave;
        wave.kind = 8;
        // previous starts equal to position, so the wave has no stretch of path behind it before
        // its first move.
        wave.position = wave.previous = raised(position, 0.9f);
        wave.velocity = {12.0f * sh, 0.0f, 12.0f * ch};
        wave.life = 1.0f;
        wave.damage = 200.0f;
        wave.radius = 0.84f;
        wave.target = -1;
        wave.model_hash = kModelWave;
        shots.push_back(wave);
        push_sound(kSoundWave);
        powers += 1;
    }
}

void World::armor_throw_effect() {
    if (armor_set() != 2) return;
    throw_effect_count += 1;
    // Only throws with set 2 on are counted, and the third, sixth, ninth and so on leave a wave on
    // the ground. Other sets leave the count where it was.
    if (throw_effect_count % 3 != 0) return;
    particles.spawn(wrench_position, Float3{0.0f, -1.0f, 0.0f}, 0.2f, 0.4f, 0xc030ff70);
    const RayHit hit = collision.ray_cast(raised(wrench_position, 0.3f), raised(wrench_position, -50.0f));
    // With no ground within 50 below the wrench the turn is used up without a wave or a count.
    if (!hit.hit) return;
    add_ground_wave(hit.point, 0);
    powers += 1;
}

// Puts the set's status on the struck enemy and returns the damage the hit is to do, which may be
// raised or zero. An index out of range gives the damage back unchanged.
float World::armor_hit_effect(std::size_t index, float damage) {
    if (index >= enemies.size()) return damage;
    const Float3 at = raised(enemies[index].position, 0.6f);
    switch (armor_set()) {
    case 1: {
        Enemy& e = enemies[index];
        // A fire already burning is neither renewed nor counted as another power.
        if (e.burning > 0.0f) return damage;
        e.burning = kStatusTime;
        e.burn_rate = 3.9999f;
        powers += 1;
        return damage;
    }
    case 5: {
        if (charged == 0) return damage;
        powers += 1;
        charged = 0;
        charge = 0.0f;
        particles.burst(at, 2.0f, 0xff60c0ff, 28, 0.0f);
        push_sound(kSoundCrash);
        explosions += 1;
        // The blast is centred just above the struck enemy's position, so that enemy can take the
        // 60 as well as the returned value: a hit of 20 comes back as 120.
        damage_enemies_in_radius(at, 2.0f, 60.0f);
        Enemy& e = enemies[index];
        if (!(e.burning > 0.0f)) {
            e.burning = kStatusTime;
            e.burn_rate = kHotBurn;
        }
        return damage + 100.0f;
    }
    case 6:
        // Set back to the full time by each hit, unlike burning, which has to run out first.
        enemies[index].frozen = kStatusTime;
        particles.burst(at, 1.1f, 0xffffe0a0, 10, 0.0f);
        powers += 1;
        return damage;
    case 13: {
        Enemy& e = enemies[index];
        if (!(e.burning > 0.0f)) {
            e.burning = kStatusTime;
            e.burn_rate = kHotBurn;
        }
        if (e.poisoned > 0.0f) {
            // Further hits lengthen the poison up to the cap and leave its rate alone.
            e.poisoned = std::min(e.poisoned + kStatusTime, kPoisonCap);
        } else {
            // If it runs out undisturbed, this drains about 6 * 120 = 720 health, which takes the
            // place of the direct damage returned as zero below.
            e.poisoned = 6.0000005f;
            e.poison_rate = 120.0f;
        }
        particles.burst(at, 0.8f, 0xff40ff80, 8, 0.0f);
        powers += 1;
        return 0.0f;
    }
    default: return damage;
    }
}

// Gathers charge only while set 5 is on and not yet charged, but returns the worn set in all
// cases.
std::uint32_t World::charge_armor_power(float amount) {
    const std::uint32_t set = armor_set();
    if (set == 5 && charged == 0) {
        charge += amount;
        // Exactly 15 is not enough. The amount is kept, since update_status_effects counts it
        // down, and the zero timer lets the first pulse come at the next update.
        if (charge > 15.0f) {
            charged = 1;
            pulse_timer = 0.0f;
        }
    }
    return set;
}

void World::update_status_effects(float dt) {
    // Recorded whatever set is worn, so the cloak has a trail to fall back on as soon as it takes
    // effect.
    hero_trail[hero_trail_count % kHeroTrailLength] = position;
    hero_trail_count += 1;

    for (std::size_t i = 0; i < enemies.size(); ++i) {
        Enemy& e = enemies[i];
        if (e.inactive != 0 || e.state == EnemyState::dead) {
            e.burning = 0.0f;
            e.poisoned = 0.0f;
            continue;
        }
        // Three numbers are drawn for each living enemy, with or without a status, so a new fire
        // or poison does not change how many are used here.
        const float r1 = next_unit();
        const float r2 = next_unit();
        const float r3 = next_unit();
        const Float3 o{e.position[0] + 0.4f * (r1 - 0.5f), e.position[1] + 0.5f + 0.5f * r2,
                       e.position[2] + 0.4f * (r3 - 0.5f)};
        if (e.burning > 0.0f) {
            const float before = e.burning;
            e.burning = std::max(before - dt, 0.0f);
            const float after = e.burning;
            drain_enemy_health(i, dt * e.burn_rate);
            // The value changes six times a second, giving a particle about every sixth: going
            // from 1.01 to 0.99 takes the floor from 6 to 5.
            if (std::floor(6.0f * after) != std::floor(6.0f * before))
                particles.spawn(o, Float3{0.0f, 1.2f, 0.0f}, 0.35f, 0.5f, 0xc030a0ff);
        }
        // Read again through the index because the fire's drain can change the enemy, and one it
        // has killed takes no poison.
        if (enemies[i].poisoned > 0.0f && enemies[i].state != EnemyState::dead) {
            Enemy& p = enemies[i];
            const float before = p.poisoned;
            p.poisoned = std::max(before - dt, 0.0f);
            const float after = p.poisoned;
            drain_enemy_health(i, dt * p.poison_rate);
            if (std::floor(6.0f * after) != std::floor(6.0f * before))
                particles.spawn(o, Float3{0.0f, 0.6f, 0.0f}, 0.3f, 0.5f, 0xc0008822);
        }
        if (enemies[i].frozen > 0.0f) {
            const float r = next_unit();
            // A chance of 4 * dt per update gives about four particles a second at any frame rate;
            // at 1/60 it is one in fifteen.
            if (4.0f * dt > r) particles.spawn(o, Float3{0.0f, 0.2f, 0.0f}, 0.2f, 0.5f, 0xd0ffe8c0);
        }
    }

    if (charged == 0) return;
    pulse_timer -= dt;
    const bool worn = armor_set() == 5;
    // The wait applies only while set 5 stays on; taking it off drops the charge at once.
    if (worn && pulse_timer > 0.0f) return;
    if (worn && charge > 0.0f) {
        const float c = charge;
        charge = c - 1.0f;
        // Pulses slow down as the charge falls: 16 waits 9 ticks or 0.3, 8 waits 0.6 and 3 waits
        // 1.6. The limits sit just off 10 and 5, so both of those values wait 18 ticks. A charge
        // of 15.5 gives 16 pulses over about 12.8.
        const float ticks = c > 10.0005f ? 9.0f : (c > 4.9995f ? 18.0f : 48.0f);
        pulse_timer = ticks * 0.033333335f;
        particles.burst(raised(position, 0.7f), 0.9f, 0xff4040ff, 6, 0.0f);
        return;
    }
    // Reached when the set is off or the charge has run out, and charging can then begin again
    // from zero.
    charged = 0;
    charge = 0.0f;
}

}  // namespace pel
