#include "session/whole_level_load.h"

#include <utility>

#include "session/game_session.h"

namespace pel {

std::vector<std::string> level_wad_paths(const IsoImage& image) {
    std::vector<std::string> paths;
    for (const IsoEntry& e : image.entries) {
        const std::string& p = e.path;
        if (p.size() >= 9 && p.rfind("/WAD/", 0) == 0 && p.compare(p.size() - 4, 4, ".WAD") == 0) paths.push_back(p);
    }
    return paths;
}

namespace {

// What a level load replaces, moved aside while the next level loads.
struct LevelState {
    LevelData level;
    DrawList level_list;
    LevelContent render_content;
    World world;
    LevelLoop level_loop;
    ActorAssets actors;
    std::vector<NamedImage> textures;
    std::vector<MenuList> pause_lists;
    const HudAssets* pause_hud = nullptr;
    bool hero_placed = false;
    bool view_underwater = false;
};

}  // namespace

SessionResult load_level_whole(GameSession& ctx, const std::string& path,
                               const std::function<bool(std::string*)>& upload) {
    // Swaps the parts a load starts afresh between the run's objects and a state;
    // the run's objects stay where they are, so the pointers between them hold.
    const auto exchange = [&ctx](LevelState& s) {
        std::swap(ctx.disc_.level, s.level);
        std::swap(ctx.level_list_, s.level_list);
        std::swap(ctx.render_content_, s.render_content);
        std::swap(ctx.world, s.world);
        std::swap(ctx.level_loop, s.level_loop);
        std::swap(ctx.pause_menu.layout_lists, s.pause_lists);
        std::swap(ctx.pause_menu.hud, s.pause_hud);
        std::swap(ctx.hero_placed_, s.hero_placed);
        std::swap(ctx.view_underwater, s.view_underwater);
    };
    LevelState saved;
    exchange(saved);
    // The load starts from the running objects' own state, as a plain load would.
    ctx.pause_menu.layout_lists = saved.pause_lists;
    ctx.pause_menu.hud = saved.pause_hud;
    saved.actors = ctx.player_.actors;  // the load adds to these rather than starting afresh
    saved.textures = ctx.player_.textures;
    SessionResult loaded = ctx.load_level(path);
    if (loaded) {
        std::string failure;
        if (upload(&failure)) return loaded;
        loaded = SessionResult::failure(std::move(failure));
    }
    LevelState failed;
    exchange(failed);  // the half-made level leaves the run's objects
    exchange(saved);   // and the running one comes back into them
    ctx.player_.actors = std::move(saved.actors);
    ctx.player_.textures = std::move(saved.textures);
    return loaded;
}

}  // namespace pel
