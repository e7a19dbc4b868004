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

bool LevelSession::load(const std::string& path) {
    if (!load_level(path)) return false;
    level_path = path;
    if (!hero_placed) error = "Gameplay script requires a Vandrel spawn";
    return hero_placed;
}

void LevelSession::tick(const PadState& pad, bool mix) {
    tick_state.mix = mix;
    play_gameplay_tick(script, tick_state, pad);
}

}  // namespace pel::tools
