#pragma once
// The cameras of play: which one places the scene camera this frame, and the
// follow camera that orbits the hero, stays out of walls and tilts with him on
// magnetic surfaces.
#include <cstdint>

#include "camera/scene_camera.h"
#include "formats/pose_math.h"

namespace pel {

struct World;

enum class CameraMode : std::uint8_t {
    unchanged,  // nothing moves the camera this frame
    free_fly,   // SceneCamera::free_fly
    borrowed,   // the borrowed camera's pose
    follow,     // FollowCamera::place
};

// The frame's situation for the choice, outside photo mode.
struct CameraChoiceInput {
    bool free_camera = false;      // the options window's free camera is on
    bool gameplay_screen = false;  // the front end shows the level
    bool movie_playing = false;
    bool inspector_open = false;   // the level inspector
    bool window_in_front = false;
    bool hero_placed = false;
    bool in_gameplay = false;      // Frontend::in_gameplay
    bool borrowed_camera = false;  // the play-style gnv_camera option
};

// Each frame after the ticks, before drawing.
CameraMode choose_camera(const CameraChoiceInput& in);

// What the follow camera reads each frame.
struct FollowCameraInput {
    float fraction = 0.0f;  // the frame's interpolation fraction between ticks
    float dt = 0.0f;        // the frame's dt in seconds
    bool gameplay_screen = false;
    bool movie_playing = false;
    bool window_in_front = false;
    bool panel_open = false;      // a level-loop panel (vendor, help desk, planet select)
    bool pilot = false;           // an auto-pilot drives the hero
    bool mouse_right_down = false;  // the right mouse button
    bool ui_wants_mouse = false;    // ImGui captures the mouse
    float mouse_dx = 0.0f;          // ImGui's mouse delta, pixels
    float mouse_dy = 0.0f;
    bool pad_connected = false;     // an XInput pad answered this frame
    float right_x = 0.0f;           // the last tick's PadEdges right stick, -1..1
    float right_y = 0.0f;
    bool invert_x = false;          // the pause options' invert_x and invert_y
    bool invert_y = false;
};

inline constexpr float kFollowFov = 45.0f;
inline constexpr float kFollowPitchMin = -0.85f;
inline constexpr float kFollowPitchMax = 0.35f;
inline constexpr float kGripPitchMax = 0.1f;
inline constexpr float kFollowDistance = 4.5f;
inline constexpr float kGripDistance = 5.0f;

// The follow camera of one run; it keeps the smoothed surface up vector of
// the magnetic-surface view from frame to frame.
struct FollowCamera {
    Float3 smoothed_up{};
    bool smoothed_up_valid = false;

    // Once per frame when choose_camera says follow: turns camera by the look
    // input, then places it behind the hero in world (the gripboots steering
    // vector of world turns with the stick on a magnetic surface).
    void place(SceneCamera& camera, World& world, const FollowCameraInput& in);
};

// After every level load (start, New Game, travel, the inspector): faces the
// hero's heading plus extra_yaw (--camera-yaw at start, else 0), pitch -0.25.
void reset_camera_for_level(SceneCamera& camera, const World& world, float extra_yaw);

}  // namespace pel
