#pragma once
// A demo level loaded as the driver loads it and ticked as the gameplay script
// ticks it, for the benchmark, the soak run and the level fuzzer.
#include <optional>
#include <string>

#include "host/borrowed_options.h"
#include "host/gameplay_script.h"
#include "host/level_load.h"
#include "host/startup.h"
#include "level_loop/level_loop.h"
#include "ui/pause_menu.h"

namespace pel::tools {

struct LevelSession {
    GameDisc disc;
    DrawList level_list;
    World world;
    PlayerAssets player;
    BorrowedImports borrowed;
    std::string error;
    HudAssets hud;
    Audio audio;
    LevelLoop level_loop;
    PauseMenu pause_menu;
    LevelContent render_content;
    HeroImportSettings hero_import;
    PlayStyleSettings play_style;
    FrontendData frontend;
    float camera_yaw = 0.0f;
    std::uint64_t level_ticks = 0;
    std::vector<std::array<float, 2>> waypoints;
    std::vector<std::array<float, 3>> waypoints3;
    std::optional<LevelLoadContext> load_context;
    std::optional<GameplayScriptContext> script;
    GameplayTickState tick_state;

    LevelSession() = default;
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    // Opens the image and reads its HUD and front-end data; throws with the message.
    void open(const std::string& image_path);
    // The driver's level load; false with `error`.
    bool load(const std::string& level_path);
    // One script tick with the pad; the sound is mixed when `mix` is set.
    void tick(const PadState& pad, bool mix);
};

}  // namespace pel::tools
