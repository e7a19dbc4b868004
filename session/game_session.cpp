#include "session/game_session.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "formats/disc_text.h"
#include "render/renderer.h"
#include "session/pause_apply.h"
#include "session/pause_choices.h"

namespace pel {
namespace {

constexpr float kTickSeconds = 1.0f / 30.0f;

}  // namespace

SessionResult GameSession::upload_level() {
    std::string failure;
    if (renderer && !renderer->upload_level(level_list, render_content, &failure))
        return SessionResult::failure(std::move(failure));
    return {};
}

void GameSession::travel(const std::string& path) {
    const std::uint32_t bolts = world.bolts;
    const std::uint32_t ammo = world.ammo;
    SessionResult loaded = load_level(path);
    if (loaded) loaded = upload_level();
    if (!loaded) throw std::runtime_error(loaded.message);
    level_path = path;
    world.bolts = bolts;
    world.ammo = std::min(world.ammo_capacity, ammo);
    level_ticks = 0;
    std::printf("Level transition: %s\n", disc_text(path).c_str());
}

bool GameSession::step_world(const PadEdges& edges, float yaw, bool strafe) {
    world.strafe_option = strafe ? 1 : 0;
    world.pack_kind = 2;  // borrowed packs are never loaded and ready
    world.diver_pack = 0;
    world.tick(edges, yaw, kTickSeconds, true);
    return false;
}

void GameSession::tick(const PadEdges& edges, float yaw, bool strafe) {
    const bool borrowed_input = step_world(edges, yaw, strafe);
    level_loop.update(world, kTickSeconds);
    world.update_borrowed_packs(borrowed_input ? PadEdges{} : edges, kTickSeconds);
    // The borrowed camera's update hook does nothing in this build.
    audio.events(world.audio_events);
}

void GameSession::apply_pause_result(PauseResult result) {
    switch (result) {
        case kPauseResume: screens.activate_row(0); break;
        case kPauseQuitToTitle: screens.activate_row(2); break;
        case kPauseApplyGraphics: {
            const PauseGraphics& g = pause_menu.graphics;
            pause_menu.message = apply_display(DisplaySettings{g.width, g.height, g.fps, g.vsync}).message;
            break;
        }
        case kPauseExtrasChanged: apply_pause_extras(*this); break;
        case kPauseSkinChosen: apply_skin_choice(*this); break;
        default: break;
    }
}

SessionResult GameSession::apply_display(const DisplaySettings& display, bool save) {
    std::string failure;
    if (!renderer || !renderer->resize(display.width, display.height, &failure))
        return SessionResult::failure(std::move(failure));
    settings.display = display;
    if (!save) return {};
    const bool saved = write_display_settings(settings.display_path, display, &failure);
    return {true, saved ? "Graphics settings saved." : failure};
}

void GameSession::sync_pause_extras() {
    pel::sync_pause_extras(pause_menu, settings.play_style, settings.hero_import, player, start.all_weapons,
                           start.all_armor);
}

void GameSession::reupload_level_scene() {
    render_content.textures = disc.level.content.textures;
    for (const NamedImage& t : player.textures) render_content.textures.push_back(t);
    if (renderer) {
        std::string failure;
        if (!renderer->upload_level(level_list, render_content, &failure)) pause_menu.message = failure;
    }
    if (scene_reuploaded) scene_reuploaded();
}

}  // namespace pel
