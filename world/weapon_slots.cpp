// The hero's weapon slots: binding to the level's tables, switching, buying,
// the muzzle point and the native blaster.
#include <algorithm>
#include <cmath>

#include "formats/weapon_tables.h"
#include "input/pad_state.h"
#include "math/vector.h"
#include "scene/pose.h"
#include "world/player_assets.h"
#include "world/sound_ids.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kBlasterSpeed[2] = {28.0f, 42.0f};
// The timer is lowered before it is tested, so at 30 ticks a second 0.22 allows a shot on the
// seventh tick after the last and 0.09 on the third.
constexpr float kBlasterRefire[2] = {0.22f, 0.09f};
constexpr float kBlasterLife = 2.0f;
constexpr float kBlasterAimRange = 20.0f;
constexpr float kBlasterAimCos = 0.97f;
constexpr float kBlasterAimHeight = 3.0f;
constexpr float kFiringPose = 0.33333334f;
constexpr float kSwitchHold = 0.25f;

}  // namespace

// The stored tier is clamped to the last row, so tier 5 of a weapon with three rows reads row 2.
// Null means no tables, a bad slot or a weapon without rows.
const WeaponTier* World::weapon_tier_row(std::uint32_t slot) const {
    if (weapon_tables == nullptr || slot >= kWeaponSlots || slot >= weapon_tables->defs.size()) return nullptr;
    const std::vector<WeaponTier>& tiers = weapon_tables->defs[slot].tiers;
    if (tiers.empty()) return nullptr;
    return &tiers[std::min<std::size_t>(weapon_tier[slot], tiers.size() - 1)];
}

std::uint32_t World::slot_capacity(std::uint32_t slot) const {
    const WeaponTier* row = weapon_tier_row(slot);
    return row != nullptr ? row->ammo_capacity : 0;
}

// Tables are taken only with exactly kWeaponSlots definitions; otherwise they are dropped, while
// ownership and ammunition stay as they were. weapon_tables must be set before the loop, because
// slot_capacity reads through it.
void World::bind_weapons(const WeaponTables* tables, std::uint32_t level, bool all_weapons) {
    if (tables == nullptr || tables->defs.size() != kWeaponSlots) {
        level_number = level;
        weapon_tables = nullptr;
        return;
    }
    const bool bound_before = weapon_tables != nullptr;
    weapon_tables = tables;
    level_number = level;
    for (std::uint32_t i = 0; i < kWeaponSlots; ++i) {
        const WeaponDef& def = tables->defs[i];
        const bool granted = all_weapons ? i != 12 : (def.kind == 2 && def.first_level == 1);
        // Slots already owned are skipped, so binding again for another level does not refill
        // them.
        if (!granted || weapon_owned[i] != 0) continue;
        weapon_owned[i] = 1;
        weapon_ammo[i] = i == 10 ? 0 : slot_capacity(i);
    }
    // The first binding, or a held slot that is not owned, falls back to slot 0 and its stored
    // count. Otherwise `ammo` remains the live count and is only cut to the capacity of the new
    // tables.
    if (!bound_before || current_weapon >= kWeaponSlots || weapon_owned[current_weapon] == 0) {
        current_weapon = 0;
        ammo = weapon_ammo[0];
    }
    ammo_capacity = slot_capacity(current_weapon);
    ammo = std::min(ammo, ammo_capacity);
}

// Only `ammo` is current for the held slot, so it has to be stored before current_weapon changes.
// The slot is not checked here; callers must pass one below kWeaponSlots.
void World::switch_weapon(std::uint32_t slot) {
    weapon_ammo[current_weapon] = ammo;
    current_weapon = slot;
    ammo = weapon_ammo[slot];
    ammo_capacity = slot_capacity(slot);
    // Taking the larger value keeps a switch from shortening a refire wait: 0.09 left becomes
    // 0.25, but 0.6 left stays 0.6.
    fire_cooldown = std::max(fire_cooldown, kSwitchHold);
}

void World::grant_full_weapon(std::uint32_t slot) {
    weapon_owned[slot] = 1;
    const std::uint32_t full = slot_capacity(slot);
    weapon_ammo[slot] = full;
    // The held slot's ammunition lives in `ammo`; the switch that follows would
    // otherwise store the old count over the new full one.
    if (slot == current_weapon) {
        ammo = full;
        ammo_capacity = full;
    }
}

bool World::select_weapon(std::uint32_t slot) {
    if (weapon_tables == nullptr || slot >= kWeaponSlots || weapon_owned[slot] == 0) return false;
    switch_weapon(slot);
    return true;
}

