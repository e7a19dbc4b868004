#pragma once
// The camera of every 3D view: its record, view direction, view-projection
// matrix, free flight, terrain framing and the easing behind the hero.
// y is up; yaw 0 looks along +z, positive yaw turns toward +x, positive pitch
// looks up. Angles in radians except fov and roll (degrees).
#include <array>
#include <cstdint>

#include "formats/gde_model.h"
#include "formats/pose_math.h"
#include "input/pad_edges.h"
#include "platform/keyboard.h"

namespace pel {

struct DrawList;
struct World;

inline constexpr float kCameraNear = 0.1f;
inline constexpr float kCameraFar = 20000.0f;

// What free flight reads besides the pad.
struct FreeFlyInput {
    float mouse_dx = 0.0f;  // mouse movement since the last frame, pixels (ImGui's MouseDelta)
    float mouse_dy = 0.0f;
    platform::KeyboardState keys;  // W, A, S, D, Q, E and Shift are read
};

struct SceneCamera {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float pitch = -0.5f;
    float move_speed = 20.0f;  // free flight, units per second
    float fov = 45.0f;         // vertical, degrees
    float roll = 0.0f;         // about the view direction, degrees
    bool basis_mode = false;   // use forward and up below instead of yaw, pitch and roll
    Float3 forward{0.0f, 0.0f, 1.0f};
    Float3 up{0.0f, 1.0f, 0.0f};

    // Unit view direction from yaw and pitch, w = 0.
    std::array<float, 4> direction() const;

    // View times projection for a back buffer of width x height pixels:
    // right-handed, row-major for row vectors, depth 0 at the near plane and 1
    // at the far plane (the renderer's convention). Pass the drawable size.
    Mat4 view_projection(std::uint32_t width, std::uint32_t height) const;

    // Once per frame with the frame's dt: pad is the last tick's edges (its
    // sticks and shoulder bits); mouse_look when the right mouse button is held
    // and the UI does not want the mouse; keyboard when the UI does not want
    // the keyboard.
    void free_fly(float dt, const PadEdges& pad, bool mouse_look, bool keyboard, const FreeFlyInput& input);
};

// Looks at the middle of the list's terrain bounds from above and to one side,
// with a flight speed to match the level's size. list: the level's draw list.
void frame_terrain(SceneCamera& camera, const DrawList& list);

// Each frame while a pilot drives a running level: turns yaw the short way
// toward the hero's heading and eases pitch toward -0.28. dt: the frame's dt.
void ease_camera_to_hero(float& yaw, float& pitch, const World& world, float dt);

}  // namespace pel
