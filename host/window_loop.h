#pragma once
// The state of the window run's main loop, in groups by the step that writes
// them; each step takes its own group and what else it changes, and reads the
// rest.
#include <cstdint>
#include <memory>
#include <string>

#include "host/capture_places.h"
#include "host/fit_window.h"
#include "host/frame_timing.h"
#include "host/loop_input.h"
#include "host/movie_playback.h"
#include "host/options_window.h"
#include "host/window_run.h"
#include "host/window_textures.h"
#include "pilot/pilot.h"
#include "platform/gl_window.h"
#include "render/renderer.h"
#include "session/game_session.h"

namespace pel {

// A level to travel to: the one a movie names once it has ended, or the level loop's.
struct LevelTravel {
    std::uint32_t level = 0;
    std::string pending;
};

struct WindowLoop {
    using Clock = FrameClock;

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
    CaptureState capture;  // after the renderer, so gone before it
    FrameTiming timing;
    FrameReference frame_start;
    MenuInput menu_input;
    FrameInput input;
    WindowSizes sizes;
    VolumeCache volumes;
    OptionsWindowState options_window;
    MoviePlayback movie;
    LevelTravel travel;
    TitleTextures title;
    std::unique_ptr<Pilot> pilot;  // with --pilot

    bool running = true;
    bool audio_started = false;
    bool was_paused = false;
    float level_time = 0.0f;
    std::string status_text;  // the run's last message, shown by the front end and the options window
    DisplaySettings display_edit;

    // The requested display settings of the run.
    const DisplaySettings& display() const { return session.settings.display; }
    bool hero_placed() const { return session.hero_placed(); }
    bool panel_open() const { return session.level_loop.panel != kPanelNone; }
    bool on_gameplay_screen() const { return session.screens.screen == FrontendScreen::level_bootstrap; }
    bool has_gameplay_script() const { return !options.gameplay_script.empty(); }
    bool hidden() const { return options.hidden; }
    // After a step that took long (an upload): the fixed-step clock does not catch up the time
    // it took, and a button still held is no press until released.
    void restart_input() {
        frame_start.restart();
        menu_input.restart();
    }
};

}  // namespace pel