bool World::give_weapon(std::uint32_t slot, bool select) {
    if (weapon_tables == nullptr || slot >= kWeaponSlots) return false;
    // A weapon already owned is not refilled; giving it again can only select it.
    if (weapon_owned[slot] == 0) grant_full_weapon(slot);
    if (select) switch_weapon(slot);
    return true;
}

bool World::buy_weapon(std::uint32_t slot) {
    if (weapon_tables == nullptr || slot >= kWeaponSlots || weapon_owned[slot] != 0) return false;
    const std::uint32_t price = weapon_price(slot);
    // bolts is unsigned, so the price must be compared before the subtraction or the balance would
    // wrap to a huge number.
    if (bolts < price) return false;
    bolts -= price;
    grant_full_weapon(slot);
    switch_weapon(slot);
    return true;
}

// The price comes from the first tier, whatever tier the slot has reached. 0 also stands for a
// missing table or row, and weapons_on_sale leaves such slots out.
std::uint32_t World::weapon_price(std::uint32_t slot) const {
    if (weapon_tables == nullptr || slot >= kWeaponSlots || slot >= weapon_tables->defs.size()) return 0;
    const std::vector<WeaponTier>& tiers = weapon_tables->defs[slot].tiers;
    return tiers.empty() ? 0 : tiers[0].price;
}

std::vector<std::uint32_t> World::weapons_on_sale() const {
    std::vector<std::uint32_t> sale;
    if (weapon_tables == nullptr) return sale;
    for (std::uint32_t i = 0; i < kWeaponSlots && i < weapon_tables->defs.size(); ++i) {
        const WeaponDef& def = weapon_tables->defs[i];
        if (weapon_owned[i] != 0 || weapon_price(i) == 0) continue;
        const bool sold = def.kind == 2 && def.first_level != 0 && def.first_level <= level_number;
        // Slot 14 skips the kind and first_level tests and is offered from level 2 on, but it
        // still needs a price and must not be owned.
        if (sold || (i == 14 && level_number > 1)) sale.push_back(i);
    }
    return sale;
}

std::string World::current_weapon_name() const {
    if (weapon_tables == nullptr || current_weapon >= weapon_tables->defs.size()) return "blaster";
    return weapon_tables->defs[current_weapon].name;
}

const WeaponTier* World::current_weapon_tier() const { return weapon_tier_row(current_weapon); }

Float3 World::weapon_muzzle_point(float alpha) const {
    if (assets != nullptr && assets->hero_model.bones.size() > 56) {
        // Scratch kept between calls, so that the tick allocates nothing once warm.
        thread_local Pose blended;
        thread_local std::vector<Mat4> bone_world;
        thread_local std::vector<Mat4> skin;
        blend_hero_poses(alpha, blended);
        skeleton_pose_matrices(assets->hero_model.bones, blended, bone_world, skin);
        if (bone_world.size() > 56) {
            const float a = std::clamp(alpha, 0.0f, 1.0f);
            // remainder turns the short way round: from 3.1 to -3.1 the raw difference is -6.2,
            // which becomes about +0.08 instead of almost a full turn back.
            const float h = previous_heading + std::remainder(heading - previous_heading, kTwoPi) * a;
            const Mat4 hand = multiply_mat4(bone_world[56], actor_matrix(h, hero_render_position(alpha)));
            return transform_point(assets->weapon_effects.muzzle, hand);
        }
    }
    // Without bone 56 the muzzle is estimated from the hero's position: at heading 0 it lies 0.85
    // up and 0.6 along +z.
    const Float3 p = hero_render_position(alpha);
    return {p[0] + 0.6f * std::sin(heading), p[1] + 0.85f, p[2] + 0.6f * std::cos(heading)};
}

// Casts from the chest to the muzzle, so that a hand reaching through a wall does not start a shot
// behind it. On a hit the start moves to 0.02 off the surface, on the side its normal faces.
Float3 World::pulled_muzzle(const Float3& muzzle) const {
    const Float3 chest{position[0], position[1] + 0.85f, position[2]};
    const RayHit wall = collision.ray_cast(chest, muzzle);
    if (!wall.hit) return muzzle;
    return add(wall.point, scale(wall.normal, 0.02f));
}

// combo_time and throw_time rest at -1, so 0 already counts as a running action; knock_time is
// over at 0.
bool World::free_to_fire() const {
    return swimming == 0 && knock_time <= 0.0f && combo_time < 0.0f && slam_phase == SlamPhase::none &&
           throw_time < 0.0f && health != 0;
}

