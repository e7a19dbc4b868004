/*
 * Turns a camera record into a matrix and moves that record by input, by terrain bounds or toward
 * the hero's heading. view_projection takes its direction either from yaw, pitch and roll or, in
 * basis_mode, straight from forward and up, then multiplies view by projection in that order for
 * row vectors. The movers only write position, angles or speed, so their effect shows in the next
 * matrix built from the record.
 */
#include "camera/scene_camera.h"

#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "scene/draw_list.h"
#include "world/world.h"

namespace pel {
namespace {

// v turned about the unit axis by angle radians, right-handed.
Float3 rotate_about(const Float3& v, const Float3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return add(add(scale(v, c), scale(cross(axis, v), s)), scale(axis, dot(axis, v) * (1.0f - c)));
}

// Right-handed look-to view matrix, row-major for row vectors.
Mat4 look_to(const Float3& eye, const Float3& direction, const Float3& up) {
    // The z axis points backward, against the view direction, because a right-handed view looks
    // down -z.
    const Float3 zaxis = normalize(scale(direction, -1.0f), Float3{}, 0.0f, NormalizeBy::reciprocal);
    const Float3 xaxis = normalize(cross(up, zaxis), Float3{}, 0.0f, NormalizeBy::reciprocal);
    const Float3 yaxis = cross(zaxis, xaxis);
    return {xaxis[0], yaxis[0], zaxis[0], 0.0f,
            xaxis[1], yaxis[1], zaxis[1], 0.0f,
            xaxis[2], yaxis[2], zaxis[2], 0.0f,
            -dot(xaxis, eye), -dot(yaxis, eye), -dot(zaxis, eye), 1.0f};
}

// Right-handed perspective with depth 0 at near and 1 at far.
Mat4 perspective(float fov_degrees, float aspect) {
    const float half = fov_degrees * kPi / 180.0f / 2.0f;
    const float h = std::cos(half) / std::sin(half);
    // View z is negative ahead. At z = -near the two depth terms cancel to 0; at z = -far they sum
    // to far, which the divide by w = far turns into 1.
    const float range = kCameraFar / (kCameraNear - kCameraFar);
    return {h / aspect, 0.0f, 0.0f, 0.0f,
            0.0f, h, 0.0f, 0.0f,
            0.0f, 0.0f, range, -1.0f,
            0.0f, 0.0f, kCameraNear * kCameraFar / (kCameraNear - kCameraFar), 0.0f};
}

}  // namespace

std::array<float, 4> SceneCamera::direction() const {
    const float cp = std::cos(pitch);
    return {std::sin(yaw) * cp, std::sin(pitch), std::cos(yaw) * cp, 0.0f};
}

Mat4 SceneCamera::view_projection(std::uint32_t width, std::uint32_t height) const {
    Float3 dir = forward;
    Float3 view_up = up;
    if (!basis_mode) {
        const std::array<float, 4> d = direction();
        dir = {d[0], d[1], d[2]};
        view_up = rotate_about({0.0f, 1.0f, 0.0f}, dir, roll * kPi / 180.0f);
    }
    // Both sizes must be nonzero: aspect divides by height, and the projection divides by aspect.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return multiply_mat4(look_to({x, y, z}, dir, view_up), perspective(fov, aspect));
}

void SceneCamera::free_fly(float dt, const PadEdges& pad, bool mouse_look, bool keyboard, const FreeFlyInput& input) {
    if (mouse_look) {
        yaw -= input.mouse_dx * 0.004f;
        pitch -= input.mouse_dy * 0.004f;
    }
    yaw -= dt * pad.right_x * 2.0f;
    pitch -= dt * pad.right_y * 2.0f;
    // Stops short of straight up or down (about 1.571), where the direction would line up with the
    // up vector and look_to could not form its x axis.
    pitch = std::clamp(pitch, -1.5f, 1.5f);

    auto held = [&](platform::Key key) { return keyboard && input.keys.down(key) ? 1.0f : 0.0f; };
    auto button = [&](std::uint32_t bit) { return (pad.pad.buttons & bit) != 0 ? 1.0f : 0.0f; };
    using platform::Key;
    const float ahead = held(Key::w) - held(Key::s) - pad.left_y;
    const float side = held(Key::d) - held(Key::a) + pad.left_x;
    const float rise = held(Key::e) - held(Key::q) + button(kPadR1) - button(kPadL1);

    const std::array<float, 4> d = direction();
    // At yaw 0 the view is along +z and right is -x, hence the signs of the side vector. It stays
    // level whatever the pitch.
    Float3 move = add(add(scale({d[0], d[1], d[2]}, ahead), scale({-std::cos(yaw), 0.0f, std::sin(yaw)}, side)),
                      Float3{0.0f, rise, 0.0f});
    const float len2 = length_squared(move);
    // Only shortens: W with D would otherwise move 1.41 times as fast, while a half-pushed stick
    // keeps its slower pace.
    if (len2 > 1.0f) move = scale(move, 1.0f / std::sqrt(len2));
    const float speed = held(Key::shift) != 0.0f ? 4.0f : 1.0f;
    const float step = dt * move_speed * speed;
    x += move[0] * step;
    y += move[1] * step;
    z += move[2] * step;
}

void frame_terrain(SceneCamera& camera, const DrawList& list) {
    const Float3& lo = list.bounds_min;
    const Float3& hi = list.bounds_max;
    const float extent = std::max({10.0f, hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const Float3 c = {(lo[0] + hi[0]) / 2.0f, (lo[1] + hi[1]) / 2.0f, (lo[2] + hi[2]) / 2.0f};
    camera.x = c[0] + 0.4f * extent;
    camera.y = c[1] + 0.6f * extent;
    camera.z = c[2] - 0.6f * extent;
    camera.move_speed = std::max(0.2f * extent, 10.0f);
    // Uses the position just set. An extent of 100 puts the eye 40 aside, 60 up and 60 back,
    // giving yaw about -0.59 and pitch about -0.69.
    camera.yaw = std::atan2(c[0] - camera.x, c[2] - camera.z);
    camera.pitch = std::atan2(c[1] - camera.y, std::hypot(c[0] - camera.x, c[2] - camera.z));
}

void ease_camera_to_hero(float& yaw, float& pitch, const World& world, float dt) {
    // Heading 3.0 and yaw -3.0 differ by 6.0, which wraps to about -0.28, so yaw goes on past -pi
    // instead of turning back through 0.
    float d = world.heading - yaw;
    // Far-off angles are first brought near the range so that the turns below stay few.
    if (std::fabs(d) > 64.0f * kPi) d = std::remainder(d, kTwoPi);
    while (d > kPi) d -= kTwoPi;
    while (d < -kPi) d += kTwoPi;
    yaw += std::min(dt * 2.2f, 1.0f) * d;
    pitch += (-0.28f - pitch) * std::min(dt * 2.0f, 1.0f);
}

}  // namespace pel
