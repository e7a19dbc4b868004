#pragma once
// The driver's one road from a level path to a playable level, with its report lines.
#include <string>

#include "audio/audio.h"
#include "formats/hud_assets.h"
#include "formats/loc_data.h"
#include "host/borrowed_options.h"
#include "host/hero_import_settings.h"
#include "host/play_style_settings.h"
#include "level_loop/level_loop.h"
#include "levels/game_disc.h"
#include "photo_ui/photo_ui.h"
#include "scene/draw_list.h"
#include "ui/pause_menu.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {

// The long-lived locals of the run that a level load reads and rebuilds.
struct LevelLoadContext {
    GameDisc& disc;
    std::string& error;  // the failing step's message
    DrawList& level_list;
    LevelContent& render_content;  // the renderer's copy, with the actor textures after the level's
    PlayerAssets& player;
    HeroImportSettings& hero_import;
    PlayStyleSettings& play_style;
    BorrowedImports& borrowed;
    World& world;
    const HudAssets& hud;
    PauseMenu& pause_menu;
    const LocTable& text;
    Audio& audio;
    LevelLoop& level_loop;  // replaced by a fresh one on every load

    bool hero_placed = false;
    bool view_underwater = false;
    bool all_weapons = false;
    bool all_armor = false;
    int armor_set = 0;  // 1..13, worn on the first load with an armour table
    bool has_start_position = false;
    Float3 start_position{};
    float camera_yaw = 0.0f;
    PhotoUi* photo = nullptr;  // reset by every load (a pending catalogue scan is waited for)
};

// Loads the level, places the hero and prints the load report; false with ctx.error.
bool load_level_and_report(LevelLoadContext& ctx, const std::string& path);

// "/LVL/LEVEL_" + characters 5 and 6 of the path + ".REL"; empty for a shorter path.
std::string level_module_path(const std::string& level_path);

}  // namespace pel