void World::run_fire_timers(float dt) {
    fire_cooldown = std::max(fire_cooldown - dt, 0.0f);
    since_shot += dt;
    firing_pose_time = std::max(firing_pose_time - dt, 0.0f);
}

void World::rest_weapons(float dt) {
    run_fire_timers(dt);
    run_weapon_clocks(dt);
}

void World::update_weapons(const PadEdges& pad, float dt) {
    if ((pad.pressed & kPadY) != 0) {
        if (weapon_tables != nullptr) {
            // Searches upward from the next slot and wraps, so slot 22 is followed by 0. The last
            // step, k = 23, is the held slot itself, which is selected again if no other
            // qualifies.
            for (std::uint32_t k = 1; k <= kWeaponSlots; ++k) {
                const std::uint32_t s = (current_weapon + k) % kWeaponSlots;
                if (weapon_owned[s] == 0) continue;
                if (weapon_tables->defs[s].kind == 2 || s == 14 || s == 15) {
                    select_weapon(s);
                    break;
                }
            }
        } else {
            blaster_mode = 1 - blaster_mode;
        }
    }
    // Runs after the switch, so the hold set by a switch loses its first dt in the same tick.
    run_fire_timers(dt);
    if (weapon_tables != nullptr && current_weapon != 0) {
        fire_weapon(pad, dt);
        return;
    }
    run_weapon_clocks(dt);
    fire_clip = 26;
    fire_overlay_clip = 25;
    // Reads the held buttons rather than the presses, so holding the button keeps firing at the
    // refire rate. The ammo test matters because fire_blaster subtracts from an unsigned count
    // without checking.
    const bool fire = swimming == 0 && knock_time <= 0.0f && combo_time < 0.0f && slam_phase == SlamPhase::none &&
                      throw_time < 0.0f && (pad.pad.buttons & kPadB) != 0 && fire_cooldown <= 0.0f && ammo > 0;
    if (fire) fire_blaster();
}

// Aims at the nearest enemy that passes every test below, or straight ahead when there is none.
// `best` starts as the range limit and shrinks with each accepted enemy.
void World::fire_blaster() {
    const Float3 m = pulled_muzzle(weapon_muzzle_point(1.0f));
    const Float3 forward{std::sin(heading), 0.0f, std::cos(heading)};
    Float3 direction = forward;
    if (actor_assets != nullptr) {
        float best = kBlasterAimRange;
        for (const Enemy& enemy : enemies) {
            if (enemy.inactive != 0 || enemy.health == 0.0f) continue;
            const EnemyType* type = enemy_type_of(enemy);
            const float height = type != nullptr ? type->height : 0.0f;
            // The aim point is 55% up the scaled body: height 2 at scale 1 gives 1.1 above the
            // enemy's position.
            const Float3 t = add(enemy.position, Float3{0.0f, 0.55f * height * enemy.scale, 0.0f});
            const Float3 to = sub(t, m);
            const float d = length(to);
            if (!(d < best)) continue;
            // The cone is measured in the horizontal plane, about 14 degrees to either side, and
            // height is limited separately. An enemy straight above or below gets the vertical
            // fallback, whose dot with forward is 0, and is rejected.
            const Float3 flat = normalize(Float3{to[0], 0.0f, to[2]}, kUnitY, kDirectionMinLength);
            if (!(dot(flat, forward) > kBlasterAimCos)) continue;
            if (!(std::fabs(t[1] - m[1]) < kBlasterAimHeight)) continue;
            // `best` is updated only after this test, so a near enemy behind a wall does not hide
            // a farther one in clear view.
            if (collision.ray_cast(m, t).hit) continue;
            best = d;
            direction = d > 1e-8f ? scale(to, 1.0f / d) : Float3{0.0f, 1.0f, 0.0f};
        }
    }
    const std::uint32_t mode = blaster_mode == 1 ? 1 : 0;
    Projectile bolt;
    bolt.position = m;
    bolt.velocity = scale(direction, kBlasterSpeed[mode]);
    bolt.life = kBlasterLife;
    bolt.hostile = 0;
    bolt.hit_fraction = 1.0f;
    projectiles.push_back(bolt);
    shots_fired += 1;
    ammo -= 1;
    push_sound(kSoundBlaster);
    fire_cooldown = kBlasterRefire[mode];
    since_shot = 0.0f;
    firing_pose_time = kFiringPose;
}

// Heading 0 faces +z and a quarter turn faces +x, matching the (sin, 0, cos) forward used for
// aiming. The position fills the last four elements.
Mat4 actor_matrix(float heading, const Float3& position) {
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    return {c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, position[0], position[1], position[2], 1.0f};
}

}  // namespace pel
