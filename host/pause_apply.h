#pragma once
// Carrying the pause menu's extras and skin choices into the running game, the
// settings files and the renderer.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "input/menu_pad.h"
#include "host/borrowed_options.h"
#include "host/hero_import_settings.h"
#include "host/play_style_settings.h"
#include "levels/game_disc.h"
#include "scene/draw_list.h"
#include "ui/pause_menu.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {

struct Renderer;

// The run's locals that the extras and skin pages act on.
struct PauseApplyContext {
    PauseMenu& menu;
    PlayStyleSettings& play_style;
    // The play-style file as read at start-up, before the borrowed options were forced off.
    const PlayStyleSettings& play_style_in_file;
    HeroImportSettings& hero_import;
    PlayerAssets& player;
    World& world;
    const GameDisc& disc;
    BorrowedImports& borrowed;
    GnvCamera& gnv_camera;
    const bool& hero_placed;
    bool& all_weapons;  // the run's flags; the menu can only switch them on
    bool& all_armor;
    const std::filesystem::path& play_style_path;
    const std::filesystem::path& hero_import_path;
    bool hidden = false;  // --hidden: no settings file is written
    float camera_yaw = 0.0f;  // the scene camera's
    float camera_pitch = -0.5f;
    std::function<void()> reupload_level_scene = {};
    std::function<void()> sync_pause_extras = {};
};

inline constexpr const char* kBorrowedHeroNeedsDisc = "That Vandrel needs the original disc of its game.";

void apply_pause_extras(PauseApplyContext& ctx);
void apply_skin_choice(PauseApplyContext& ctx);

// What a re-upload of the level scene touches. The renderer and the main loop's
// clock and input are those of the window run; without one only the renderer's
// texture list is rebuilt.
struct LevelSceneUpload {
    const DrawList& level_list;
    const LevelData& level;
    const PlayerAssets& player;
    LevelContent& render_content;
    PauseMenu& menu;
    Renderer* renderer = nullptr;
    std::chrono::steady_clock::time_point* frame_reference = nullptr;
    MenuPad* menu_pad = nullptr;
    KeyRepeat* key_repeat = nullptr;
    bool* input_hold = nullptr;
};

void reupload_level_scene(LevelSceneUpload& up);

}  // namespace pel
