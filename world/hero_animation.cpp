// The hero's clip per state, cross-fades, firing overlay, rotorpack and clip sounds.
#include <algorithm>
#include <cmath>

#include "formats/skinned_gde.h"
#include "scene/pose.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr std::uint32_t kRunClip = 3;
constexpr std::uint8_t kUpperBodyBone = 52;
constexpr float kLowerBodyFade = 0.1f;

// Chosen by the clip being entered, not the one left.
float cross_fade_for_clip(std::uint32_t clip) {
    switch (clip) {
    case 0: case 4: case 5: case 10: case 21: case 22: case 23: case 32: return 0.2f;
    case 3: case 6: case 11: case 12: case 55: return 0.1f;
    case 13: case 14: case 18: return 0.15f;
    case 26: return 0.05f;
    case 33: return 0.3f;
    default: return 0.125f;
    }
}

const AnimClip* clip_at(const AnimBank* bank, std::uint32_t index) {
    return bank != nullptr && index < bank->size() ? &(*bank)[index] : nullptr;
}

// Advances a fade's clock by g when g is a usable amount.
void advance_fade(PoseBlend& fade, float g) {
    if (std::isfinite(g) && g > 0.0f) fade.elapsed = std::min(fade.elapsed + g, fade.duration);
}

// True for bone 52 and every bone below it.
bool in_upper_body(std::span<const Bone> bones, std::size_t bone) {
    // guard caps the walk near the bone count so that a circular parent chain still ends; a parent
    // index outside the array ends it too.
    for (std::size_t b = bone, guard = 0; b < bones.size() && guard <= bones.size(); b = bones[b].parent, ++guard)
        if (b == kUpperBodyBone) return true;
    return false;
}

}  // namespace

bool hero_clip_loops(HeroMoveState state, std::uint32_t scripted_clip) {
    switch (state) {
    case kMoveJump: case kMoveHighJump: case kMoveLongJump: case kMoveWrenchCombo: case kMoveWrenchThrow:
    case kMoveWrenchSlam: case kMoveWaterJumpOut: case kMoveHit: case kMoveDeath:
        return false;
    case kMoveScripted: case kMoveScriptedUse:
        return scripted_clip != 21 && scripted_clip != 32;
    default:
        return true;
    }
}

// The index is not checked against the bank, so callers test its range; a negative grind clip
// turns into a huge number and fails that test.
std::uint32_t World::hero_clip_for_state() const {
    switch (move_state) {
    case kMoveIdle: return 0;
    case kMoveRun: case kMoveFireRunning: return 3;
    case kMoveJump: return jump_count == 2 ? 7 : 4;
    case kMoveCrouch: return 15;
    case kMoveHighJump: return 8;
    case kMoveLongJump: return 9;
    case kMoveFall: return 5;
    case kMoveGlide: return 11;
    case kMoveFireStanding: return fire_clip;
    case kMoveWrenchCombo: return 12 + combo_step;
    case kMoveWrenchThrow: return 55;
    case kMoveWrenchSlam: return 10;
    case kMoveWade: return 35;
    case kMoveTreadWater: return 36;
    case kMoveSwim: return 38;
    case kMoveWaterJumpOut: return 37;
    case kMoveHit: return 18;
    case kMoveDeath: return 62;
    case kMoveScripted: case kMoveScriptedUse: return scripted_clip;
    case kMoveSlide: return 34;
    case kMoveGrind: return static_cast<std::uint32_t>(grind.clip);
    case kMoveGripboots:
        if (grip.jump_phase != GripJump::on_surface) return state_time < 0.2f ? 4 : 5;
        if (grip.lock_timer > 0.0f) return 6;
        return grip.running ? 41 : 0;
    case kMoveHookshot: return hookshot.phase == HookshotPhase::wind_up ? 57 : 59;
    default: return 0;
    }
}

// The factor scales both state_time and the clip fade; for throw, slam and combo,
// advance_state_clock then replaces state_time with the move's own clock.
float World::hero_anim_speed() const {
    switch (move_state) {
    case kMoveWrenchThrow:
        if (throw_time < 1.1666666f) return 2.3f;
        if (throw_time < 2.3333333f) return 0.2f;
        return 1.0f;
    case kMoveWrenchSlam: return slam_phase == SlamPhase::falling ? 0.1f : 1.0f;
    case kMoveWrenchCombo: return 1.6f;
    case kMoveGrind:
        if (grind.clip == 69) return 0.8f;
        if (grind.clip == 70) return 1.5f;
        return 1.0f;
    case kMoveRun: case kMoveFireRunning: return run_clip_rate;
    default: return 1.0f;
    }
}

