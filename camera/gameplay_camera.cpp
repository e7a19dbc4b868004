/*
 * Decides each frame which camera moves the view and, for the follow camera, where it stands. Look
 * input and pilot easing change yaw and pitch first, then the limits apply, and only then is the
 * eye placed and pulled in front of walls. Off magnetic surfaces the pose rests on yaw and pitch;
 * on them it is a forward and up pair with basis_mode set.
 */
#include "camera/gameplay_camera.h"

#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "world/world.h"

namespace pel {
namespace {

// target + (wanted - target) x t, pulled in front of the first wall between them.
Float3 pulled_in_eye(const World& world, const Float3& target, const Float3& wanted) {
    const RayHit hit = world.collision.ray_cast(target, wanted);
    // The fraction runs from target (0) to wanted (1). A wall at 0.5 gives t = 0.44, and the floor
    // of 0.1 keeps the eye from landing on the target.
    const float t = hit.hit ? std::max(hit.fraction - 0.06f, 0.1f) : 1.0f;
    return add(target, scale(sub(wanted, target), t));
}

void set_position(SceneCamera& camera, const Float3& p) {
    camera.x = p[0];
    camera.y = p[1];
    camera.z = p[2];
}

}  // namespace

CameraMode choose_camera(const CameraChoiceInput& in) {
    // With the free camera on, the result is never follow or borrowed: a frame that may not fly
    // leaves the camera still.
    if (in.free_camera) {
        const bool flies = in.gameplay_screen && !in.movie_playing && !in.inspector_open && in.window_in_front;
        return flies ? CameraMode::free_fly : CameraMode::unchanged;
    }
    if (!in.hero_placed || !in.in_gameplay) return CameraMode::unchanged;
    return in.borrowed_camera ? CameraMode::borrowed : CameraMode::follow;
}

void FollowCamera::place(SceneCamera& camera, World& world, const FollowCameraInput& in) {
    camera.fov = kFollowFov;
    const bool look = in.gameplay_screen && !in.movie_playing && in.window_in_front && !in.panel_open;
    // Inversion reaches the stick only. The mouse delta is already one frame's movement, so unlike
    // the stick it is not scaled by dt.
    const float sx = in.invert_x ? -1.0f : 1.0f;
    const float sy = in.invert_y ? -1.0f : 1.0f;
    if (look) {
        if (in.mouse_right_down && !in.ui_wants_mouse) {
            camera.yaw -= in.mouse_dx * 0.004f;
            camera.pitch -= in.mouse_dy * 0.004f;
        }
        if (in.pad_connected) {
            camera.yaw -= sx * in.right_x * in.dt * 2.0f;
            camera.pitch -= sy * in.right_y * in.dt * 2.0f;
        }
    }
    if (in.pilot && in.gameplay_screen && !in.movie_playing) ease_camera_to_hero(camera.yaw, camera.pitch, world, in.dt);

    if (world.move_state != kMoveGripboots) {
        // Makes the next magnetic surface start from its own up instead of easing from a stale
        // one.
        smoothed_up_valid = false;
        camera.pitch = std::clamp(camera.pitch, kFollowPitchMin, kFollowPitchMax);
        Float3 target = world.hero_render_position(in.fraction);
        target[1] += world.swimming != 0 ? 0.2f : 0.8f;
        const std::array<float, 4> d = camera.direction();
        const Float3 wanted = sub(target, scale({d[0], d[1], d[2]}, kFollowDistance));
        set_position(camera, pulled_in_eye(world, target, wanted));
        camera.basis_mode = false;
        return;
    }

    // On a magnetic surface the view tilts with the surface's up.
    const Float3 surface_up = world.grip.up;
    const Float3 surface_forward = world.grip.view;
    if (!smoothed_up_valid) smoothed_up = surface_up;
    // At dt = 1/60 this closes a tenth of the gap; the cap of 1 stops a long frame from
    // overshooting.
    smoothed_up = add(smoothed_up, scale(sub(surface_up, smoothed_up), std::min(6.0f * in.dt, 1.0f)));
    const float len = length(smoothed_up);
    if (len > 0.0001f) smoothed_up = scale(smoothed_up, 1.0f / len);
    smoothed_up_valid = true;
    if (look && in.pad_connected) world.turn_grip_forward(-in.right_x * in.dt * 2.0f * sx);

    camera.pitch = std::clamp(camera.pitch, kFollowPitchMin, kGripPitchMax);
    const Float3 view = add(scale(surface_forward, std::cos(camera.pitch)), scale(smoothed_up, std::sin(camera.pitch)));
    const Float3 target = add(world.hero_render_position(in.fraction), scale(smoothed_up, 0.8f));
    set_position(camera, pulled_in_eye(world, target, sub(target, scale(view, kGripDistance))));
    camera.basis_mode = true;
    camera.forward = view;
    camera.up = smoothed_up;
    camera.fov = kFollowFov;
    // Keeps yaw in step for the return to the yaw-based view; near vertical the horizontal part is
    // too short to give a steady angle.
    if (std::hypot(view[0], view[2]) > 0.3f) camera.yaw = std::atan2(view[0], view[2]);
}

void reset_camera_for_level(SceneCamera& camera, const World& world, float extra_yaw) {
    camera.yaw = world.heading + extra_yaw;
    camera.pitch = -0.25f;
}

}  // namespace pel
