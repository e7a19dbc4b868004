/*
 * Turns a command line into one run of the game. host_main prepares the process and maps
 * exceptions to an exit code; run builds the settings in layers, hands them to the session and
 * calls play. play opens the disc and goes through a fixed series of modes, some of which end the
 * run early with code 0, with the window last. The steps share one GameSession, and results that
 * report failure are turned into exceptions so that a single handler deals with them.
 */
#include "host/run.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "formats/disc_text.h"
#include "host/command_line.h"
#include "host/flow_script.h"
#include "host/gameplay_script.h"
#include "host/menu_script.h"
#include "host/startup.h"
#include "host/status_lines.h"
#include "host/usage.h"
#include "host/window_run.h"
#include "platform/process.h"
#include "session/borrowed_options.h"
#include "session/game_session.h"
#include "session/pause_options_file.h"
#include "session/settings_path.h"

namespace pel {

// Each path is stored beside the values read from it, because prepare_session goes back to the
// play-style file and derives the pause options path from the display path.
void read_settings_files(SessionSettings& settings) {
    settings.display_path = display_settings_path();
    settings.display = read_display_settings(settings.display_path);
    settings.play_style_path = play_style_settings_path();
    settings.play_style = read_play_style_settings(settings.play_style_path);
    settings.hero_import_path = hero_import_settings_path();
    settings.hero_import = read_hero_import_settings(settings.hero_import_path);
}

void prepare_session(GameSession& session, const OptionValues& options) {
    // The file's own values of the options forced off here are written back unchanged.
    session.play_style_in_file = read_play_style_settings(session.settings.play_style_path);
    // Only the settings in use change here. play_style_in_file was read afresh from disk above, so
    // it holds the file's values even where the command line has already altered the settings.
    force_borrowed_options_off(session.settings.play_style);
    session.hud.preview_screen = options.hud_screen;
    session.pause_path = pause_options_path(session.settings.display_path);
    session.pause_menu.options = read_pause_options(session.pause_path);
    // Both copies start equal, so a later difference shows that the options changed during the
    // run.
    session.saved_pause_options = session.pause_menu.options;
    session.hidden = options.hidden;
    LevelStart& start = session.start;
    start.all_weapons = options.all_weapons;
    start.all_armor = options.all_armor;
    start.armor_set = options.armor_set;
    start.has_position = options.has_player_position;
    start.position = options.player_position;
}

namespace {

// The screens switch to gameplay only after a successful load; a failed one leaves through the
// exception first.
void load_or_throw(GameSession& session, const std::string& path) {
    const SessionResult loaded = session.load_level(path);
    if (!loaded) throw std::runtime_error(loaded.message);
    session.screens.enter_gameplay();
}

void run_gameplay_script(GameSession& session, const OptionValues& options) {
    // An empty path means that no level was chosen. The New Game level stands in, which play has
    // filled in through read_new_game before this call.
    if (session.level_path.empty()) {
        session.level_path = session.frontend.new_game_level;
        load_or_throw(session, session.level_path);
    }
    // Tested after the fallback load, so that it judges the level the script will run in.
    if (!session.hero_placed()) throw std::runtime_error("Gameplay script requires a Vandrel spawn");
    const StatusLineContext status{session.world, session.level_loop, session.player()};
    // The callback refers to status, which therefore has to outlive the script run; both are
    // locals of this function.
    GameplayScriptContext script{session,
                                 options.waypoints,
                                 options.waypoints3,
                                 options.audio_capture.string(),
                                 {},
                                 [&status](const std::string& token) { print_status_lines(status, token); }};
    session.camera_yaw = options.camera_yaw;
    run_gameplay_script(script, options.gameplay_script);
}

// The disc opened and the modes of the run in turn: the font export, the menu script,
// the first level, the flow and gameplay scripts, then the window.
int play(GameSession& session, OptionValues& options, const std::string& image_path) {
    // Naming photo models or a shot counts as asking for photo mode, even without its flag.
    const bool photo = options.photo || !options.photo_models.empty() || !options.photo_shot.empty();
    if (photo && options.level.empty()) options.level = "/WAD/01.WAD";

    const SessionResult opened = session.open_disc(image_path);
    if (!opened) throw std::runtime_error(opened.message);
    // The export needs only the opened disc's HUD data, so it ends the run before the front end or
    // a level is read.
    if (!options.export_font.empty()) {
        export_hud_font(session.hud, options.export_font);
        return 0;
    }
    print_hud_line(session.hud);
    check_audio_capture_path(options);

    session.frontend = read_frontend_data(session.disc(), options.menu_has_save);
    if (!options.menu_script.empty()) {
        run_menu_script(options.menu_script, session.frontend.title_menu, session.frontend.text);
        return 0;
    }
    read_new_game(session.frontend);
    // Built once the title menu exists and before any level load, because load_or_throw moves
    // these same screens on to gameplay.
    session.screens = Frontend(session.frontend.title_menu);

    session.level_path = options.level;
    if (!session.level_path.empty()) load_or_throw(session, session.level_path);
    if (!options.flow_script.empty()) {
        run_flow_script(options.flow_script, session);
        // With frames at 0 the flow script is the whole run, and a gameplay script given beside it
        // isn't reached; another value lets the run carry on.
        if (options.frames == 0) return 0;
    }
    if (!options.gameplay_script.empty()) {
        run_gameplay_script(session, options);
        if (options.frames == 0) return 0;
    }
    if (options.inspect) return 0;
    return run_window(session, options);
}

}  // namespace

int run(const std::vector<std::string>& args) {
    // The size is tested first, so args[1] isn't read when it is missing.
    if (args.size() < 2 || is_help_request(args[1])) {
        const std::string_view usage = usage_text();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        std::fputc('\n', stdout);
        return args.size() < 2 ? 2 : 0;
    }
    // Settings files first; the command line is applied on top of them.
    GameSession session;
    read_settings_files(session.settings);
    OptionValues options;
    // Parsing starts at index 2, past the program and the disc image. check_options sees the
    // merged result, and prepare_session follows because it copies the options into the session.
    parse_options(args, 2, session.settings, options);
    check_options(session.settings, options);
    prepare_session(session, options);
    return play(session, options, args[1]);
}

int host_main(int argc, char** argv) {
    // Without a buffer, lines already printed still appear if the process ends abruptly.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A file-size limit, or a pipe or socket whose reader has gone (a closed standard
    // output among them), makes writes fail with their error rather than end the run.
    platform::ignore_file_size_signal();
    platform::ignore_broken_pipe_signal();
    try {
        return run(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Native engine: %s\n", disc_text(e.what()).c_str());
        return 1;
    }
}

}  // namespace pel
