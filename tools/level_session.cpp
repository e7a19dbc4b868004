/*
 * Opens a disc image, prepares the front end from it, loads a level and runs script ticks; open
 * reports failure by throwing, load through its result.
 */
#include "tools/level_session.h"

#include <stdexcept>

#include "host/startup.h"

namespace pel::tools {

void LevelSession::open(const std::string& image_path) {
    const SessionResult opened = open_disc(image_path);
    if (!opened) throw std::runtime_error(opened.message);
    frontend = read_frontend_data(disc(), false);
    screens = Frontend(frontend.title_menu);
    force_borrowed_options_off(settings.play_style);
}

SessionResult LevelSession::load(const std::string& path) {
    SessionResult loaded = load_level(path);
    if (!loaded) return loaded;
    // Stored before the hero check, so the path stays set even when a missing spawn fails the
    // load.
    level_path = path;
    if (!hero_placed()) return SessionResult::failure("Gameplay script requires a Vandrel spawn");
    return loaded;
}

void LevelSession::tick(const PadState& pad, bool mix) {
    tick_state.mix = mix;
    play_gameplay_tick(script, tick_state, pad);
}

}  // namespace pel::tools
