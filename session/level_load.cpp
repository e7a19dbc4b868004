/*
 * Turns a level path into a running session: disc content and draw list first, then hero, enemy,
 * mechanism and catalogue assets, then the world, the level loop, audio and textures. load_level
 * drives the sequence, and the helpers above it handle single stages. Tables travel from the
 * catalogue into player_.actors, and the world is given their addresses there. A failure in the
 * core assets ends the load with an error, while borrowed options and audio print a message and
 * let it go on.
 */
#include "session/level_load.h"

#include <cstdio>

#include "formats/decode_error.h"
#include "formats/disc_text.h"
#include "formats/menu_item_runs.h"
#include "session/game_session.h"
#include "session/level_dumps.h"
#include "levels/object_catalog.h"
#include "mechanisms/mechanism_set.h"
#include "scene/level_draw_list.h"
#include "ui/pause_menu.h"
#include "world/enemy_types.h"

namespace pel {

// For "/WAD/01.WAD" characters 5 and 6 are "01", which gives "/LVL/LEVEL_01.REL". The size check
// keeps substr from throwing or returning a shortened number.
std::string level_module_path(const std::string& level_path) {
    if (level_path.size() < 7) return {};
    return "/LVL/LEVEL_" + level_path.substr(5, 2) + ".REL";
}

namespace {

// The skin and the borrowed options; gives the world's pack indicators, which the
// world's reset would clear if set now.
PackIndicators load_hero_assets(GameSession& s, const IsoImage& image, PlayerAssets& player) {
    HeroImportSettings& hero_import = s.settings.hero_import;
    PlayStyleSettings& play_style = s.settings.play_style;
    // player.skin is the skin already loaded, so reloading a level with the same skin costs
    // nothing here. On failure the setting drops to 0 and the load goes on.
    if (hero_import.model == "pel" && hero_import.skin != player.skin) {
        std::string skin_error;
        if (!load_hero_skin(image, hero_import.skin, player, &skin_error)) {
            std::fprintf(stderr, "Hero skin %d unavailable: %s\n", hero_import.skin, disc_text(skin_error).c_str());
            hero_import.skin = 0;
        }
    }
    // Taken after the base assets are loaded; the borrowed options below all receive it.
    const bool hero_loaded = !player.hero_clips.empty();
    // Once hero_tried is set, later level loads do not try the borrowed hero again from here.
    if (!s.borrowed.hero_tried && is_borrowed_model(hero_import))
        load_borrowed_hero(s.borrowed, hero_loaded, hero_import);
    if (play_style.gnv_weapons && !apply_borrowed_weapons(s.borrowed, hero_loaded, play_style, hero_import))
        std::fprintf(stderr, "GNV weapons unavailable: %s\n", disc_text(s.borrowed.weapons_error).c_str());
    // 0 means no borrowed wrench. A failure puts the setting back to 0, and its text comes from
    // weapons_error, which the weapons also use.
    if (play_style.gnv_wrench != 0 && !apply_borrowed_wrench(s.borrowed, hero_loaded, play_style, hero_import)) {
        std::fprintf(stderr, "GNV wrench unavailable: %s\n", disc_text(s.borrowed.weapons_error).c_str());
        play_style.gnv_wrench = 0;
    }
    PackIndicators packs;
    if (!apply_borrowed_packs(s.borrowed, hero_loaded, play_style, hero_import, packs))
        std::fprintf(stderr, "GNV packs unavailable: %s\n", disc_text(s.borrowed.packs_error).c_str());
    return packs;
}

// A path too short for a module name, or a module that reads as empty, leaves the lists empty, and
// set_layout is still called with them. The span only views the module's bytes, so the scan has to
// run while that vector is alive.
void set_pause_layout(GameSession& s, const std::string& path) {
    std::vector<MenuList> lists;
    const std::string module_path = level_module_path(path);
    if (!module_path.empty()) {
        const std::vector<std::uint8_t> module = s.disc().image.read_file(module_path);
        if (!module.empty()) scan_menu_item_runs(ByteSpan{module.data(), module.size()}, s.hud.layout, lists);
    }
    s.pause_menu.set_layout(&s.hud, std::move(lists));
}

// Puts on the armour set asked for at the start, once. Without an armour table the request stays
// pending, so a later level that has one can still fulfil it; after wearing, the 0 stops the next
// load from repeating it. Needs set_armor_table to have run first.
void wear_requested_set(GameSession& s) {
    if (s.start.armor_set == 0 || !s.world.armor_table) return;
    if (s.start.armor_set < 0 || s.start.armor_set > 13) return;
    const auto& pieces = s.world.armor_table->sets[static_cast<std::size_t>(s.start.armor_set)].pieces;
    // The second argument does not follow the piece order: pieces 0, 1, 2 and 3 go with 1, 0, 2
    // and 4.
    s.world.wear_armor_piece(pieces[0], 1);
    s.world.wear_armor_piece(pieces[1], 0);
    s.world.wear_armor_piece(pieces[2], 2);
    s.world.wear_armor_piece(pieces[3], 4);
    s.start.armor_set = 0;
}

void name_weapons(LevelLoop& loop, const WeaponTables& tables, const LocTable& text) {
    // Bounded by both arrays, since their lengths are independent. A weapon without tiers has no
    // text id to look up and takes its plain name.
    for (std::size_t i = 0; i < loop.weapon_names.size() && i < tables.defs.size(); ++i) {
        const WeaponDef& def = tables.defs[i];
        loop.weapon_names[i] = def.tiers.empty() ? def.name : localized_text(text, def.tiers[0].word4, def.name);
    }
}

void print_object_report(const ObjectWorld& objects, const ObjectCatalog& catalog) {
    std::size_t with_body = 0, crates = 0;
    for (const LevelObject& o : objects.objects) {
        if (o.visible) ++with_body;
        // An inclusive range over the kind values, so kinds numbered between the two constants
        // count as crates too. Crates are counted whether or not they are visible.
        if (o.kind >= kObjectCrate && o.kind <= kObjectExplosiveCrate) ++crates;
    }
    std::printf("Objects: %zu instances, %zu with a body, %zu crates; %zu models, %zu class records, %zu not decoded\n",
                objects.objects.size(), with_body, crates, catalog.models.size(), catalog.class_records.size(),
                catalog.notes.size());
}

}  // namespace

SessionResult GameSession::load_level(const std::string& path) {
    view_underwater = false;
    std::string error;
    // Captures error by reference, so it returns whatever text the latest failing call left there.
    const auto failed = [&error] { return SessionResult::failure(error); };
    if (!disc_.load_level(path, &error)) return failed();
    // The scene's messages are about the level archive's contents: they name it.
    if (!build_level_draw_list(disc_.level.content, level_list_, error))
        return SessionResult::failure(error + in_archive(disc_.level.wad_path));
    // Reached only after the content and draw list are ready; an earlier failure leaves the photo
    // state and the level loop as they were.
    photo.reset_for_level();
    level_loop = LevelLoop{};

    // The player's assets outlive a level: with hero clips present, a later load skips this step.
    // load_hero_assets must follow, because it compares the loaded skin and checks for the clips.
    if (player_.hero_clips.empty() && !load_player_assets(disc_.image, player_, &error, &disc_.archives))
        return failed();
    const PackIndicators packs = load_hero_assets(*this, disc_.image, player_);

    // Actor assets: the encounter enemies and the mechanism assets load before the catalogue.
    ActorAssets& actors = player_.actors;
    if (!load_encounter_enemies(disc_.image, path, actors, player_.textures, error, &disc_.archives)) return failed();
    if (!MechanismSet::load_assets(disc_.image, disc_.level, actors, player_.textures, &error, &disc_.archives))
        return failed();
    // Shared ownership: actors keeps the catalogue alive after this function returns, while the
    // code below goes on using it directly.
    auto catalog = std::make_shared<ObjectCatalog>();
    if (!catalog->load(disc_.image, disc_.level, player_.textures, &error, &disc_.archives)) return failed();
    actors.catalog = catalog;
    actors.level_number = catalog->level_number;
    actors.has_weapon_tables = catalog->weapon_tables_found;
    actors.weapon_tables = catalog->weapon_tables;
    actors.has_armor_table = catalog->armor_found != 0;
    actors.armor_table = catalog->armor_table;
    build_enemy_types(disc_.level, actors);

    std::string placement_error;
    world.debug = debug;  // a world swapped in by a whole-level load has none yet
    hero_placed_ = world.reset_and_place_hero(disc_.level, placement_error, true);
    world.pack_kind = packs.pack_kind;
    world.diver_pack = packs.diver_pack;
    // Only the level at this path treats an unplaced hero as fatal. Others go on without the hero
    // block below but still get their audio and textures.
    if (!hero_placed_ && path == "/WAD/01.WAD") return SessionResult::failure(placement_error);
    // A negative count becomes 0 before the cast; -1 would otherwise turn into 4294967295. The
    // hero starts with full ammo.
    world.ammo_capacity = static_cast<std::uint32_t>(hud.ammo < 0 ? 0 : hud.ammo);
    world.ammo = world.ammo_capacity;
    set_pause_layout(*this, path);
    if (actors.has_weapon_tables) world.bind_weapons(&actors.weapon_tables, catalog->level_number, start.all_weapons);
    // A null table tells wear_requested_set on the next line that this level has no armour, so the
    // order of the two calls matters.
    world.set_armor_table(actors.has_armor_table ? &actors.armor_table : nullptr, start.all_armor);
    wear_requested_set(*this);

    if (hero_placed_) {
        world.bind_player_assets(player_.hero_clips, player_);
        world.assets = &player_;
        world.strafe_option = settings.play_style.strafe ? 1 : 0;
        world.spawn_enemies(disc_.level, actors);
        if (!level_loop.load(disc_, disc_.level, &error, actors)) return failed();
        // Fills the loop's objects before print_object_report counts them. The weapon names also
        // have to be set on each load, because level_loop was replaced by a fresh one above.
        level_loop.setup_objects(world, *catalog);
        if (actors.has_weapon_tables) name_weapons(level_loop, actors.weapon_tables, frontend.text);
        print_object_report(level_loop.objects, *catalog);
        // Used once: clearing the flag keeps the next level from moving its hero to the same spot.
        // The move comes before the dumps and the first update, so both see the hero there.
        if (start.has_position) {
            world.teleport_hero(start.position);
            start.has_position = false;
        }
        run_level_dumps(disc_.level, world);
        level_loop.update(world, 1.0f / 30.0f);
        // The borrowed follow camera's reset is an empty operation here.
        std::printf("Encounters: %zu original actor types, %zu authored placements\n", actors.enemy_types.size(),
                    world.enemies.size());
    }

    const ArchiveSource source = disc_.archives.source(disc_.image);
    std::string audio_error;
    // Missing audio is reported but does not fail the load.
    if (!audio.load(disc_.image, path, &audio_error, &source, debug))
        std::fprintf(stderr, "Audio unavailable: %s\n", disc_text(audio_error).c_str());
    run_sound_program_dump(audio);

    // Comes after the loaders that receive player_.textures, so the textures they add are
    // included.
    rebuild_render_textures();
    // Three indices make one triangle, so 36 indices are reported as 12.
    std::printf("Native DATA: %s, %zu triangles, %zu placed models, %zu COL faces\n",
                disc_text(disc_.level.wad_path).c_str(), level_list_.indices.size() / 3,
                static_cast<std::size_t>(level_list_.instance_count), disc_.level.world_col.faces.size());
    for (const std::string& note : disc_.level.notes) std::printf("Pending: %s\n", disc_text(note).c_str());
    return {};
}

}  // namespace pel
