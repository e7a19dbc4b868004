#pragma once
// The window run: the game in one window on the 30 Hz clock, from its set-up
// through the main loop to the summary line and the exit code.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/audio.h"
#include "camera/scene_camera.h"
#include "formats/hud_assets.h"
#include "host/borrowed_options.h"
#include "host/command_line.h"
#include "host/level_load.h"
#include "host/pause_apply.h"
#include "host/startup.h"
#include "level_loop/level_loop.h"
#include "movie/movie.h"
#include "levels/game_disc.h"
#include "photo_ui/photo_ui.h"
#include "platform/gl_window.h"
#include "scene/draw_list.h"
#include "ui/frontend.h"
#include "ui/pause_menu.h"
#include "ui/pause_options.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {

// The long-lived locals of `run` that the window run reads and changes.
struct WindowRunContext {
    const OptionValues& options;
    HostSettings& settings;
    GameDisc& disc;
    DrawList& level_list;
    DrawList& actor_list;
    World& world;
    PlayerAssets& player;
    HudAssets& hud;
    Audio& audio;
    Movie& movie;
    LevelLoop& level_loop;
    PauseMenu& pause_menu;
    PauseOptions& saved_pause_options;
    const std::filesystem::path& pause_path;
    LevelContent& render_content;
    Frontend& screens;
    FrontendData& frontend;
    LevelLoadContext& level_load;
    std::string& level_path;
    std::uint64_t& level_ticks;
    PauseResult pending_pause_result;
    PauseApplyContext& pause_apply;
    LevelSceneUpload& scene_upload;
    GnvCamera& gnv_camera;
    std::string& error;
    PhotoUi* photo = nullptr;  // the run's photo mode
    std::string disc_path;     // photo mode's catalogue scan opens its own view of the image
};

// Sets up the window, renderer, audio output and Dear ImGui, runs the main loop
// until it ends and returns the exit code (1 when GL debug output recorded
// errors). Failures are thrown as std::runtime_error with their text.
int run_window(WindowRunContext& ctx);

// The same run a frame at a time, for measuring it.
class WindowRunner {
public:
    explicit WindowRunner(WindowRunContext& ctx);
    ~WindowRunner();
    WindowRunner(const WindowRunner&) = delete;
    WindowRunner& operator=(const WindowRunner&) = delete;

    void setup();
    bool running() const;
    // One frame; without pacing it does not sleep to the frame cap.
    void frame(bool pacing = true);
    // The last frame's scene drawn and presented again by the renderer alone.
    void render_again();
    // The summary line and the exit code.
    int shutdown();
    // The game window and the run's camera.
    const platform::GlWindow& window() const;
    SceneCamera& camera();

    struct Loop;

private:
    std::unique_ptr<Loop> loop_;
};

}  // namespace pel
