// Damage taken off enemies, with their bolts and the weapon experience they pay.
#include <algorithm>
#include <cmath>

#include "formats/weapon_tables.h"
#include "math/vector.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {

// Survivors are put into hurt with a restarted timer, even by zero damage, which interrupts an
// attack in progress. A kill is counted and paid once, because dead enemies return early.
void World::damage_enemy(std::size_t index, float amount) {
    // Gameplay never throws: an index outside the list changes nothing.
    if (index >= enemies.size()) return;
    Enemy& enemy = enemies[index];
    if (enemy.state == EnemyState::dead || enemy.inactive != 0) return;
    if (!(amount > 0.0f)) amount = 0.0f;  // NaN and negative damage heal nobody
    enemy.health -= std::min(amount, enemy.health);
    enemy.state_time = 0.0f;
    enemy.hit_done = 0;
    if (enemy.health > 0.0f) {
        enemy.state = EnemyState::hurt;
        return;
    }
    enemy.health = 0.0f;
    enemy.state = EnemyState::dead;
    enemy.velocity = {};
    defeated += 1;
    const EnemyType* type = enemy_type_of(enemy);
    if (type == nullptr) return;
    const std::uint32_t reward = type->bolts > 0 ? static_cast<std::uint32_t>(type->bolts) : 0;
    // The reward is either a drop at mid-body or credited directly, not both.
    if (bolt_drops_enabled != 0) {
        const float half = type->height * enemy.scale * 0.5f;
        bolt_drops.push_back({{enemy.position[0], enemy.position[1] + half, enemy.position[2]}, reward});
    } else {
        bolts += reward;
    }
    if (weapon_tables != nullptr && type->experience > 0.0f) add_weapon_experience(type->experience);
}

// Reads weapon_tables unchecked, so the caller must test it first, as damage_enemy does.
void World::add_weapon_experience(float experience) {
    const std::uint32_t w = current_weapon;
    if (w >= weapon_tables->defs.size()) return;
    const WeaponDef& def = weapon_tables->defs[w];
    const std::size_t n = def.tiers.size();
    if (n == 0) return;
    const std::uint32_t t = weapon_tier[w];
    const std::uint32_t need = def.tiers[std::min<std::size_t>(t, n - 1)].next_tier_experience;
    if (need == 0 || t + 1 >= n) return;
    // One kill pays at most about a third of the tier's need: 300 gives a cap of 99.
    const float cap = std::floor(static_cast<float>(need) * 0.333333f);
    float m = 1.0f;
    if (def.first_level != 0) {
        // Later levels multiply the gain, higher tiers reduce it: level 5, first level 2, tier 1
        // gives 2. Signed 64-bit arithmetic lets the difference go negative before the floor of 1.
        const std::int64_t diff = static_cast<std::int64_t>(level_number) - def.first_level - t;
        m = static_cast<float>(std::max<std::int64_t>(1, diff));
    }
    weapon_experience[w] += std::min(cap, m * experience);
    // Strictly more than the need is required. The surplus carries over, at most one tier is
    // gained per call, and ammo is refilled to the new capacity.
    if (weapon_experience[w] > static_cast<float>(need)) {
        weapon_experience[w] -= static_cast<float>(need);
        weapon_tier[w] += 1;
        level_ups += 1;
        const WeaponTier* row = current_weapon_tier();
        if (row != nullptr) {
            ammo = row->ammo_capacity;
            ammo_capacity = row->ammo_capacity;
        }
    }
}

// Measures from the point to the body's centre, half the scaled height above the feet, so the
// body's width does not count.
void World::damage_enemies_near(const Float3& point, float radius, float amount) {
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        const Enemy& enemy = enemies[i];
        if (enemy.inactive != 0 || enemy.state == EnemyState::dead) continue;
        const EnemyType* type = enemy_type_of(enemy);
        const float half = type != nullptr ? type->height * enemy.scale * 0.5f : 0.0f;
        const Float3 centre = add(enemy.position, Float3{0.0f, half, 0.0f});
        if (length_squared(sub(centre, point)) <= radius * radius) damage_enemy(i, amount);
    }
}

}  // namespace pel
