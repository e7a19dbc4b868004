/*
 * Fills a draw list from the state of the world at a moment between two ticks. The frame fraction
 * first becomes a set of clip times and one root matrix for the hero, and everything he wears or
 * carries is placed from those. His body has to be drawn before the held items and packs, because
 * that draw returns the bone matrices they hang from. The actors' pass resets the list and the
 * effects' pass only appends, so the actors come first. Neither pass changes the world; pose
 * buffers are kept per thread.
 */
#include "world/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "formats/name_hash.h"
#include "levels/object_catalog.h"
#include "math/vector.h"
#include "scene/pose.h"
#include "scene/skinned_draw.h"
#include "world/player_assets.h"

namespace pel {
namespace {
constexpr float kEnemyDrawRange2 = 4900.0f;  // 70 units
// An index into the hero's bone array, not a bone id; both packs hang from this bone.
constexpr std::size_t kBackBone = 5;
// Bone ids from this value up do not fit the lookup table and count as not found.
constexpr std::size_t kBoneIds = 128;
// From this time of each combo swing the wrench plays its own clip 3.
constexpr float kWrenchClipSwitch[3] = {0.4f, 0.06666667f, 0.2f};

// A fraction that is not finite becomes 1, which draws the state of the latest tick.
float clamp_fraction(float a) { return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 1.0f; }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
Float3 lerp3(const Float3& a, const Float3& b, float t) {
    return {lerp(a[0], b[0], t), lerp(a[1], b[1], t), lerp(a[2], b[2], t)};
}
// The remainder brings the difference into -pi to pi, so the turn takes the short way round. From
// 3.0 to -3.0 the raw difference of -6.0 becomes about 0.283, and halfway gives about 3.14 instead
// of 0. The result itself is not wrapped.
float turn_between(float from, float to, float t) { return from + std::remainder(to - from, kTwoPi) * t; }

// Rows are the model's axes in world space and the last row is the position, so vectors multiply
// from the left. At heading 0 the model's z axis points along world z. The scale affects the three
// axes but not the position.
Mat4 heading_matrix(float h, const Float3& p, float scale = 1.0f) {
    const float c = std::cos(h) * scale, s = std::sin(h) * scale;
    return {c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, p[0], p[1], p[2], 1};
}

// An index outside the bank, including a negative one from a failed lookup, gives null instead of
// a bad read. The pointer refers into the bank and is valid only as long as the bank is unchanged.
const AnimClip* clip_of(const AnimBank& bank, std::int64_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < bank.size() ? &bank[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

bool one_of(HeroMoveState s, std::initializer_list<HeroMoveState> states) {
    return std::find(states.begin(), states.end(), s) != states.end();
}

// Collects the hero's own parts that worn pieces replace, one bit per part. Slots 0 and 4 share
// bit 0x20, so either of them hides it. With slots 0 and 2 worn the mask is 0x08 | 0x20 | 0x42 =
// 0x6a.
std::uint32_t armour_hidden_parts(const std::uint8_t* w) {
    std::uint32_t mask = 0;
    if (w[2] != 0) mask |= 0x42;
    if (w[4] != 0) mask |= 0x04;
    if (w[1] != 0) mask |= 0x10;
    if (w[0] != 0) mask |= 0x08;
    if (w[0] != 0 || w[4] != 0) mask |= 0x20;
    return mask;
}

// Buffers of the drawing, kept between frames so that drawing does not allocate once warm.
struct DrawScratch {
    // An empty pose means that no blend is running and the clip is sampled instead. The armour
    // reads it after the hero is drawn, so nothing in between may overwrite it; pose_a and pose_b
    // are free for temporary use.
    Pose pose, pose_a, pose_b;
    std::vector<Mat4> hero_bones;           // world matrices, from the hero's drawing
    std::vector<Mat4> model_bones, skin;    // model space, for the armour
    std::vector<Mat4> piece_bones;
    // Index of the first hero bone with each id, or -1; rebuilt on each armour draw.
    std::array<std::int32_t, kBoneIds> bone_by_id{};
};

struct HeroTimes {
    float a;        // the frame fraction, clamped
    float d;        // time offset of the drawing
    float hero;     // the hero clip's time
    float overlay;  // the firing overlay's time
    float pack;     // the packs' and the idle weapon's time
};

// Each armour piece has its own skeleton but plays no clip. Its bones take the model-space
// matrices of the hero bones with the same ids, and it is drawn with the hero's root matrix, so it
// follows his body exactly.
void draw_armour(const World& w, const SkinnedModel& hero, const AnimClip* clip, float time, bool loop,
                 const AnimClip* overlay, const HeroTimes& t, const ObjectCatalog& catalog, const Mat4& hero_matrix,
                 DrawList& list, DrawScratch& s) {
    // The hero's model-space bones: the blended pose, or the clip as the hero was drawn.
    if (s.pose.empty()) {
        sample_skeleton_clip(hero.bones, clip, time, loop, s.pose_a);
        // The overlay replaces the branch that starts at kOverlayBone, so it has to be sampled
        // after the full-body clip. The size test keeps that start inside the skeleton.
        if (overlay && hero.bones.size() > kOverlayBone)
            sample_skeleton_clip_branch(hero.bones, overlay, t.overlay, false, kOverlayBone, s.pose_a);
        skeleton_pose_matrices(hero.bones, s.pose_a, s.model_bones, s.skin);
    } else {
        skeleton_pose_matrices(hero.bones, s.pose, s.model_bones, s.skin);
    }
    s.bone_by_id.fill(-1);
    for (std::size_t b = 0; b < hero.bones.size(); ++b) {
        const std::uint8_t id = hero.bones[b].id;
        // When several hero bones share an id, the first one wins.
        if (id < kBoneIds && s.bone_by_id[id] < 0) s.bone_by_id[id] = static_cast<std::int32_t>(b);
    }
    const std::uint8_t* worn = w.armor.worn;
    for (std::size_t slot = 0; slot < 6; ++slot) {
        const std::uint8_t k = worn[slot];
        // Zero is an empty slot, and values above 7 are skipped before they can index the model
        // table.
        if (k < 1 || k > 7) continue;
        const std::int32_t m = catalog.worn_armor_models[slot][k];
        if (m < 0 || static_cast<std::size_t>(m) >= catalog.models.size()) continue;
        const ObjectModel& piece = catalog.models[static_cast<std::size_t>(m)];
        const SkinnedModel& pm = piece.skinned;
        // Bone 1 is read just below as the fallback, so a piece needs at least two bones.
        if (!piece.animated || pm.bones.size() <= 1) continue;
        auto hero_bone = [&](std::uint8_t id) { return id < kBoneIds ? s.bone_by_id[id] : -1; };
        const std::int32_t fallback = hero_bone(pm.bones[1].id);
        s.piece_bones.resize(pm.bones.size());
        bool complete = true;
        for (std::size_t b = 0; b < pm.bones.size() && complete; ++b) {
            std::int32_t hb = hero_bone(pm.bones[b].id);
            // A piece bone unknown to the hero follows the piece's bone 1. If that has no match
            // either, the whole piece is left out, since one unset matrix would distort it.
            if (hb < 0) hb = fallback;
            if (hb < 0) complete = false;
            else s.piece_bones[b] = s.model_bones[static_cast<std::size_t>(hb)];
        }
        if (!complete) continue;
        // With slot 4 also worn, the piece in slot 0 drops its own part 2.
        const std::uint32_t hidden = slot == 0 && worn[4] != 0 ? 1u << 2 : 0u;
        draw_skinned_model_ex(pm, nullptr, 0, false, hero_matrix, list, hidden, nullptr, nullptr, 0, nullptr,
                              &s.piece_bones);
    }
}

// The wrench in the hand (combo, throw wind-up, slam, scripted use, rails).
void draw_held_wrench(const World& w, const PlayerAssets& assets, const HeroTimes& t, const Mat4& hand,
                      DrawList& list, DrawScratch& s) {
    const AnimBank& clips = assets.wrench_clips;
    // Clip 0 held at time 0 is the pose for each case that the branches below do not change.
    const AnimClip* clip = clip_of(clips, 0);
    float time = 0;
    if (w.move_state == kMoveWrenchCombo) {
        // Steps above 2 use the last entry. In step 0 the switch is at 0.4, so a hero time of 0.5
        // shows clip 3 at 0.1.
        const float from = kWrenchClipSwitch[std::min<std::uint32_t>(w.combo_step, 2)];
        if (t.hero >= from) {
            clip = clip_of(clips, 3);
            time = t.hero - from;
        }
    } else if (w.move_state == kMoveWrenchSlam && w.slam_phase == SlamPhase::landed) {
        clip = clip_of(clips, 3);
        time = t.d + w.slam_landed_time;
    } else if (w.move_state == kMoveScriptedUse) {
        const float e = std::max(t.d + w.scripted_time, 0.0f);
        sample_skeleton_clip(assets.wrench_model.bones, clip_of(clips, 0), 0, false, s.pose_a);
        sample_skeleton_clip(assets.wrench_model.bones, clip_of(clips, 4), e, false, s.pose_b);
        // Clip 0's still pose gives way to clip 4 over 0.3 seconds; at e = 0.15 the weight is one
        // half. The result replaces pose_b, which is then drawn in place of the plain clip.
        blend_poses(s.pose_a, s.pose_b, e / 0.3f, s.pose_b);
        draw_skinned_model(assets.wrench_model, clip_of(clips, 4), e, false, hand, list, &s.pose_b);
        return;
    }
    draw_skinned_model(assets.wrench_model, clip, time, false, hand, list);
}

// The current weapon in the hand: its catalogue model, or the blaster.
void draw_held_weapon(const World& w, const PlayerAssets& assets, const HeroTimes& t, const Mat4& hand,
                      DrawList& list) {
    const bool firing = w.move_state == kMoveFireStanding || w.move_state == kMoveFireRunning;
    const ObjectCatalog* catalog = assets.actors.catalog.get();
    // Weapon 0, an index beyond the table, or a model that is missing or has no clips all end at
    // the blaster at the bottom.
    if (w.weapon_tables && w.current_weapon != 0 && catalog && w.current_weapon < w.weapon_tables->defs.size()) {
        const WeaponDef& def = w.weapon_tables->defs[w.current_weapon];
        // A tier above the last uses the last. With no tiers the subtraction wraps round and the
        // value means nothing, so the next line tests for empty before it indexes.
        const std::size_t tier = std::min<std::size_t>(w.weapon_tier[w.current_weapon], def.tiers.size() - 1);
        const std::int32_t m = def.tiers.empty() ? -1 : catalog->find_power_model(def.tiers[tier].model_class);
        if (m >= 0 && static_cast<std::size_t>(m) < catalog->models.size()) {
            const ObjectModel& model = catalog->models[static_cast<std::size_t>(m)];
            if (model.animated && !model.clips.empty()) {
                std::int32_t clip = -1;
                if (firing) {
                    // The names are tried in this order and the first one the model has is used;
                    // the third depends on whether the hero stands or runs.
                    for (const char* name : {"SHOOT", "FIRE", w.move_state == kMoveFireStanding ? "STANDTOS" : "RUNTOSS"}) {
                        clip = model.find_clip(name);
                        if (clip >= 0) break;
                    }
                }
                // This also serves a firing weapon without a firing clip. Without an IDLE clip the
                // first clip is taken, which exists because the list was found not to be empty.
                if (clip < 0) clip = std::max(model.find_clip("IDLE"), 0);
                draw_skinned_model(model.skinned, clip_of(model.clips, clip), firing ? t.overlay : t.pack, !firing,
                                   hand, list);
                return;
            }
        }
    }
    // The blaster's clip loops even while firing, unlike a catalogue weapon's.
    draw_skinned_model(assets.blaster_model, clip_of(assets.blaster_clips, firing ? 3 : 0),
                       firing ? t.overlay : t.pack, true, hand, list);
}

// The wrench in flight, lying flat and spinning about the vertical.
void draw_thrown_wrench(const World& w, const PlayerAssets& assets, float a, DrawList& list) {
    if (!w.wrench_out) return;
    const Float3 p = lerp3(w.previous_wrench_position, w.wrench_position, a);
    // The spin grows through the flight without being wrapped, so a plain lerp is right here and
    // turn_between would be wrong for large steps.
    const float spin = lerp(w.previous_wrench_spin, w.wrench_spin, a);
    const float h = w.throw_heading;
    // The spin is about the model's z axis. The basis below maps that axis to world up, so the
    // rotation has to be applied first to become a flat spin.
    const Mat4 rotation = {std::cos(spin), std::sin(spin), 0, 0, -std::sin(spin), std::cos(spin), 0, 0,
                           0, 0, 1, 0, 0, 0, 0, 1};
    // Uses the heading at the release, so the hero's later turning does not twist the wrench in
    // flight.
    const Mat4 basis = {std::cos(h), 0, -std::sin(h), 0, -std::sin(h), 0, -std::cos(h), 0,
                        0, 1, 0, 0, p[0], p[1], p[2], 1};
    draw_skinned_model(assets.wrench_model, clip_of(assets.wrench_clips, 0), 0, false, multiply_mat4(rotation, basis),
                       list);
}

// The hero's draw fills hero_bones with world matrices, and the hand and back items read them
// afterwards. Both size tests cover a skeleton too small to have those bones.
void draw_hero_body(const World& w, const PlayerAssets& assets, const HeroTimes& t, const Mat4& hero_matrix,
                    DrawList& list, DrawScratch& s) {
    const SkinnedModel& hero = assets.hero_model;
    const HeroMoveState state = w.move_state;
    w.blend_hero_poses(t.a, s.pose);

    const ObjectCatalog* catalog = assets.actors.catalog.get();
    const bool armour = w.armor_table && catalog && catalog->worn_armor_loaded;
    // A mask set for debugging replaces the armour's mask completely, even when it is zero.
    const std::uint32_t hidden =
        w.debug.hide_parts ? *w.debug.hide_parts : armour ? armour_hidden_parts(w.armor.worn) : 0;

    const AnimClip* clip = clip_of(assets.hero_clips, w.hero_clip_for_state());
    const bool loop = hero_clip_loops(state, w.scripted_clip);  // the animation's rule
    const AnimClip* overlay = state == kMoveFireRunning ? clip_of(assets.hero_clips, w.fire_overlay_clip) : nullptr;
    draw_skinned_model_ex(hero, clip, t.hero, loop, hero_matrix, list, hidden, &s.hero_bones, overlay, t.overlay,
                          s.pose.empty() ? nullptr : &s.pose, nullptr);
    if (armour) draw_armour(w, hero, clip, t.hero, loop, overlay, t, *catalog, hero_matrix, list, s);

    const bool wrench_state = one_of(state, {10, 11, 12, 19, 20, 22});
    // In a wrench state the hand stays empty while the wrench is flying, so that it is not seen
    // twice. In other states the weapon is still drawn during the flight.
    const bool in_hand = !w.swimming && state != kMoveDeath && !(w.wrench_out && wrench_state);
    if (in_hand && kHeroHandBone < s.hero_bones.size()) {
        const Mat4 hand = s.hero_bones[kHeroHandBone];
        if (wrench_state)
            draw_held_wrench(w, assets, t, hand, list, s);
        else
            draw_held_weapon(w, assets, t, hand, list);
    }

    draw_thrown_wrench(w, assets, t.a, list);

    if (kBackBone < s.hero_bones.size()) {
        const Mat4 back = s.hero_bones[kBackBone];
        draw_skinned_model(assets.pack_model, clip_of(assets.pack_clips, state == kMoveGlide ? 1 : 0), t.pack, true,
                           back, list);
        // The pack's pose is blended between the last two ticks; if the blend comes out empty, the
        // clip is played instead. Only the closed and open states loop, so the others play their
        // clip once.
        blend_poses(w.previous_pack_pose, w.pack_pose, t.a, s.pose_a);
        draw_skinned_model(assets.rotorpack_model, clip_of(assets.rotorpack_clips, w.pack_clip), w.pack_time,
                           w.pack_state == RotorpackState::closed || w.pack_state == RotorpackState::open, back, list,
                           s.pose_a.empty() ? nullptr : &s.pose_a);
    }
}

}  // namespace

// A fraction of 0 shows the previous tick and 1 the current one. The root matrix and times are
// worked out even when the hero is not drawn, because the enemies' range is measured from his
// drawn position.
void World::draw_actors(const PlayerAssets& assets, float alpha, DrawList& list, bool draw_hero,
                        bool draw_enemies) const {
    thread_local DrawScratch scratch;
    list.reset();
    // The list keeps a pointer, so the lights must outlive its use.
    list.lights = &lights;
    const float a = clamp_fraction(alpha);
    const bool hero_loaded = !assets.hero_model.bones.empty();
    // The drawn hero lies between the last two ticks, so his clocks are wound back to match: a
    // fraction of 0.25 gives -0.025 seconds. Without a hero model the offset runs forward from the
    // tick instead.
    const float d = hero_loaded ? (a - 1.0f) / 30.0f : a / 30.0f;
    HeroTimes t{a, d, 0, std::max(d + since_shot, 0.0f), std::max(d + glide_time, 0.0f)};
    // Firing while standing runs the body on the shot's clock, so the body and the weapon stay in
    // step. Otherwise the offset is scaled by the clip's speed, since a faster clock must be wound
    // back further. Clamping at 0 covers the first frames of a state.
    t.hero = move_state == kMoveFireStanding ? t.overlay : std::max(hero_anim_speed() * d + state_time, 0.0f);

    const Float3 at = hero_render_position(a);
    Mat4 hero_matrix = heading_matrix(hero_loaded ? turn_between(previous_heading, heading, a) : heading, at);
    if (move_state == kMoveGripboots) {
        // The order of the product keeps the axes the same way round as in heading_matrix: up
        // along y and forward along z give side along x. Only the rotation rows are replaced, and
        // the position stays.
        const Float3 side = cross(grip.up, grip.forward);
        for (int k = 0; k < 3; ++k) {
            hero_matrix[k] = side[k];
            hero_matrix[4 + k] = grip.up[k];
            hero_matrix[8 + k] = grip.forward[k];
        }
    }
    // The previous tilt is tested too, so the last blend back to upright is still drawn.
    if (tilt != 0.0f || previous_tilt != 0.0f) {
        const float p = lerp(previous_tilt, tilt, a);
        const Mat4 pitch = {1, 0, 0, 0, 0, std::cos(p), std::sin(p), 0, 0, -std::sin(p), std::cos(p), 0, 0, 0, 0, 1};
        // The pitch is multiplied on the left, so it turns the hero about his own side axis before
        // he is placed. A positive tilt leans him forward.
        hero_matrix = multiply_mat4(pitch, hero_matrix);
    }

    if (draw_hero) {
        const ObjectCatalog* catalog = assets.actors.catalog.get();
        const ObjectModel* gorbu = nullptr;
        if (gorbu_mode && catalog) {
            const std::int32_t m = catalog->find_power_model(hash_name("GorbuPlr"));
            if (m >= 0 && static_cast<std::size_t>(m) < catalog->models.size())
                gorbu = &catalog->models[static_cast<std::size_t>(m)];
        }
        // If the model is not found or not animated, the ordinary hero body is drawn instead.
        if (gorbu && gorbu->animated) {
            const char* name = "IDLE_DEF";
            bool loop = true;
            switch (move_state) {
                case 1: case 9: case 13: name = "RUN"; break;
                case 2: case 4: case 5: name = "JUMP"; loop = false; break;
                case 6: name = "FALL_CYC"; break;
                case 7: name = "GLIDE"; break;
                case 10: case 11: case 12: name = "PUNCH"; loop = false; break;
                case 17: name = "GET_HIT"; loop = false; break;
                case 18: name = "DEATH"; loop = false; break;
                default: break;
            }
            // When the model lacks the named clip the body is skipped, but the thrown wrench below
            // is still drawn.
            if (const AnimClip* clip = clip_of(gorbu->clips, gorbu->find_clip(name)))
                draw_skinned_model(gorbu->skinned, clip, t.hero, loop, hero_matrix, list);
            draw_thrown_wrench(*this, assets, a, list);  // he throws it too
        } else {
            draw_hero_body(*this, assets, t, hero_matrix, list, scratch);
        }
    }

    if (draw_enemies && actor_assets) {
        for (const Enemy& e : enemies) {
            if (e.inactive || e.type >= actor_assets->enemy_types.size()) continue;
            const EnemyType& type = actor_assets->enemy_types[e.type];
            const auto state = static_cast<std::size_t>(e.state);
            const AnimClip* clip = state < type.state_clips.size() ? clip_of(type.clips, type.state_clips[state]) : nullptr;
            const float duration = clip ? clip->duration : 0.0f;
            // A dead enemy stays for one second after its clip: a clip of 1.2 seconds keeps it
            // until 2.2. Types marked no_death_clip vanish at once.
            if (e.state == EnemyState::dead && (type.no_death_clip || e.state_time >= duration + 1.0f)) continue;
            const Float3 p = lerp3(e.previous_position, e.position, a);
            // Range is measured from the hero's drawn position, not from the camera.
            const Float3 v = sub(p, at);
            if (dot(v, v) > kEnemyDrawRange2) continue;
            const bool loop = e.state == EnemyState::idle || e.state == EnemyState::chase;
            draw_skinned_model(type.model, clip, e.state_time + a / 30.0f, loop,
                               heading_matrix(turn_between(e.previous_heading, e.heading, a), p, e.scale), list);
        }
    }
}

// Adds to the list without resetting it, so it belongs after draw_actors.
void World::draw_effects(const PlayerAssets& assets, float alpha, const Float3& eye, DrawList& list,
                         bool hero_visible) const {
    const float a = clamp_fraction(alpha);
    const WeaponEffectTable& table = assets.weapon_effects;
    particles.draw(table, projectiles, a, eye, list);
    draw_shots(assets, alpha, eye, list);
    // The pulse swings between 0.45 and 0.65 and follows the hero's state_time, so it jumps when
    // that clock is reset.
    for (const HookshotTarget& target : hookshot_targets)
        draw_glow_sprite(table, target.position, eye, 0.55f + 0.1f * std::sin(6.0f * state_time),
                         target.swing ? 0xc000ffffu : 0xc000ff00u, list);
    if (move_state == kMoveHookshot && hookshot.phase != HookshotPhase::none)
        draw_beam_effect(table, weapon_muzzle_point(alpha), hookshot.anchor, eye, 0.035f, 0xffe0e0e0u, 0.0f, list);
    // Before the first shot there is no flash to time, hence the test of the shot count.
    if (hero_visible && shots_fired != 0 && (move_state == kMoveFireStanding || move_state == kMoveFireRunning))
        draw_muzzle_flash(table, weapon_muzzle_point(alpha), (a - 1.0f) / 30.0f + since_shot, eye, list);
}

}  // namespace pel