// Has to run before animate_hero, which overwrites the clip_index compared here.
void World::advance_state_clock(float dt) {
    const bool clip_changed = hero_clip_for_state() != static_cast<std::uint32_t>(clip_index);
    // Both states use clip 3, so starting or stopping fire keeps the stride instead of restarting
    // it.
    const bool run_fire_toggle = (move_state == kMoveFireRunning && previous_state == kMoveRun) ||
                                 (move_state == kMoveRun && previous_state == kMoveFireRunning);
    if (move_state == kMoveRun || move_state == kMoveFireRunning) {
        const float dx = position[0] - previous_position[0];
        const float dz = position[2] - previous_position[2];
        // dt * 60 turns the distance into units per 1/60 second, whatever the tick length; dt must
        // be above zero.
        run_clip_rate = locomotion_anim_rate(std::sqrt(dx * dx + dz * dz) / (dt * 60.0f));
    }
    if ((move_state == previous_state && !clip_changed) || run_fire_toggle)
        state_time += hero_anim_speed() * dt;
    else
        state_time = 0.0f;

    // Entering a high or long jump skips into its clip by a fixed offset. This follows the reset
    // above, which would otherwise wipe the offset.
    const bool changed = move_state != previous_state;
    if (changed && move_state == kMoveHighJump)
        state_time = 0.3f;
    else if (changed && move_state == kMoveLongJump)
        state_time = 0.23333333f;
    else if (move_state == kMoveWrenchCombo)
        state_time = combo_time;
    else if (move_state == kMoveWrenchThrow)
        state_time = throw_time;
    else if (move_state == kMoveWrenchSlam)
        state_time = slam_time;
}

void World::queue_clip_events(std::uint32_t clip, float t0, float t1) {
    const AnimClip* c = clip_at(hero_clips, clip);
    if (c == nullptr) return;
    for (const AnimEvent& e : c->events) {
        if (e.sound == 0) continue;
        if ((t0 < e.time && e.time <= t1) || (e.time == 0.0f && t0 == 0.0f)) push_sound(e.sound);
    }
}

// Samples the current clip, lays the firing overlay over the upper body, then applies the
// whole-body fade and the leg fade in that order. The pack is updated first, even when the hero
// has no model.
void World::animate_hero(float dt) {
    update_pack_animation(dt);

    const std::uint32_t a = hero_clip_for_state();
    if (hero_model == nullptr || hero_clips == nullptr || a >= hero_clips->size()) {
        // Stored even without a model, or advance_state_clock would see a change every tick and
        // keep the clock at zero.
        clip_index = static_cast<std::int32_t>(a);
        return;
    }
    const float c = move_state == kMoveFireStanding ? since_shot : state_time;
    previous_pose = pose;

    bool clip_change = false;
    // A clock that ran backwards means the same clip was restarted, which needs a fade as much as
    // a new clip does; 0.0001 absorbs rounding.
    if (a != static_cast<std::uint32_t>(clip_index) || clip_time > c + 0.0001f) {
        // The fade begins at the pose last shown, which may itself be half faded, so a change
        // during a fade does not jump. The first pose has nothing to fade from.
        if (!pose.empty()) clip_fade.start(pose, cross_fade_for_clip(a));
        lower_body_fade.clear();
        clip_change = true;
    }

    sample_skeleton_clip(hero_model->bones, &(*hero_clips)[a], c, hero_clip_loops(move_state, scripted_clip), pose);
    // Replaces bone 52 and those below it with the firing clip, clocked by since_shot, while the
    // legs keep the running stride.
    if (move_state == kMoveFireRunning && fire_overlay_clip < hero_clips->size())
        sample_skeleton_clip_branch(hero_model->bones, &(*hero_clips)[fire_overlay_clip], since_shot, false, kUpperBodyBone, pose);

    advance_fade(clip_fade, hero_anim_speed() * dt);
    clip_fade.apply(pose);

    const bool run_fire = move_state == kMoveFireRunning;
    if (a == kRunClip) {
        // Firing that starts, stops or repeats alters the run's pose without a clip change, so the
        // legs fade from the last pose. A clip change already has the whole-body fade.
        if (!clip_change && (run_fire != (clip_run_fire != 0) || (run_fire && shots_fired != clip_shots)))
            lower_body_fade.start(previous_pose, kLowerBodyFade);
        advance_fade(lower_body_fade, dt);
        // The legs take the faded pose, the upper body changes at once.
        const PoseBlend& legs = lower_body_fade;
        // A finished fade, or one taken from a pose of another size, is skipped; the size tests
        // keep i valid in both poses and the bones.
        if (legs.from.size() == pose.size() && legs.duration > legs.elapsed && pose.size() <= hero_model->bones.size()) {
            const float w = std::clamp(legs.elapsed / legs.duration, 0.0f, 1.0f);
            for (std::size_t i = 0; i < pose.size(); ++i) {
                if (in_upper_body(hero_model->bones, i)) continue;
                pose[i] = w <= 0.0f ? legs.from[i] : interpolate_pose(legs.from[i], pose[i], w);
            }
        }
    }

    clip_index = static_cast<std::int32_t>(a);
    clip_time = c;
    clip_run_fire = run_fire ? 1 : 0;
    clip_shots = shots_fired;
    if (previous_pose.empty()) previous_pose = pose;
}

