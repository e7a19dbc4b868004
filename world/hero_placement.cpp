// Putting the hero into a level, moving him, and the damage he takes.
#include <algorithm>
#include <cmath>

#include "levels/level_data.h"
#include "math/vector.h"
#include "world/collision_mesh.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr std::uint32_t kStartClass = 0x36919224;
constexpr std::uint32_t kCheckpointClass = 0x9f887978;
constexpr std::uint32_t kFallbackClass = 0xba827ca5;


// Elements 12 to 14 of the transform hold the position.
Float3 translation_of(const LevelInstance& instance) {
    return {instance.transform[12], instance.transform[13], instance.transform[14]};
}

// Uses the x and z of the matrix's third axis, in the same atan2(x, z) sense as the controller's
// heading: an identity matrix gives 0. A NaN in the transform becomes 0 instead of spreading into
// the hero's heading.
float heading_of(const LevelInstance& instance) {
    const float h = std::atan2(instance.transform[8], instance.transform[10]);
    return std::isfinite(h) ? h : 0.0f;
}

// The ground under a placement: a ray from 3 above to 10 below.
RayHit ground_below(const CollisionMesh& mesh, const Float3& p) {
    return mesh.ray_cast({p[0], p[1] + 3.0f, p[2]}, {p[0], p[1] - 10.0f, p[2]});
}



}  // namespace

// Splits a hit into whole points taken and absorbed, which add up to amount. The fraction goes
// into carry, so small hits are not rounded away for good: with protection 0.4, a hit of 1 gives
// 0.6, takes 0 and carries 0.6; the next gives 1.2, takes 1 and carries 0.2.
ArmorAbsorption absorb_armor_damage(std::uint32_t amount, float protection, float& carry) {
    const float d = (1.0f - protection) * static_cast<float>(amount) + carry;
    ArmorAbsorption out;
    if (!std::isfinite(d)) {
        // With a protection or carry that is not finite the full hit is taken, and carry is
        // cleared so later hits start from a usable number.
        out.taken = amount;
        carry = 0.0f;
    } else {
        const double whole = std::trunc(static_cast<double>(d));
        // The range is checked before the cast, because converting a negative or too large value
        // to unsigned is undefined.
        out.taken = whole <= 0.0 ? 0u
                    : whole >= static_cast<double>(amount) ? amount
                                                           : static_cast<std::uint32_t>(whole);
        carry = d - static_cast<float>(out.taken);
    }
    out.absorbed = amount - out.taken;
    return out;
}

// Both positions get the new point, so no movement appears between the two frames. He arrives
// airborne and at rest, and the next move finds the ground. A point that is not finite is ignored
// entirely.
void World::teleport_hero(const Float3& point) {
    if (!is_finite(point)) return;
    previous_position = point;
    position = point;
    velocity = {};
    jump_kind = 0;
    grounded = 0;
    strafing = 0;
    swimming = 0;
    wading = 0;
    underwater = 0;
    tilt = previous_tilt = 0.0f;  // taken off a slide or a rail, he stands upright

    pack_state = RotorpackState::closed;
    pack_clip = 0;
    pack_time = 0.0f;
    pack_rate = 1.0f;
    pack_pose.clear();
    previous_pack_pose.clear();
    pack_fade.clear();

    move_state = kMoveIdle;
    jump_count = 0;
    state_time = 0.0f;
    since_shot = 0.0f;
    glide_time = 0.0f;
    firing_pose_time = 0.0f;
    knock_time = 0.0f;
    jump_out_time = 0.0f;
    run_clip_rate = 1.0f;
    knock_velocity = {};

    reset_attack_state();
    reset_hero_animation();
}

void World::kill_hero() {
    // damage_hero would return early while this is above 0. Passing the full health also gets past
    // the shield, which stops only amounts below health.
    invulnerable_time = 0.0f;
    damage_hero(health, position, true);
}

void World::damage_hero(std::uint32_t amount, const Float3& source, bool ignore_armour) {
    if (invulnerable_time > 0.0f || health == 0) return;
    // The shield stops hits he would survive: at health 4 a hit of 3 is dropped, while 4 goes on
    // to the armour.
    if (shield_time > 0.0f && amount < health) return;

    // Armour protects the standard hero only, not a skin or a sibling disc's hero.
    const bool standard_hero =
        assets == nullptr || (assets->skin == 0 && !assets->borrowed_hero && !assets->borrowed_weapons &&
                              !assets->borrowed_packs);
    if (!ignore_armour && standard_hero) {
        const float protection = armor_protection();
        if (protection > 0.0f) {
            const ArmorAbsorption a = absorb_armor_damage(amount, protection, armor_damage_carry);
            blocked += a.absorbed;
            // Charged from the amount before the reduction, so this has to stay ahead of the
            // assignment below.
            charge_armor_power(static_cast<float>(amount) * protection);
            amount = a.taken;
        }
    }

    // A hit that armour reduced to 0 still gets this far, with the pause, the hurt sound and the
    // knock-back.
    invulnerable_time = 1.1f;
    // Limiting the loss to health keeps the unsigned subtraction from wrapping, and damage_taken
    // counts just what was really lost.
    const std::uint32_t lost = std::min(amount, health);
    damage_taken += lost;
    health -= lost;
    firing_pose_time = 0.0f;
    reset_attack_state();

    // A hit breaks off a scripted move and lets him fall, instead of leaving him held in it.
    if (move_state == kMoveScripted || move_state == kMoveScriptedUse) {
        velocity = {};
        move_state = kMoveFall;
        state_time = 0.0f;
        grounded = 0;
        push_sound(kSoundScripted, 1);
    }

    if (health > 0)
        push_sound(gorbu_mode ? kSoundGorbuHurt : kSoundHurt);
    else
        push_sound(gorbu_mode ? kSoundGorbuKilled : kSoundKilled);

    if (health == 0) {
        move_state = kMoveDeath;
        state_time = 0.0f;
        death_time = 1.8f;
        return;
    }
    // A source at his own position, or one that is not finite, gives a zero vector, for which
    // kUnitY is passed as the substitute. The controller reads just x and z of the knock-back, so
    // he is then not pushed sideways.
    const Float3 away = normalize(is_finite(source) ? sub(position, source) : Float3{}, kUnitY, kDirectionMinLength);
    knock_velocity = {3.0f * away[0], 3.0f * away[1], 3.0f * away[2]};
    knock_time = 0.3f;
}

