/*
 * Walks the hero over magnetic surfaces of any slope in a frame whose up follows the surface.
 * GripTick eases that up, squares forward and view against it, turns the stick into a direction
 * and speed, moves the hero with sphere casts, and then probes along up to snap him to the
 * surface, land a jump or let go. The GripBasis carries the state between ticks;
 * leave_grip_surface hands its motion to the ordinary move states and resets it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "input/pad_state.h"
#include "levels/level_data.h"
#include "math/vector.h"
#include "world/world.h"

namespace pel {
namespace {

float signed_angle(const Float3& from, const Float3& to, const Float3& axis) {
    return std::atan2(dot(cross(from, to), axis), dot(from, to));
}

}  // namespace

// The rotation formula's third term, along the axis, is left out because it is zero for a
// perpendicular v; GripTick projects its vectors first to make that so.
Float3 rotate_about_axis(const Float3& v, const Float3& axis, float angle) {
    return add(scale(v, std::cos(angle)), scale(cross(axis, v), std::sin(angle)));
}

Float3 GripBasis::project_on_surface_plane(const Float3& v, const Float3& fallback) const {
    const Float3 p = sub(v, scale(up, dot(v, up)));
    const float m = length_squared(p);
    if (!(m > 1e-6f)) return fallback;
    return scale(p, 1.0f / std::sqrt(m));
}

bool World::is_magnetic(const RayHit& hit) const {
    if (!hit.hit || level == nullptr) return false;
    const StdEntry* entry = level->find_surface(hit.surface);
    return entry != nullptr && (entry->flags & kSurfaceMagnetic) != 0;
}

// Turns view, the stick's reference; forward follows only once the stick steers by it.
void World::turn_grip_forward(float angle) {
    if (!std::isfinite(angle)) return;
    grip.view = normalize(rotate_about_axis(grip.view, grip.up, angle), kUnitY, kDirectionMinLength);
}

void World::leave_grip_surface(bool ground) {
    if (std::hypot(grip.forward[0], grip.forward[2]) > 0.05f) heading = std::atan2(grip.forward[0], grip.forward[2]);
    move_state = ground ? kMoveIdle : kMoveFall;
    grounded = ground ? 1 : 0;
    // A fall keeps the surface run and the jump's velocity. The reset of grip has to come last
    // because these lines read it.
    velocity = ground ? Float3{} : add(scale(grip.forward, grip.speed), grip.jump_velocity);
    if (!is_finite(velocity)) velocity = {};
    jump_count = ground ? 0 : 1;
    state_time = 0.0f;
    grip = GripBasis{};
}

void World::GripTick(const PadEdges& pad, float dt) {
    GripBasis& g = grip;
    if (health == 0) {
        leave_grip_surface(false);
        return;
    }
    // Up eases toward the surface normal.
    g.up = add(g.up, scale(sub(g.target_up, g.up), std::min(10.0f * dt, 1.0f)));
    // Up and the target cancel out when they are opposite: world up stands in.
    g.up = length_squared(g.up) > 1e-6f ? normalize(g.up, kUnitY, kDirectionMinLength) : kUnitY;
    if (!is_finite(g.up)) g.up = kUnitY;

    // World up projected on a nearly level surface almost vanishes, so +z takes over there.
    const Float3 reference = std::fabs(g.up[1]) < 0.9f ? Float3{0.0f, 1.0f, 0.0f} : Float3{0.0f, 0.0f, 1.0f};
    const Float3 r = g.project_on_surface_plane(reference, {1.0f, 0.0f, 0.0f});
    g.forward = g.project_on_surface_plane(g.forward, r);
    g.view = g.project_on_surface_plane(g.view, g.forward);
    g.lock_timer = std::max(0.0f, g.lock_timer - dt);

    const float lx = std::isfinite(pad.left_x) ? pad.left_x : 0.0f;
    const float ly = std::isfinite(pad.left_y) ? pad.left_y : 0.0f;
    const Float3 s = add(scale(cross(g.view, g.up), lx), scale(g.view, -ly));
    const float m = std::min(length(s), 1.0f);
    float target_speed = 0.0f;
    if (m >= 0.1f) {
        const Float3 d = normalize(s, kUnitY, kDirectionMinLength);
        // At most 9 radians per second, or 0.15 per tick at 60 ticks per second. Turning goes on
        // while lock_timer runs; only the speed is withheld.
        const float a = std::clamp(signed_angle(g.forward, d, g.up), -9.0f * dt, 9.0f * dt);
        g.forward = normalize(rotate_about_axis(g.forward, g.up, a), kUnitY, kDirectionMinLength);
        if (g.lock_timer <= 0.0f) target_speed = m < 0.9f ? 1.35f : 4.05f;
    }
    const float accel = 20.0f * dt;
    g.speed = std::clamp(target_speed, g.speed - accel, g.speed + accel);
    g.running = g.speed > 0.3f ? 1 : 0;
    if (g.running) {
        const float b = signed_angle(g.view, g.forward, g.up) * std::min(1.2f * dt, 1.0f);
        g.view = normalize(rotate_about_axis(g.view, g.up, b), kUnitY, kDirectionMinLength);
    }

    if (g.jump_phase == GripJump::on_surface && g.lock_timer <= 0.0f && (pad.pressed & kPadA) != 0) {
        g.jump_phase = GripJump::away;
        g.jump_velocity = scale(g.up, 4.2f);
        state_time = 0.0f;
        push_sound(kSoundJump);
    }

    Float3 move = scale(g.forward, g.speed * dt);
    if (g.jump_phase != GripJump::on_surface) {
        // Gravity acts along the hero's own up, so a jump from a ceiling also returns to it. From
        // 4.2 the rise lasts about 0.39 seconds and 0.82 units.
        g.jump_velocity = sub(g.jump_velocity, scale(g.up, 10.8f * dt));
        move = add(move, scale(g.jump_velocity, dt));
        if (g.jump_phase == GripJump::away && dot(g.jump_velocity, g.up) < 0.0f) g.jump_phase = GripJump::falling_back;
    }

    if (length_squared(move) > 1e-10f) {
        // The sphere's centre is 0.75 up with radius 0.4, so it clears the surface underfoot by
        // 0.35.
        const Float3 c = add(position, scale(g.up, 0.75f));
        const RayHit first = collision.sphere_cast(c, add(c, move), 0.4f);
        if (first.hit) {
            const Float3 rest = scale(move, 1.0f - first.fraction);
            Float3 slide = sub(rest, scale(first.normal, dot(rest, first.normal)));
            // Stops a little short of the contact: a hit at 0.5 moves 0.48 of the way, and the
            // rest slides along the wall unless that is blocked as well.
            const Float3 safe = scale(move, std::max(first.fraction - 0.02f, 0.0f));
            if (length_squared(slide) > 1e-10f) {
                const Float3 c2 = add(c, safe);
                if (collision.sphere_cast(c2, add(c2, slide), 0.4f).hit) slide = {};
            }
            move = add(safe, slide);
        }
        if (is_finite(move)) position = add(position, move);
    }

    if (g.jump_phase == GripJump::falling_back) {
        const Float3 from = add(position, scale(g.up, 0.75f));
        const RayHit hit = collision.ray_cast(from, sub(from, scale(g.up, 3.0f)));
        if (!is_magnetic(hit)) {
            leave_grip_surface(false);
            return;
        }
        // The ray starts 0.75 above the feet and is 3 long: fraction 0.4 puts the surface 0.45
        // below, still in the air, and 0.2 puts it 0.15 above the feet, a landing.
        if (hit.fraction * 3.0f - 0.75f < 0.0f) {
            position = hit.point;
            g.target_up = hit.normal;
            const float impact = dot(g.jump_velocity, g.up);
            // A jump returning to its own height lands near -4.2 and gets no lock.
            g.lock_timer = impact <= -22.8f ? 0.233f : impact <= -9.360001f ? 0.1f : 0.0f;
            g.jump_velocity = {};
            g.jump_phase = GripJump::on_surface;
            state_time = 0.0f;
        }
    } else if (g.jump_phase == GripJump::on_surface) {
        // Starts 1 above the feet, so a surface that has come up past them is found too; fraction
        // 0.4 means 0.2 below.
        const RayHit hit = collision.ray_cast(add(position, g.up), sub(position, scale(g.up, 2.0f)));
        const float below = hit.fraction * 3.0f - 1.0f;
        if (hit.hit && below < 0.5f && is_magnetic(hit)) {
            position = hit.point;
            g.target_up = hit.normal;
        } else if (hit.hit && below < 0.5f && hit.normal[1] > 0.55f && g.up[1] > 0.55f) {
            // Plain ground takes over only when both it and the hero are fairly upright; otherwise
            // he falls.
            position = hit.point;
            leave_grip_surface(true);
            return;
        } else {
            leave_grip_surface(false);
            return;
        }
    }

    if (std::hypot(g.forward[0], g.forward[2]) > 0.05f) heading = std::atan2(g.forward[0], g.forward[2]);
    velocity = {};
    grounded = g.jump_phase == GripJump::on_surface ? 1 : 0;
    if (debug.grip) {
        std::printf("GripTick: p=%.2f,%.2f,%.2f f=%.2f,%.2f,%.2f v=%.2f,%.2f,%.2f up=%.2f,%.2f,%.2f stick=%.2f,%.2f "
                    "speed=%.2f\n",
                    position[0], position[1], position[2], g.forward[0], g.forward[1], g.forward[2], g.view[0],
                    g.view[1], g.view[2], g.up[0], g.up[1], g.up[2], lx, ly, g.speed);
    }
}

}  // namespace pel