// The clip memory is matched to the present state before sampling, so no fade starts, and both
// poses end equal, leaving nothing to blend from before the reset.
void World::reset_hero_animation() {
    pose.clear();
    previous_pose.clear();
    clip_fade.clear();
    lower_body_fade.clear();
    clip_index = static_cast<std::int32_t>(hero_clip_for_state());
    clip_shots = shots_fired;
    clip_time = move_state == kMoveFireStanding ? since_shot : state_time;
    clip_run_fire = move_state == kMoveFireRunning ? 1 : 0;
    previous_heading = heading;
    animate_hero(0.0f);
    previous_pose = pose;
}

// Keeps pointers into both arguments, so they must outlive their use here. While assets is null,
// update_pack_animation does nothing.
void World::bind_player_assets(const AnimBank& clips, const PlayerAssets& player) {
    hero_clips = &clips;
    hero_model = &player.hero_model;
    assets = nullptr;
    auto duration = [&](std::size_t i) { return clips[i].duration; };
    // A missing or zero-length clip leaves the step's former duration.
    for (std::size_t step = 0; step < 3; ++step)
        if (clips.size() > 12 + step && duration(12 + step) > 0.0f) combo_clip_duration[step] = duration(12 + step);
    if (clips.size() > 55) {
        throw_clip_duration = duration(55);
        slam_clip_duration = duration(10);
    }
    reset_hero_animation();
}

void World::blend_hero_poses(float alpha, Pose& out) const { blend_poses(previous_pose, pose, alpha, out); }

std::string World::hero_clip_name(const AnimBank& clips) const {
    if (move_state == kMoveFireRunning) return "RUN + FIRE_BLA";
    const std::uint32_t a = hero_clip_for_state();
    return a < clips.size() ? clips[a].name : std::string();
}

// The fade is taken from pack_pose before the new clip is sampled, and the clip's clock starts
// over.
void World::start_pack_clip(RotorpackState state, std::uint32_t clip, float rate, float fade) {
    pack_fade.start(pack_pose, fade);
    pack_state = state;
    pack_clip = clip;
    pack_time = 0.0f;
    pack_rate = rate;
}

void World::update_pack_animation(float dt) {
    if (assets == nullptr || assets->rotorpack_clips.size() < 7) return;
    const AnimBank& clips = assets->rotorpack_clips;
    previous_pack_pose = pack_pose;

    const bool open = health > 0 && !swimming && pack_kind == 2 &&
                      (move_state == kMoveHighJump || move_state == kMoveLongJump || move_state == kMoveGlide);
    // Acts only when the pack is in the opposite state, so a held glide does not restart the
    // opening clip each tick.
    if (open) {
        if (pack_state == RotorpackState::closed || pack_state == RotorpackState::closing)
            start_pack_clip(RotorpackState::opening, 2, 2.0f, 0.0f);
    } else if (pack_state == RotorpackState::opening || pack_state == RotorpackState::open) {
        start_pack_clip(RotorpackState::closing, 3, 1.0f, 0.15f);
    }

    const float step = dt > 0.0f ? dt : 0.0f;
    pack_time += step * pack_rate;
    // pack_time already includes the rate: at 2.0, an opening clip of 0.5 is over after 0.25 of dt
    // and passes on to the looping open clip.
    if (pack_state == RotorpackState::opening && pack_time >= clips[2].duration)
        start_pack_clip(RotorpackState::open, 4, 1.0f, 0.15f);
    else if (pack_state == RotorpackState::closing && pack_time >= clips[3].duration)
        start_pack_clip(RotorpackState::closed, 0, 1.0f, 0.15f);

    const bool loops = pack_state == RotorpackState::closed || pack_state == RotorpackState::open;
    sample_skeleton_clip(assets->rotorpack_model.bones, clip_at(&clips, pack_clip), pack_time, loops, pack_pose);
    advance_fade(pack_fade, step * pack_rate);
    pack_fade.apply(pack_pose);
    // The first sample has no predecessor; copying it avoids blending from an empty pose.
    if (previous_pack_pose.empty()) previous_pack_pose = pack_pose;
}

}  // namespace pel
