/*
 * Drives a running game by passing its disc, level, world, sound and menus to one another. Opening
 * the disc comes first, then a level load and its upload, after which each tick steps the world,
 * the level loop and the packs before the sound takes the world's events. Menu results are routed
 * to the screens, the display settings or the extras. The renderer's texture list is derived data,
 * rebuilt from the level's and the player's textures before a scene is uploaded again.
 */
#include "session/game_session.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "formats/disc_text.h"
#include "levels/archive_cache.h"
#include "render/renderer.h"
#include "session/pause_apply.h"
#include "session/pause_choices.h"

namespace pel {
namespace {

// One step length shared by the world, the level loop and the packs keeps them at the same pace:
// 30 ticks make one second.
constexpr float kTickSeconds = 1.0f / 30.0f;

}  // namespace

SessionResult GameSession::open_disc(const std::string& image_path) {
    disc_path_ = image_path;
    std::string error;
    if (!disc_.open(image_path, &error)) return SessionResult::failure(std::move(error));
    const ArchiveSource archives = disc_.archives.source(disc_.image);
    if (!load_hud_assets(disc_.image, hud, error, &archives)) return SessionResult::failure(std::move(error));
    return {};
}

SessionResult GameSession::upload_level() {
    std::string failure;
    // Having no renderer counts as success, so a run without a window can load and travel too.
    if (renderer && !renderer->upload_level(level_list_, render_content_, &failure))
        return SessionResult::failure(std::move(failure));
    return {};
}

void GameSession::travel(const std::string& path) {
    // Both counts are copied before the load, which may change the world they live in.
    const std::uint32_t bolts = world.bolts;
    const std::uint32_t ammo = world.ammo;
    SessionResult loaded = load_level(path);
    if (loaded) loaded = upload_level();
    // Thrown before level_path and level_ticks are changed, so these still describe the previous
    // level.
    if (!loaded) throw std::runtime_error(loaded.message);
    level_path = path;
    world.bolts = bolts;
    // The capacity is read after the load, so the new level's limit applies: 150 carried into a
    // capacity of 100 becomes 100.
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
            // Only the text is kept, so success and failure both reach the player as the menu's
            // message.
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
    // The resize comes first, so a refused size reaches neither the settings in memory nor the
    // file.
    if (!renderer || !renderer->resize(display.width, display.height, &failure))
        return SessionResult::failure(std::move(failure));
    settings.display = display;
    if (!save) return {};
    const bool saved = write_display_settings(settings.display_path, display, &failure);
    // A failed write still reports success, since the new size is already in use; only the message
    // tells of it.
    return {true, saved ? "Graphics settings saved." : failure};
}

void GameSession::sync_pause_extras() {
    // The pel:: prefix is needed because the member of the same name hides the free function.
    pel::sync_pause_extras(pause_menu, settings.play_style, settings.hero_import, player_, start.all_weapons,
                           start.all_armor);
}

void GameSession::open_pause_menu() {
    pause_menu.reset();
    const DisplaySettings& d = settings.display;
    pause_menu.graphics = {d.width, d.height, d.fps, d.vsync};
    sync_pause_extras();
}

void GameSession::rebuild_render_textures() {
    // Assigned rather than appended, so repeated rebuilds do not pile up copies. The level's
    // textures come first and keep their positions whatever the player adds.
    render_content_.textures = disc_.level.content.textures;
    for (const NamedImage& t : player_.textures) render_content_.textures.push_back(t);
}

void GameSession::reupload_level_scene() {
    rebuild_render_textures();
    if (renderer) {
        std::string failure;
        if (!renderer->upload_level(level_list_, render_content_, &failure)) pause_menu.message = failure;
    }
    // Called after a failed upload as well, whose text has gone to the pause menu.
    if (scene_reuploaded) scene_reuploaded();
}

SessionResult GameSession::upload_level_scene(Renderer& target,
                                              const std::function<void(std::vector<NamedImage>&)>& add_textures) {
    rebuild_render_textures();
    // Runs after the rebuild, which would otherwise drop the added textures; they stay in the list
    // until the next rebuild.
    if (add_textures) add_textures(render_content_.textures);
    std::string failure;
    if (!target.upload_level(level_list_, render_content_, &failure)) return SessionResult::failure(std::move(failure));
    return {};
}

}  // namespace pel
