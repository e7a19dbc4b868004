/*
 * Brings a level up from its path: disc data and draw list first, then the assets of hero,
 * enemies, mechanisms and objects, then the world with its hero, and last sound and the content to
 * render. Everything passes through the shared LevelLoadContext, and the order matters, since
 * later steps read what earlier ones stored there. A failure in a required step returns false at
 * once and the steps before it are not undone here, while hero extras and audio only report to
 * stderr and loading goes on.
 */
#include "host/level_load.h"

#include <cstdio>

#include "formats/disc_text.h"
#include "formats/menu_item_runs.h"
#include "host/level_dumps.h"
#include "levels/object_catalog.h"
#include "mechanisms/mechanism_set.h"
#include "scene/level_draw_list.h"
#include "ui/pause_menu.h"
#include "world/enemy_types.h"

namespace pel {

// Takes the two characters after "/WAD/", so "/WAD/01.WAD" gives "/LVL/LEVEL_01.REL". A path under
// 7 characters gives an empty string, which the caller takes as no module.
std::string level_module_path(const std::string& level_path) {
    if (level_path.size() < 7) return {};
    return "/LVL/LEVEL_" + level_path.substr(5, 2) + ".REL";
}

namespace {

// Without a message ctx.error stays as it was, for callees that have already filled it.
bool fail(LevelLoadContext& ctx, const std::string* message = nullptr) {
    if (message) ctx.error = *message;
    return false;
}

// Needs the player assets in place, because a non-empty hero_clips is what counts as a loaded
// hero. Each failure here is printed and the load carries on.
void load_hero_assets(LevelLoadContext& ctx) {
    if (ctx.hero_import.model == "pel" && ctx.hero_import.skin != ctx.player.skin) {
        std::string skin_error;
        if (!load_hero_skin(ctx.disc.image, ctx.hero_import.skin, ctx.player, &skin_error)) {
            std::fprintf(stderr, "Hero skin %d unavailable: %s\n", ctx.hero_import.skin, disc_text(skin_error).c_str());
            // The request falls back to 0, so the number that failed is not asked for again by the
            // next load.
            ctx.hero_import.skin = 0;
        }
    }
    const bool hero_loaded = !ctx.player.hero_clips.empty();
    if (!ctx.borrowed.hero_tried && is_borrowed_model(ctx.hero_import))
        load_borrowed_hero(ctx.borrowed, hero_loaded, ctx.hero_import);
    if (ctx.play_style.gnv_weapons && !apply_borrowed_weapons(ctx.borrowed, hero_loaded, ctx.play_style, ctx.hero_import))
        std::fprintf(stderr, "GNV weapons unavailable: %s\n", disc_text(ctx.borrowed.weapons_error).c_str());
    if (ctx.play_style.gnv_wrench != 0 &&
        !apply_borrowed_wrench(ctx.borrowed, hero_loaded, ctx.play_style, ctx.hero_import)) {
        std::fprintf(stderr, "GNV wrench unavailable: %s\n", disc_text(ctx.borrowed.weapons_error).c_str());
        // The wrench option is switched off after a failure, whereas gnv_weapons above stays set
        // and is tried again on the next load.
        ctx.play_style.gnv_wrench = 0;
    }
    // The call has to be given an indicator object, but only its result matters here; packs is
    // dropped on return.
    PackIndicators packs;
    if (!apply_borrowed_packs(ctx.borrowed, hero_loaded, ctx.play_style, ctx.hero_import, packs))
        std::fprintf(stderr, "GNV packs unavailable: %s\n", disc_text(ctx.borrowed.packs_error).c_str());
}

// An empty module path or an unreadable module leaves lists empty, and set_layout is still called
// with them.
void set_pause_layout(LevelLoadContext& ctx, const std::string& path) {
    std::vector<MenuList> lists;
    const std::string module_path = level_module_path(path);
    if (!module_path.empty()) {
        const std::vector<std::uint8_t> module = ctx.disc.image.read_file(module_path);
        if (!module.empty()) scan_menu_item_runs(ByteSpan{module.data(), module.size()}, ctx.hud.layout, lists);
    }
    ctx.pause_menu.set_layout(&ctx.hud, std::move(lists));
}

// A one-time request: 0 means none, 1 to 13 picks a set, and it is cleared once worn. Without an
// armor table it stays pending for a later level, so this must run after set_armor_table.
void wear_requested_set(LevelLoadContext& ctx) {
    if (ctx.armor_set == 0 || !ctx.world.armor_table) return;
    if (ctx.armor_set < 0 || ctx.armor_set > 13) return;
    const auto& pieces = ctx.world.armor_table->sets[static_cast<std::size_t>(ctx.armor_set)].pieces;
    // The second arguments do not follow the piece index (0 goes with 1, 1 with 0, 3 with 4), so
    // keep the pairs together when editing.
    ctx.world.wear_armor_piece(pieces[0], 1);
    ctx.world.wear_armor_piece(pieces[1], 0);
    ctx.world.wear_armor_piece(pieces[2], 2);
    ctx.world.wear_armor_piece(pieces[3], 4);
    ctx.armor_set = 0;
}

// Stops at the shorter of the two lists. A weapon with tiers is looked up by its first tier's
// word4 with def.name as the fallback; one without tiers uses def.name directly.
void name_weapons(LevelLoop& loop, const WeaponTables& tables, const LocTable& text) {
    for (std::size_t i = 0; i < loop.weapon_names.size() && i < tables.defs.size(); ++i) {
        const WeaponDef& def = tables.defs[i];
        loop.weapon_names[i] = def.tiers.empty() ? def.name : localized_text(text, def.tiers[0].word4, def.name);
    }
}

void print_object_report(const ObjectWorld& objects, const ObjectCatalog& catalog) {
    std::size_t with_body = 0, crates = 0;
    for (const LevelObject& o : objects.objects) {
        if (o.visible) ++with_body;
        // The range test relies on the crate kinds being numbered without other kinds between
        // these two.
        if (o.kind >= kObjectCrate && o.kind <= kObjectExplosiveCrate) ++crates;
    }
    std::printf("Objects: %zu instances, %zu with a body, %zu crates; %zu models, %zu class records, %zu not decoded\n",
                objects.objects.size(), with_body, crates, catalog.models.size(), catalog.class_records.size(),
                catalog.notes.size());
}

}  // namespace

bool load_level_and_report(LevelLoadContext& ctx, const std::string& path) {
    ctx.view_underwater = false;
    if (!ctx.disc.load_level(path, &ctx.error)) return false;
    if (!build_level_draw_list(ctx.disc.level.content, ctx.level_list, ctx.error)) return false;
    if (ctx.photo) ctx.photo->reset_for_level();
    // Drops the previous level's loop state. When no hero is placed, the loop stays in this fresh
    // state.
    ctx.level_loop = LevelLoop{};

    // Empty hero clips mark the first load; later levels reuse the player assets.
    if (ctx.player.hero_clips.empty() &&
        !load_player_assets(ctx.disc.image, ctx.player, &ctx.error, &ctx.disc.archives))
        return false;
    load_hero_assets(ctx);

    // Actor assets: the encounter enemies and the mechanism assets load before the catalogue.
    ActorAssets& actors = ctx.player.actors;
    if (!load_encounter_enemies(ctx.disc.image, path, actors, ctx.player.textures, ctx.error, &ctx.disc.archives))
        return false;
    if (!MechanismSet::load_assets(ctx.disc.image, ctx.disc.level, actors, ctx.player.textures, &ctx.error,
                                   &ctx.disc.archives))
        return false;
    auto catalog = std::make_shared<ObjectCatalog>();
    if (!catalog->load(ctx.disc.image, ctx.disc.level, ctx.player.textures, &ctx.error, &ctx.disc.archives))
        return false;
    // The catalogue is shared with actors, so it outlives this function. The tables are copied
    // into actors as well, and the world is later given pointers to those copies, not to locals.
    actors.catalog = catalog;
    actors.level_number = catalog->level_number;
    actors.has_weapon_tables = catalog->weapon_tables_found;
    actors.weapon_tables = catalog->weapon_tables;
    actors.has_armor_table = catalog->armor_found != 0;
    actors.armor_table = catalog->armor_table;
    build_enemy_types(ctx.disc.level, actors);

    std::string placement_error;
    ctx.hero_placed = ctx.world.reset_and_place_hero(ctx.disc.level, placement_error, true);
    // Only this level insists on a placed hero. Others carry on without one, skipping the hero
    // block below but still loading audio and render content.
    if (!ctx.hero_placed && path == "/WAD/01.WAD") return fail(ctx, &placement_error);
    // A negative count becomes 0 first, since casting -1 straight to uint32 would give 4294967295.
    ctx.world.ammo_capacity = static_cast<std::uint32_t>(ctx.hud.ammo < 0 ? 0 : ctx.hud.ammo);
    ctx.world.ammo = ctx.world.ammo_capacity;
    set_pause_layout(ctx, path);
    if (actors.has_weapon_tables) ctx.world.bind_weapons(&actors.weapon_tables, catalog->level_number, ctx.all_weapons);
    ctx.world.set_armor_table(actors.has_armor_table ? &actors.armor_table : nullptr, ctx.all_armor);
    wear_requested_set(ctx);

    if (ctx.hero_placed) {
        ctx.world.bind_player_assets(ctx.player.hero_clips, ctx.player);
        ctx.world.strafe_option = ctx.play_style.strafe ? 1 : 0;
        ctx.world.spawn_enemies(ctx.disc.level, actors);
        if (!ctx.level_loop.load(ctx.disc, ctx.disc.level, &ctx.error, actors)) return false;
        ctx.level_loop.setup_objects(ctx.world, *catalog);
        if (actors.has_weapon_tables) name_weapons(ctx.level_loop, actors.weapon_tables, ctx.text);
        print_object_report(ctx.level_loop.objects, *catalog);
        // The start position is used once, and before the dumps and the first update so that both
        // see the hero there.
        if (ctx.has_start_position) {
            ctx.world.teleport_hero(ctx.start_position);
            ctx.has_start_position = false;
        }
        run_level_dumps(ctx.disc.level, ctx.world);
        // Runs the loop for one tick of 1/30 s before the load returns.
        ctx.level_loop.update(ctx.world, 1.0f / 30.0f);
        // The borrowed follow camera's reset is an empty operation here.
        std::printf("Encounters: %zu original actor types, %zu authored placements\n", actors.enemy_types.size(),
                    ctx.world.enemies.size());
    }

    const ArchiveSource source = ctx.disc.archives.source(ctx.disc.image);
    if (!ctx.audio.load(ctx.disc.image, path, &ctx.error, &source)) {
        std::fprintf(stderr, "Audio unavailable: %s\n", disc_text(ctx.error).c_str());
        // Missing sound does not fail the load, so its message must not remain beside a true
        // result.
        ctx.error.clear();
    }
    run_sound_program_dump(ctx.audio);

    // Starting from a new copy keeps player textures from piling up over several loads and leaves
    // the disc's content unchanged. They go after the level's own, which keep their positions:
    // with 40 level textures, the first player texture is number 40.
    ctx.render_content = ctx.disc.level.content;
    for (const NamedImage& t : ctx.player.textures) ctx.render_content.textures.push_back(t);
    std::printf("Native DATA: %s, %zu triangles, %zu placed models, %zu COL faces\n",
                disc_text(ctx.disc.level.wad_path).c_str(), ctx.level_list.indices.size() / 3,
                static_cast<std::size_t>(ctx.level_list.instance_count), ctx.disc.level.world_col.faces.size());
    for (const std::string& note : ctx.disc.level.notes) std::printf("Pending: %s\n", disc_text(note).c_str());
    return true;
}

}  // namespace pel
