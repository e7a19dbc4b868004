#pragma once
// The headless flow script: drives the front end and the pause menu on the
// 30 Hz tick, without simulating the level, and prints one trace line per token.
#include <cstdint>
#include <functional>
#include <string>

#include "host/display_settings.h"
#include "host/level_load.h"
#include "ui/frontend.h"
#include "ui/pause_menu.h"

namespace pel {

struct FlowScriptContext {
    Frontend& screens;
    PauseMenu& pause_menu;
    World& world;
    const LocTable& text;
    LevelLoadContext& level_load;
    const std::string& new_game_level;
    const DisplaySettings& display;
    std::function<void()> sync_pause_extras;

    std::string& level_path;          // becomes the New Game level on a "load"
    std::uint64_t& level_ticks;       // ticks ending on the gameplay screen
    PauseResult& pending_pause_result;  // 0, or the last extras or skin result
    bool& pause_opened_by_script;
};

// Throws std::runtime_error with the refusal or the load's error text.
void run_flow_script(const std::string& script, FlowScriptContext& ctx);

}  // namespace pel