// Tries the start placement, then with allow_fallbacks the other two classes, then the nearest
// walkable face. On false the World has already been reset and error says why, so it is not ready
// for play.
bool World::reset_and_place_hero(const LevelData& level_data, std::string& error, bool allow_fallbacks) {
    const platform::DebugSwitches switches = debug;
    *this = World();
    debug = switches;
    lights = level_data.content.lights;
    // The collision mesh must be built before the searches below, which all cast rays into it.
    collision.build_from_terrain(level_data.world_col);

    const auto& instances = level_data.content.instances;
    const auto& classes = level_data.content.classes;

    bool found_start = false;
    bool placed = false;
    RayHit ground;
    for (const LevelClass& cls : classes) {
        if (cls.class_id != kStartClass || cls.instance_count == 0 || cls.first_instance >= instances.size()) continue;
        const LevelInstance& start = instances[cls.first_instance];
        if (!is_finite(translation_of(start))) continue;
        found_start = true;
        // Kept even if no ground is found beneath it, because the face search measures its
        // distances from this position.
        position = translation_of(start);
        heading = heading_of(start);
        ground = ground_below(collision, position);
        placed = ground.hit && ground.normal[1] >= kWalkableNormalY;
        break;
    }

    if (!placed && allow_fallbacks) {
        for (const LevelInstance& instance : instances) {
            const LevelClass* cls = class_of(instance, classes);
            if (cls == nullptr || (cls->class_id != kCheckpointClass && cls->class_id != kFallbackClass)) continue;
            const Float3 p = translation_of(instance);
            if (!is_finite(p)) continue;
            const RayHit hit = ground_below(collision, p);
            if (hit.hit && hit.normal[1] > kWalkableNormalY) {
                ground = hit;
                heading = heading_of(instance);
                placed = true;
                break;
            }
        }
    }

    if (!placed && allow_fallbacks) {
        const ColModel& col = level_data.world_col;
        const Float3 origin = position;
        float best = 0.0f;
        for (const ColFace& face : col.faces) {
            if (face.indices[0] >= col.vertices.size() || face.indices[1] >= col.vertices.size() ||
                face.indices[2] >= col.vertices.size())
                continue;
            const Float3& a = col.vertices[face.indices[0]];
            const Float3& b = col.vertices[face.indices[1]];
            const Float3& c = col.vertices[face.indices[2]];
            const Float3 e1 = sub(b, a), e2 = sub(c, a);
            const Float3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // length is twice the triangle's area, so faces under 0.125 are skipped. The 0.8
            // allows a slope of about 37 degrees; fabs accepts either winding, and the ray below
            // checks which way is up. Written as negated tests, so NaN is rejected too.
            if (!(length >= 0.25f) || !(std::fabs(n[1]) / length >= 0.8f)) continue;
            const Float3 g{(a[0] + b[0] + c[0]) / 3.0f, (a[1] + b[1] + c[1]) / 3.0f, (a[2] + b[2] + c[2]) / 3.0f};
            const Float3 d = sub(g, origin);
            const float q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // The distance is compared before the ray is cast, so just faces nearer than the best
            // so far cost a ray.
            if (placed && !(q < best)) continue;
            if (!placed && !std::isfinite(q)) continue;
            const RayHit hit = collision.ray_cast({g[0], g[1] + 2.0f, g[2]}, {g[0], g[1] - 0.1f, g[2]});
            if (hit.hit && hit.normal[1] > kWalkableNormalY) {
                ground = hit;
                best = q;
                placed = true;
            }
        }
    }

    if (!placed) {
        error = found_start ? "Vandrel placement has no walkable terrain" : "Level has no walkable player placement";
        return false;
    }

    position = {ground.point[0], ground.point[1] + 0.005f, ground.point[2]};
    previous_position = position;
    respawn_point = position;
    respawn_heading = heading;
    grounded = 1;
    // A mesh whose lowest point is -20 gives a kill height of -35. If the bound is not finite, the
    // value set by World() stays.
    const float lowest = level_data.world_col.bounds_min[1] - 15.0f;
    if (std::isfinite(lowest)) kill_height = lowest;
    const WaterParams& water = level_data.content.water;
    has_water = (water.ocean_index >= 0 && std::isfinite(water.base_height)) ? 1 : 0;
    water_surface = has_water ? water.base_height : 0.0f;
    error.clear();
    return true;
}

}  // namespace pel
