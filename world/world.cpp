/*
 * Applies sudden changes to the hero's state, such as launches, carries and scripted animations,
 * and rejects numbers that would spoil it. Position and velocity carry over from tick to tick, so
 * a vector that is not finite is refused or replaced by zero. A scripted animation has to be
 * started before its clip can be changed or it can be ended; in other move states those calls do
 * nothing. Sounds are only queued in audio_events here.
 */
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pel {
namespace {

bool finite3(const Float3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

bool usable_step(float dt) { return std::isfinite(dt) && dt > 0.0f && dt <= 0.05f; }

bool ends_with(std::string_view text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

void World::push_sound(std::uint32_t id, std::uint8_t release) { audio_events.push_back({id, release, 0}); }

void World::update_borrowed_packs(const PadEdges&, float dt) {
    if (assets == nullptr || !usable_step(dt)) return;
    // Only the weapons of a sibling disc drive this hook, and this build loads none.
}

Float3 World::hero_render_position(float alpha) const {
    // clamp would pass a NaN through, so a fraction that is not finite falls back to 0, the
    // position at the start of the tick.
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    return {previous_position[0] + (position[0] - previous_position[0]) * a,
            previous_position[1] + (position[1] - previous_position[1]) * a,
            previous_position[2] + (position[2] - previous_position[2]) * a};
}

void World::carry_hero(const Float3& delta) {
    if (!finite3(delta)) return;
    for (int i = 0; i < 3; ++i) position[i] += delta[i];
}

bool World::is_below_water_surface(const Float3& point, bool was_below) const {
    if (!has_water || !std::isfinite(point[1])) return false;
    // The 0.04 margin on both sides stops flicker at the surface: with water at 10, a point goes
    // under below 9.96 and comes out only at 10.04.
    return point[1] < water_surface + (was_below ? 0.04f : -0.04f);
}

void World::launch_hero(const Float3& launch, float gravity) {
    if (!finite3(launch) || !std::isfinite(gravity)) return;
    launch_velocity = launch;
    velocity = launch;
    launch_gravity = gravity;
    launched = 1;
    grounded = 0;
    jump_count = 2;
    position[1] += 0.05f;
    reset_attack_state();
    move_state = kMoveJump;
    state_time = 0.0f;
}

void World::start_scripted_animation(std::uint32_t state, std::uint32_t clip) {
    if (state != kMoveScripted && state != kMoveScriptedUse) return;
    reset_attack_state();
    jump_kind = 0;
    velocity = {};
    jump_count = 0;
    strafing = 0;
    swimming = 0;
    wading = 0;
    since_shot = 0.0f;
    firing_pose_time = 0.0f;
    move_state = static_cast<HeroMoveState>(state);
    scripted_clip = clip;
    scripted_time = 0.0f;
    state_time = 0.0f;
}

void World::set_scripted_clip(std::uint32_t clip) {
    if (move_state != kMoveScripted && move_state != kMoveScriptedUse) return;
    // Asking again for the running clip must not reset state_time, so callers may repeat the
    // request every tick.
    if (clip == scripted_clip) return;
    scripted_clip = clip;
    state_time = 0.0f;
}

void World::end_scripted_animation(const Float3& end_velocity) {
    if (move_state != kMoveScripted && move_state != kMoveScriptedUse) return;
    // A bad end velocity becomes zero rather than cancelling the call, so the hero still leaves
    // the scripted state and falls.
    velocity = finite3(end_velocity) ? end_velocity : Float3{};
    move_state = kMoveFall;
    state_time = 0.0f;
    grounded = 0;
    push_sound(kSoundScripted, 1);
}

}  // namespace pel
