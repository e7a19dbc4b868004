#pragma once
// The headless gameplay script: commands held for a number of ticks drive the
// hero through the player's pad path, with goals, steering and sound capture.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/menu_pad.h"
#include "input/pad_state.h"

namespace pel {

struct GameSession;

// One parsed command with its goals; set-up commands are already rewritten.
struct GameplayCommand {
    std::string name;
    std::uint32_t n = 1;   // the count as written (1 without ':')
    std::uint32_t ticks = 1;
    bool setup = false;    // a set-up command: its effect runs once, then one idle tick
    bool has_y_goal = false;
    float y_direction = 0.0f;
    float y_target = 0.0f;
    float clear_radius = 0.0f;
    float rail_length = -1.0f;
    bool has_ground = false;
    bool hop = false;
    std::array<float, 2> ground{};
    bool has_surface = false;
    bool surface_jump = false;
    std::array<float, 3> surface{};
    PadState pad;
};

// Parses a token and builds its pad; throws with the run's refusal message and the token after it.
GameplayCommand parse_gameplay_command(const std::string& token,
                                       const std::vector<std::array<float, 2>>& waypoints,
                                       const std::vector<std::array<float, 3>>& waypoints3);

// Axis -1..1 to stick byte, pushed into the outer half of the range.
std::uint8_t stick_to_byte(float x);

// Stick bytes that steer toward the unit direction (dx, dz) under the camera yaw.
void steer_toward(PadState& pad, float camera_yaw, float dx, float dz);

// What the script runs on: the session (its world, level loop, sound, level ticks and the
// camera yaw the script steers under), the waypoints, the capture and the hooks.
struct GameplayScriptContext {
    GameSession& session;
    const std::vector<std::array<float, 2>>& waypoints;
    const std::vector<std::array<float, 3>>& waypoints3;
    std::string audio_capture;  // empty = no capture
    // The world step, true when a borrowed hero took the input; the session's when empty.
    std::function<bool(const PadEdges&, float)> tick_world = {};
    // Prints the status lines after each command.
    std::function<void(const std::string& token)> status_lines = {};
};

inline constexpr std::size_t kGameplayTickSamples = 3200;  // 1/30 s of 48 kHz stereo

// What a script keeps from tick to tick.
struct GameplayTickState {
    MenuPad menu_pad;
    KeyRepeat pause_repeat;  // the pause menu's held up or down
    bool input_hold = false;  // the menu was left with a button down: no input until it is up
    bool quit = false;        // the pause menu quit to the title screen
    std::vector<std::int16_t> capture;  // interleaved stereo, 48 kHz
    std::vector<std::int16_t> tick_sound = std::vector<std::int16_t>(kGameplayTickSamples);
    bool yaw_saved = false;  // the grind's camera-yaw hold
    float saved_yaw = 0.0f;
    bool mix = true;  // false: the tick's sound is neither mixed nor captured
};

// One tick with the pad: the pause menu while it is open; otherwise the level loop's gate,
// then start opens the pause menu, or the world step, the level loop and the sound events
// run; then the movie and travel lines and the tick's sound.
void play_gameplay_tick(GameplayScriptContext& ctx, GameplayTickState& state, const PadState& pad);

// Runs every command of the script; throws with the refusal message.
void run_gameplay_script(GameplayScriptContext& ctx, const std::string& script);

}  // namespace pel
