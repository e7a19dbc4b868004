#include "tools/level_session.h"

#include "host/startup.h"

namespace pel::tools {

void LevelSession::open(const std::string& image_path) {
    disc_path = image_path;
    open_disc_and_hud(disc, hud, image_path);
    frontend = read_frontend_data(disc, false);
    screens = Frontend(frontend.title_menu);
    force_borrowed_options_off(settings.play_style);
}

SessionResult LevelSession::load(const std::string& path) {
    SessionResult loaded = load_level(path);
    if (!loaded) return loaded;
    level_path = path;
    if (!hero_placed()) return SessionResult::failure("Gameplay script requires a Vandrel spawn");
    return loaded;
}

void LevelSession::tick(const PadState& pad, bool mix) {
    tick_state.mix = mix;
    play_gameplay_tick(script, tick_state, pad);
}

}  // namespace pel::tools
