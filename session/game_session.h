#pragma once
// A running game: the disc, the level and its draw list, the world, the hero's
// assets, the sound, the level loop, the menus and the front end, with the
// settings files they read and write. The headless modes, the window run and
// the tools each own one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "formats/hud_assets.h"
#include "input/menu_pad.h"
#include "level_loop/level_loop.h"
#include "levels/game_disc.h"
#include "movie/movie.h"
#include "photo_ui/photo_ui.h"
#include "platform/debug_switches.h"
#include "scene/draw_list.h"
#include "session/borrowed_options.h"
#include "session/frontend_data.h"
#include "session/session_result.h"
#include "session/session_settings.h"
#include "ui/frontend.h"
#include "ui/pause_menu.h"
#include "ui/pause_option_values.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {

struct Renderer;

// What the first level load does beyond the load itself (from the command line).
struct LevelStart {
    bool all_weapons = false;  // the run's flags; the pause menu can only switch them on
    bool all_armor = false;
    int armor_set = 0;  // 1..13, worn on the first load with an armour table
    bool has_position = false;
    Float3 position{};
};

struct GameSession {
private:
    // First, so that the world, the level loop and the menus, which point into them, go before them.
    GameDisc disc_;
    std::string disc_path_;
    DrawList level_list_;
    LevelContent render_content_;  // the renderer's textures only: the level's, then the actors'
    PlayerAssets player_;
    bool hero_placed_ = false;

public:
    GameSession() { world.debug = debug; }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    SessionSettings settings;
    // The play-style file as read at start-up, before the borrowed options were forced off.
    PlayStyleSettings play_style_in_file;
    std::filesystem::path pause_path;  // the pause menu's options file
    PauseOptions saved_pause_options;  // tells when the options must be written back
    bool hidden = false;               // --hidden: no settings file is written
    // The run's debug switches, read once from the environment; the world and the sound get them.
    platform::DebugSwitches debug = platform::read_debug_switches();

    HudAssets hud;
    FrontendData frontend;
    Frontend screens{MenuList{}};
    World world;
    BorrowedImports borrowed;
    GnvCamera gnv_camera;
    Audio audio;
    Movie movie;
    LevelLoop level_loop;  // replaced by a fresh one on every load
    PauseMenu pause_menu;
    PhotoUi photo;  // reset by every load (a pending catalogue scan is waited for)

    std::string level_path;  // the running level's, empty before the first
    std::uint64_t level_ticks = 0;
    LevelStart start;
    bool view_underwater = false;
    PauseResult pending_pause_result = kPauseNothing;  // an extras or skin result a flow script left
    float camera_yaw = 0.0f;  // the scene camera's, for the borrowed camera's reset
    float camera_pitch = -0.5f;

    // The window run's renderer while it runs; the loads, travels and display changes go to it.
    Renderer* renderer = nullptr;
    // Called after the level scene was uploaded again (the window run restarts its clock and input).
    std::function<void()> scene_reuploaded;

    // Opens the disc image and reads its HUD; a failure carries the reader's message.
    SessionResult open_disc(const std::string& image_path);
    // Loads the level, places the hero and prints the load report; a failure carries its message.
    // The level path and ticks are the caller's to set.
    SessionResult load_level(const std::string& path);
    // The loaded level to the renderer, when there is one; a failure carries the renderer's message.
    SessionResult upload_level();
    // Loads and uploads path, keeps the bolts, caps the ammunition and prints
    // "Level transition: <path>". A failed load or upload throws its message.
    void travel(const std::string& path);
    // The world step of one tick: the play-style switches, the pack indicators and the world's
    // tick. True when a borrowed hero took the input, which never happens in this build.
    bool step_world(const PadEdges& edges, float yaw, bool strafe);
    // One gameplay tick: the world step, the level loop, the borrowed packs and the tick's sound events.
    void tick(const PadEdges& edges, float yaw, bool strafe);
    // 1 resumes, 2 quits to the title, 4 applies and saves the graphics page,
    // 5 and 6 carry out the extras and the skin; anything else does nothing.
    void apply_pause_result(PauseResult result);
    // The only change of the display settings: the renderer's frame resized, then the
    // settings taken and, with `save`, written to their file; the message is then "Graphics
    // settings saved." or the write's failure. A failure, with nothing changed, when there
    // is no renderer or it refused the size.
    SessionResult apply_display(const DisplaySettings& display, bool save = true);
    // The pause menu's extras and skin pages filled from the current state.
    void sync_pause_extras();
    // The pause menu as the pause screen opens: its main page, the display settings in its
    // graphics page and the extras from the current state.
    void open_pause_menu();
    // The renderer's textures rebuilt from the level's and the actors', and uploaded again.
    void reupload_level_scene();
    // The renderer's textures rebuilt from the level's, the actors' and what `add_textures`
    // appends, and the level scene uploaded to `target` (photo mode adds its characters').
    SessionResult upload_level_scene(Renderer& target,
                                     const std::function<void(std::vector<NamedImage>&)>& add_textures);

    // What the session alone changes: the disc and its running level, the level's draw list,
    // the renderer's content, the hero's and actors' assets, and whether the hero is placed.
    const GameDisc& disc() const { return disc_; }
    const std::string& disc_path() const { return disc_path_; }  // photo mode's scan opens its own view
    const DrawList& level_list() const { return level_list_; }
    const LevelContent& render_content() const { return render_content_; }
    const PlayerAssets& player() const { return player_; }
    // Whether the running level has the hero in it (set by the load only).
    bool hero_placed() const { return hero_placed_; }

private:
    friend SessionResult load_level_whole(GameSession&, const std::string&,
                                          const std::function<bool(std::string*)>&);
    friend void apply_pause_extras(GameSession&);
    friend void apply_skin_choice(GameSession&);

    void rebuild_render_textures();
};

}  // namespace pel
