#pragma once
// The host's own Dear ImGui windows: the options window (F1) with its level
// inspector, and the level status overlay shown beside it on the gameplay screen.
#include <cstdint>
#include <functional>
#include <string>

namespace pel {

struct GameSession;
struct SceneCamera;

// The options window's switches and the inspector's choice, written by the window
// (and F1); the rest of the loop reads them.
struct OptionsWindowState {
    bool open = false;
    bool free_camera = false;
    bool inspector_open = false;
    bool sky = true;
    bool ocean = true;
    std::string inspector_selection;
    std::string executable_updated;  // when the executable was last written
};

// The volumes as the pause options set them, taken again when those change; the
// window's sliders set them for the run.
struct VolumeCache {
    std::int32_t music_cache = -1;
    std::int32_t effects_cache = -1;
    float music = 0.0f;
    float effects = 0.0f;
};

// What the options window changes besides its own state, and what it shows of the run.
struct OptionsWindowRun {
    GameSession& session;
    SceneCamera& camera;
    VolumeCache& volumes;
    std::string& status_text;
    bool& running;  // Exit ends the run
    float present_fps = 0.0f;
    std::uint64_t clock_ticks = 0;
    bool xinput_connected = false;
    std::uint32_t tick_buttons = 0;  // the last tick's pad
    // Hands a freshly loaded level to the renderer (false with its message).
    std::function<bool(std::string*)> upload_level = {};
    // After the inspector loaded a level: the rest of the run starts on it.
    std::function<void()> level_loaded = {};
};

// Both drawn into the current ImGui frame while the options window is open.
void draw_level_status(const GameSession& session);
void draw_options_window(OptionsWindowState& state, OptionsWindowRun& run);

}  // namespace pel
