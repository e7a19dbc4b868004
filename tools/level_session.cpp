#include "tools/level_session.h"

namespace pel::tools {

void LevelSession::open(const std::string& image_path) {
    open_disc_and_hud(disc, hud, image_path);
    frontend = read_frontend_data(disc, false);
    force_borrowed_options_off(play_style);
    load_context.emplace(LevelLoadContext{disc, error, level_list, render_content, player, hero_import, play_style,
                                          borrowed, world, hud, pause_menu, frontend.text, audio, level_loop});
    script.emplace(GameplayScriptContext{
        world, audio, level_loop, camera_yaw, level_ticks, waypoints, waypoints3, {},
        [this](const PadEdges& edges, float yaw) { return tick_world(world, play_style.strafe, edges, yaw); }, {}});
}

bool LevelSession::load(const std::string& level_path) {
    if (!load_context || !load_level_and_report(*load_context, level_path)) return false;
    if (!load_context->hero_placed) error = "Gameplay script requires a Vandrel spawn";
    return load_context->hero_placed;
}

void LevelSession::tick(const PadState& pad, bool mix) {
    tick_state.mix = mix;
    play_gameplay_tick(*script, tick_state, pad);
}

}  // namespace pel::tools
