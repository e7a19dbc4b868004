#pragma once
// The state of the window run's main loop, shared by its steps (movie
// playback, photo mode, capture, the options window and the pilot take it by
// reference).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_controller.h"
#include "host/capture_places.h"
#include "host/sim_clock.h"
#include "host/window_run.h"
#include "input/menu_pad.h"
#include "input/pad_input.h"
#include "pilot/pilot.h"
#include "platform/gl_window.h"
#include "render/renderer.h"
#include "session/game_session.h"

namespace pel {

struct WindowLoop {
    using Clock = std::chrono::steady_clock;

    // The session's loads, travels, display changes and scene uploads go to this run's renderer.
    WindowLoop(GameSession& s, const OptionValues& o) : session(s), options(o) {
        session.renderer = &renderer;
        session.scene_reuploaded = [this] { restart_input(); };
    }
    ~WindowLoop() {
        session.renderer = nullptr;
        session.scene_reuploaded = nullptr;
    }
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    GameSession& session;
    const OptionValues& options;
    platform::GlWindow window;
    Renderer renderer;
    DrawList actor_list;  // the frame's actors, refilled every frame
    // Made at set-up, gone before the renderer; the audio sink goes first.
    std::unique_ptr<CaptureController> capture;
    std::unique_ptr<CaptureAudioSink> capture_audio;
    CaptureNotice capture_notice;
    SimClock clock{30};

    bool running = true;
    bool audio_started = false;
    std::uint32_t frames_presented = 0;
    Clock::time_point time_origin{};
    Clock::time_point frame_reference{};
    std::int64_t elapsed_ns = 0;  // this frame's, as given to the clock
    float dt = 0.0f;
    float present_fps = 0.0f;
    std::uint32_t fitted_width = 0;
    std::uint32_t fitted_height = 0;
    std::int32_t volume_music_cache = -1;
    std::int32_t volume_effects_cache = -1;
    float music_volume = 0.0f;
    float effects_volume = 0.0f;
    bool pad_in_use = false;
    bool options_open = false;
    bool free_camera = false;
    bool inspector_open = false;
    bool sky = true;
    bool ocean = true;
    bool was_paused = false;
    float level_time = 0.0f;
    bool input_hold = false;
    MenuPad menu_pad;
    KeyRepeat key_repeat;
    bool movie_playing = false;
    bool movie_started = false;
    double movie_clock = 0.0;
    double movie_wait = 0.0;  // seconds the movie has been open, timed as its clock
    std::uint32_t movie_texture = 0;
    GimImage movie_frame;  // the last frame taken, before its upload
    std::uint32_t travel_level = 0;
    std::string pending_travel;
    std::string status_text;
    DisplaySettings display_edit;
    std::vector<std::uint32_t> title_textures;
    std::uint32_t render_width = 0;
    std::uint32_t render_height = 0;
    std::string executable_updated;
    std::string executable_folder;
    std::string inspector_selection;
    std::unique_ptr<Pilot> pilot;  // with --pilot

    // Per-frame values shared between the steps.
    bool foreground = false;
    XInputReading xinput;
    PadState frame_pad;
    PadState later_pad;  // the frame's pad for its ticks after the first
    PadEdges last_tick_edges;
    double fraction = 1.0;

    // The requested display settings of the run.
    const DisplaySettings& display() const { return session.settings.display; }
    bool hero_placed() const { return session.hero_placed(); }
    bool panel_open() const { return session.level_loop.panel != kPanelNone; }
    bool on_gameplay_screen() const { return session.screens.screen == FrontendScreen::level_bootstrap; }
    bool has_gameplay_script() const { return !options.gameplay_script.empty(); }
    bool hidden() const { return options.hidden; }
    // The current time becomes the frame reference: the time since is not simulated.
    void restart_frame_time() { frame_reference = Clock::now(); }
    // Menu input starts afresh.
    void reset_menu_input() {
        menu_pad.reset();
        key_repeat = KeyRepeat{};
    }
    // After a step that took long (an upload): the fixed-step clock does not catch up the time
    // it took, and a button still held is no press until released.
    void restart_input() {
        restart_frame_time();
        reset_menu_input();
        input_hold = true;
    }
};

}  // namespace pel
