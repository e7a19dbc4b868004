// Straight-line bolts: the blaster's and the enemy gunners'.
#include <algorithm>
#include <cmath>

#include "formats/weapon_tables.h"
#include "math/vector.h"
#include "world/collision_primitives.h"
#include "world/player_assets.h"
#include "world/sound_ids.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

// The hero is hit as one sphere centred 0.65 above his position, so it spans heights 0.25 to 1.05.
constexpr float kHeroRadius = 0.4f;
constexpr float kHeroCentre = 0.65f;
// Row for weapon tier 0; higher tiers follow it, up to row 44 for tier 3 and above.
constexpr std::uint32_t kBlasterStatRow = 41;

bool inside_sphere(const Float3& p, const Float3& centre, float radius) {
    return length_squared(sub(p, centre)) <= radius * radius;
}

// Fraction of the step's first touch of the sphere: 0 when it starts inside.
bool sphere_touch(const Float3& from, const Float3& to, const Float3& centre, float radius, float& t) {
    if (inside_sphere(from, centre, radius)) {
        t = 0.0f;
        return true;
    }
    // A touch behind the start or past the end belongs to another step and is refused here.
    return sphere_hit_fraction(from, to, centre, radius, t) && t >= 0.0f && t <= 1.0f;
}

}  // namespace

// Null when no actor assets are loaded or the type index is out of range, so callers must test the
// result before use.
const EnemyType* World::enemy_type_of(const Enemy& enemy) const {
    if (actor_assets == nullptr || enemy.type >= actor_assets->enemy_types.size()) return nullptr;
    return &actor_assets->enemy_types[enemy.type];
}

// The sphere rests half the scaled height above the enemy's position and takes the larger of that
// half height and the scaled radius. With scale 2, height 1.5 and radius 0.4, half is 1.5 and
// beats 0.8, so the radius is 1.5. On false, centre and radius are left untouched.
bool World::enemy_sphere(const Enemy& enemy, Float3& centre, float& radius) const {
    const EnemyType* type = enemy_type_of(enemy);
    if (type == nullptr) return false;
    const float half = enemy.scale * type->height * 0.5f;
    centre = add(enemy.position, Float3{0.0f, half, 0.0f});
    radius = std::max(half, enemy.scale * type->radius);
    return true;
}

void World::update_projectiles(float dt) {
    // Ended bolts go at the start of the next update, not when they hit, so their last position,
    // tail and hit_fraction stay readable in between.
    projectiles.erase(std::remove_if(projectiles.begin(), projectiles.end(),
                                     [](const Projectile& p) { return p.life <= 0.0f; }),
                      projectiles.end());
    for (Projectile& p : projectiles) {
        if (p.age == 0.0f) p.launch_position = p.position;
        p.previous_position = p.position;
        p.age += dt;
        const Float3 start = p.position;
        const Float3 end = add(p.position, scale(p.velocity, dt));

        const RayHit wall = collision.ray_cast(start, end);
        // 1.1 lies past the end of the step, so without a wall any touch from 0 to 1 is nearer.
        float f = wall.hit ? wall.fraction : 1.1f;
        bool hit_wall = wall.hit;
        bool hit_hero = false;
        std::int32_t hit_enemy = -1;
        const ObjectTarget* hit_object = nullptr;

        if (p.hostile != 0) {
            const Float3 centre = add(position, Float3{0.0f, kHeroCentre, 0.0f});
            float g = 0.0f;
            // A bolt that starts inside the hero's sphere hits him even when the wall is also at
            // fraction 0.
            if (inside_sphere(start, centre, kHeroRadius)) {
                if (f > 0.0f) f = 0.0f;
                hit_hero = true;
            } else if (sphere_hit_fraction(start, end, centre, kHeroRadius, g) && g >= 0.0f && g <= 1.0f && g < f) {
                f = g;
                hit_hero = true;
            }
        } else {
            if (actor_assets != nullptr) {
                for (std::size_t i = 0; i < enemies.size(); ++i) {
                    const Enemy& enemy = enemies[i];
                    if (enemy.state == EnemyState::dead || enemy.inactive != 0) continue;
                    Float3 centre;
                    float radius = 0.0f;
                    float g = 0.0f;
                    if (!enemy_sphere(enemy, centre, radius) || !sphere_touch(start, end, centre, radius, g)) continue;
                    // The strict comparison leaves ties to what was found first: the wall, then
                    // the enemy earlier in the list.
                    if (g < f) {
                        f = g;
                        hit_enemy = static_cast<std::int32_t>(i);
                    }
                }
            }
            for (const ObjectTarget& target : object_targets) {
                float g = 0.0f;
                if (!sphere_touch(start, end, target.centre, target.radius, g)) continue;
                // Objects compete with the f left by wall and enemies; a nearer one takes the hit
                // away from the enemy, so one bolt harms one thing.
                if (g < f) {
                    f = g;
                    hit_object = &target;
                    hit_enemy = -1;
                }
            }
            if (hit_object != nullptr) object_hits.push_back({hit_object->uid, kHitBlaster, 1.0f, p.launch_position});
        }
        // The wall counts only when nothing nearer was taken.
        if (hit_hero || hit_enemy >= 0 || hit_object != nullptr) hit_wall = false;

        p.life -= dt;
        // A bolt that met nothing gets its full step even if its life has just run out; the next
        // update removes it.
        if (!(hit_wall || hit_hero || hit_enemy >= 0 || hit_object != nullptr)) {
            p.position = end;
            continue;
        }
        p.position = add(start, scale(sub(end, start), f));
        p.life = 0.0f;
        p.hit_fraction = std::clamp(f, 0.0f, 1.0f);
        impacts += 1;
        if (assets != nullptr) {
            // Enemies, objects and the hero give no surface normal, so the burst faces back along
            // the flight. A bolt without speed has no direction to normalize and uses straight
            // down.
            Float3 normal = hit_wall ? wall.normal
                                     : (length_squared(p.velocity) > 0.0f ? normalize(scale(p.velocity, -1.0f))
                                                                         : Float3{0.0f, -1.0f, 0.0f});
            // The last argument is the part of dt left after the hit: with hit_fraction 0.25 and
            // dt 0.04 it is 0.03 seconds.
            particles.impact_burst(assets->weapon_effects, p.position, normal, p.hostile, (1.0f - p.hit_fraction) * dt);
        }
        if (hit_enemy >= 0) {
            float d = 1.0f;
            // Tier 2 reads row 43 and tier 5 is held to row 44. Without a table, or with one too
            // short, the damage stays 1.
            const std::uint32_t row = kBlasterStatRow + std::min<std::uint32_t>(weapon_tier[0], 3);
            if (weapon_tables != nullptr && row < weapon_tables->stats.size()) d = weapon_tables->stats[row].value;
            damage_enemy(static_cast<std::size_t>(hit_enemy), d);
        }
        if (hit_hero) damage_hero(1, start, false);
        push_sound(kSoundBlow);
    }
}

}  // namespace pel
