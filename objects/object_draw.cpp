/*
 * Draws the level's objects, the loose pickups and the effect markers for one rendered frame by
 * appending to a draw list. Objects and pickups have their positions blended between the last two
 * ticks, are dropped when too far from the viewpoint, and take their models from the catalog by
 * index. Markers come last and use the weapon effect table instead.
 */
#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "objects/object_world.h"
#include "scene/draw_list.h"
#include "scene/skinned_draw.h"
#include "world/player_assets.h"
#include "world/weapon_effects.h"

namespace pel {
namespace {

constexpr float kObjectRange2 = 140.0f * 140.0f;
constexpr float kPickupRange2 = 90.0f * 90.0f;
constexpr float kPickupMaxAge = 30.0f;

}  // namespace

void ObjectWorld::draw(const PlayerAssets& assets, float fraction, const Float3& viewpoint, DrawList& list) {
    if (!catalog) return;
    // A clamp would let NaN through, so a non-finite fraction becomes 1, the current tick's pose.
    const float t = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;
    const std::vector<ObjectModel>& models = catalog->models;
    std::uint32_t count = 0;

    for (const LevelObject& o : objects) {
        if (!o.visible || o.model < 0 || static_cast<std::size_t>(o.model) >= models.size()) continue;
        Mat4 m = o.matrix;
        // Only the translation is blended; rotation and scale are the current tick's. From 2 to 4
        // with t 0.25 gives 2.5.
        for (int k = 12; k < 15; ++k) m[k] = o.previous_matrix[k] + (o.matrix[k] - o.previous_matrix[k]) * t;
        // Written as a negated test so that a NaN distance is skipped too.
        if (!(distance_squared({m[12], m[13], m[14]}, viewpoint) <= kObjectRange2)) continue;
        const ObjectModel& model = models[static_cast<std::size_t>(o.model)];
        if (model.animated) {
            const bool has_clip = o.clip >= 0 && static_cast<std::size_t>(o.clip) < model.clips.size();
            const AnimClip* clip = has_clip ? &model.clips[static_cast<std::size_t>(o.clip)] : nullptr;
            // Up to 1/30 is added to the clip time so that the animation also moves between ticks.
            draw_skinned_model(model.skinned, clip, has_clip ? o.clip_time + t / 30.0f : 0.0f, o.loop != 0, m, list);
        } else {
            list.append_model(model.static_model, m, 255);
        }
        ++count;
    }

    for (const SpawnedPickup& p : pickups) {
        if (p.model < 0 || static_cast<std::size_t>(p.model) >= models.size() || !(p.age <= kPickupMaxAge)) continue;
        const Float3 at = {p.previous_position[0] + (p.position[0] - p.previous_position[0]) * t,
                           p.previous_position[1] + (p.position[1] - p.previous_position[1]) * t,
                           p.previous_position[2] + (p.position[2] - p.previous_position[2]) * t};
        if (!(distance_squared(at, viewpoint) <= kPickupRange2)) continue;
        ++count;
        const ObjectModel& model = models[static_cast<std::size_t>(p.model)];
        if (model.animated) continue;
        const float a = p.previous_spin + (p.spin - p.previous_spin) * t;
        const float c = std::cos(a) * p.scale, s = std::sin(a) * p.scale;
        // A turn about the vertical axis with uniform scale, translation in elements 12 to 14.
        const Mat4 m = {c, 0, -s, 0, 0, p.scale, 0, 0, s, 0, c, 0, at[0], at[1], at[2], 1};
        list.append_model(model.static_model, m, 255);
    }

    const WeaponEffectTable& table = assets.weapon_effects;
    // Markers get no range test here and do not add to the count.
    for (const ObjectMarker& e : effects) {
        if (e.kind == 0)
            draw_glow_sprite(table, e.a, viewpoint, e.size, e.colour, list);
        else if (e.kind == 1)
            draw_ground_glow(table, e.a, e.size, e.colour, list);
        else
            draw_beam_effect(table, e.b, e.a, viewpoint, e.size, e.colour, 0.0f, list);
    }
    drawn = count;
}

}  // namespace pel
