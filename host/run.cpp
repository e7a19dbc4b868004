#include "host/run.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "formats/disc_text.h"
#include "host/borrowed_options.h"
#include "host/command_line.h"
#include "host/flow_script.h"
#include "host/gameplay_script.h"
#include "host/level_load.h"
#include "host/menu_script.h"
#include "host/pause_apply.h"
#include "host/pause_choices.h"
#include "host/pause_options.h"
#include "host/settings_path.h"
#include "host/startup.h"
#include "host/status_lines.h"
#include "host/usage.h"
#include "host/window_run.h"
#include "platform/process.h"
#include "ui/frontend.h"

namespace pel {
namespace {

void print_usage() {
    const std::string_view usage = usage_text();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    std::fputc('\n', stdout);
}

// The settings files; the command line is applied on top of them.
void read_settings_files(HostSettings& settings) {
    settings.display_path = display_settings_path();
    settings.display = read_display_settings(settings.display_path);
    settings.play_style_path = play_style_settings_path();
    settings.play_style = read_play_style_settings(settings.play_style_path);
    settings.hero_import_path = hero_import_settings_path();
    settings.hero_import = read_hero_import_settings(settings.hero_import_path);
}

}  // namespace

int run(const std::vector<std::string>& args) {
    if (args.size() < 2 || is_help_request(args[1])) {
        print_usage();
        return args.size() < 2 ? 2 : 0;
    }

    HostSettings settings;
    read_settings_files(settings);
    const std::filesystem::path disc_path = args[1];
    OptionValues options;
    parse_options(args, 2, settings, options);
    check_options(settings, options);

    // Long-lived objects, in order of construction.
    GameDisc disc;
    DrawList level_list;
    DrawList actor_list;
    World world;
    PlayerAssets player;
    GnvCamera gnv_camera;
    // The file's own values of the options forced off here are written back unchanged.
    const PlayStyleSettings play_style_in_file = read_play_style_settings(settings.play_style_path);
    force_borrowed_options_off(settings.play_style);
    BorrowedImports borrowed;
    std::string error;  // every loader and action writes its failure here

    HudAssets hud;
    hud.preview_screen = options.hud_screen;
    Audio audio;
    Movie movie;
    LevelLoop level_loop;

    const std::filesystem::path pause_path = pause_options_path(settings.display_path);
    PauseMenu pause_menu;
    pause_menu.options = read_pause_options(pause_path);
    PauseOptions saved_pause_options = pause_menu.options;  // tells when the options must be written back
    LevelContent render_content;  // what the renderer draws: the level's textures, then the actors'

    const bool photo = options.photo || !options.photo_models.empty() || !options.photo_shot.empty();
    if (photo && options.level.empty()) options.level = "/WAD/01.WAD";

    open_disc_and_hud(disc, hud, disc_path);
    if (!options.export_font.empty()) {
        export_hud_font(hud, options.export_font);
        return 0;
    }
    print_hud_line(hud);
    check_audio_capture_path(options);

    FrontendData frontend = read_frontend_data(disc, options.menu_has_save);
    if (!options.menu_script.empty()) {
        run_menu_script(options.menu_script, frontend.title_menu, frontend.text);
        return 0;
    }
    read_new_game(frontend);
    Frontend screens(frontend.title_menu);

    LevelLoadContext level_load{disc,     error,        level_list,          render_content, player,
                                settings.hero_import, settings.play_style, borrowed,       world,
                                hud,      pause_menu,   frontend.text,       audio,          level_loop};
    PhotoUi photo_mode;
    level_load.photo = &photo_mode;
    level_load.all_weapons = options.all_weapons;
    level_load.all_armor = options.all_armor;
    level_load.armor_set = options.armor_set;
    level_load.has_start_position = options.has_player_position;
    level_load.start_position = options.player_position;
    std::string level_path = options.level;
    std::uint64_t level_ticks = 0;
    if (!level_path.empty()) {
        if (!load_level_and_report(level_load, level_path)) throw std::runtime_error(error);
        screens.enter_gameplay();
        level_ticks = 0;
    }

    PauseResult pending_pause_result = kPauseNothing;
    bool pause_opened_by_script = false;
    const auto sync_extras = [&] {
        sync_pause_extras(pause_menu, settings.play_style, settings.hero_import, player, level_load.all_weapons,
                          level_load.all_armor);
    };
    if (!options.flow_script.empty()) {
        FlowScriptContext flow{screens,          pause_menu,        world,       frontend.text,
                               level_load,       frontend.new_game_level,        settings.display,
                               sync_extras,      level_path,        level_ticks, pending_pause_result,
                               pause_opened_by_script};
        run_flow_script(options.flow_script, flow);
        if (options.frames == 0) return 0;
    }

    // The world step of the scripts and the window loop; true when a borrowed hero took the input.
    // Borrowed heroes, packs and cameras never become ready here, so the world gets the tick's edges.
    const auto world_step = [&](const PadEdges& edges, float camera_yaw) {
        return tick_world(world, settings.play_style.strafe, edges, camera_yaw);
    };
    if (!options.gameplay_script.empty()) {
        if (level_path.empty()) {
            level_path = frontend.new_game_level;
            if (!load_level_and_report(level_load, level_path)) throw std::runtime_error(error);
            screens.enter_gameplay();
        }
        if (!level_load.hero_placed) throw std::runtime_error("Gameplay script requires a Vandrel spawn");
        float camera_yaw = options.camera_yaw;
        const StatusLineContext status{world, level_loop, player};
        GameplayScriptContext script{world,
                                     audio,
                                     level_loop,
                                     camera_yaw,
                                     level_ticks,
                                     options.waypoints,
                                     options.waypoints3,
                                     options.audio_capture.string(),
                                     world_step,
                                     [&status](const std::string& token) { print_status_lines(status, token); }};
        run_gameplay_script(script, options.gameplay_script);
        if (options.frames == 0) return 0;
    }
    if (options.inspect) return 0;

    // The window run: its window, renderer and main-loop state come here.
    LevelSceneUpload scene_upload{level_list, disc.level, player, render_content, pause_menu};
    PauseApplyContext pause_apply{pause_menu,
                                  settings.play_style,
                                  play_style_in_file,
                                  settings.hero_import,
                                  player,
                                  world,
                                  disc,
                                  borrowed,
                                  gnv_camera,
                                  level_load.hero_placed,
                                  level_load.all_weapons,
                                  level_load.all_armor,
                                  settings.play_style_path,
                                  settings.hero_import_path};
    pause_apply.hidden = options.hidden;
    pause_apply.reupload_level_scene = [&] { reupload_level_scene(scene_upload); };
    pause_apply.sync_pause_extras = sync_extras;
    WindowRunContext window{options,         settings,       disc,          level_list,     actor_list,
                            world,           player,         hud,           audio,          movie,          level_loop,
                            pause_menu,      saved_pause_options,           pause_path,     render_content,
                            screens,         frontend,       level_load,    level_path,     level_ticks,
                            pending_pause_result,            pause_apply,   scene_upload,   gnv_camera,
                            error,           &photo_mode,    disc_path.string()};
    return run_window(window);
}

int host_main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A file-size limit makes writes fail with their error rather than end the run.
    platform::ignore_file_size_signal();
    try {
        return run(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Native engine: %s\n", disc_text(e.what()).c_str());
        return 1;
    }
}

}  // namespace pel
