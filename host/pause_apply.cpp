/*
 * Brings the pause menu's choices into the live game by comparing them with the settings in force
 * and acting on the differences. apply_pause_extras goes through the play-style switches in turn
 * and apply_skin_choice swaps the hero, both through the references in PauseApplyContext. Each
 * notes the player's texture count before it starts, so a different count at the end triggers the
 * scene re-upload, and then runs the sync callback. A borrowed option that fails to load leaves
 * its reason in menu.message. reupload_level_scene rebuilds the renderer's texture list and
 * restarts the loop's timing and input.
 */
#include "host/pause_apply.h"

#include "host/pause_choices.h"
#include "render/renderer.h"

namespace pel {
namespace {

bool hero_loaded(const PlayerAssets& player) { return !player.hero_clips.empty(); }

// A look outside 1 to 3 gives 0, the same value apply_pause_extras falls back to when a wrench
// can't be applied.
std::int32_t wrench_model_of(std::int32_t look) {
    switch (look) {
        case 1: return 118;
        case 2: return 122;
        case 3: return 126;
        default: return 0;
    }
}

// The callback is optional, and calling an empty std::function would throw.
void sync(PauseApplyContext& ctx) {
    if (ctx.sync_pause_extras) ctx.sync_pause_extras();
}

void reupload(PauseApplyContext& ctx) {
    if (ctx.reupload_level_scene) ctx.reupload_level_scene();
}

}  // namespace

void apply_pause_extras(PauseApplyContext& ctx) {
    PauseMenu& menu = ctx.menu;
    PlayStyleSettings& play = ctx.play_style;
    const std::size_t texture_count = ctx.player.textures.size();
    menu.message.clear();
    const bool loaded = hero_loaded(ctx.player);

    if (menu.gnv_camera != play.gnv_camera) {
        play.gnv_camera = menu.gnv_camera;
        // Switching in either direction restarts this camera from the scene camera's angles;
        // without a placed hero there is nothing to start from.
        if (ctx.hero_placed) ctx.gnv_camera.reset(ctx.world, ctx.camera_yaw, ctx.camera_pitch);
    }

    if (menu.booster_pack != play.booster_pack || menu.diver_pack != play.diver_pack) {
        play.booster_pack = menu.booster_pack;
        play.diver_pack = menu.diver_pack;
        // The indicators reach the world only on success, so a refused pack leaves the world's
        // pack state as it was.
        PackIndicators packs;
        if (apply_borrowed_packs(ctx.borrowed, loaded, play, ctx.hero_import, packs)) {
            ctx.world.pack_kind = packs.pack_kind;
            ctx.world.diver_pack = packs.diver_pack;
        } else {
            play.booster_pack = false;
            menu.message = ctx.borrowed.packs_error;
        }
    }

    // The menu is compared with what is really loaded, not with the stored switch. A switch that
    // is on without ready weapons is therefore tried again at each apply.
    const bool weapons_ready = ctx.borrowed.weapons && borrowed_option_ready(*ctx.borrowed.weapons);
    if (menu.gnv_weapons != weapons_ready) {
        play.gnv_weapons = menu.gnv_weapons;
        if (!apply_borrowed_weapons(ctx.borrowed, loaded, play, ctx.hero_import)) {
            play.gnv_weapons = false;
            menu.message = ctx.borrowed.weapons_error;
        }
    }

    bool wrench_changed = false;
    const std::int32_t wrench = wrench_model_of(menu.wrench_look);
    if (wrench != play.gnv_wrench) {
        // Set before the outcome is known: even a failed wrench forces the re-upload below, which
        // the texture count alone might not call for.
        wrench_changed = true;
        play.gnv_wrench = wrench;
        if (!apply_borrowed_wrench(ctx.borrowed, loaded, play, ctx.hero_import)) {
            play.gnv_wrench = 0;
            // The second call applies model 0, so the hero import matches the setting again after
            // the refusal.
            apply_borrowed_wrench(ctx.borrowed, loaded, play, ctx.hero_import);
            menu.message = ctx.borrowed.weapons_error;
        }
    }

    const PresentationSettings preset = gnv_presentation_preset();
    // The menu's switch stands for "equal to the preset". Custom presentation values with the
    // switch off compare as no change and survive; defaults are set only when the preset was in
    // force.
    if (menu.gnv_presentation != presentation_equal(play.presentation, preset))
        play.presentation = menu.gnv_presentation ? preset : PresentationSettings{};

    if (menu.dash_boots != ctx.hero_import.dash_boots) {
        ctx.hero_import.dash_boots = menu.dash_boots;
        // A borrowed hero is loaded again because the boots are part of the import settings it is
        // loaded with.
        if (is_borrowed_model(ctx.hero_import)) load_borrowed_hero(ctx.borrowed, loaded, ctx.hero_import);
        if (!ctx.hidden) {
            std::string ignored;
            write_hero_import_settings(ctx.hero_import_path, ctx.hero_import, &ignored);
        }
    }

    ActorAssets& actors = ctx.player.actors;
    // This works in one direction: once the run's flag is set the block is skipped, and clearing
    // the menu entry takes nothing back. Without a table the flag stays clear, so a later apply
    // can still do it.
    if (menu.all_armor_given && !ctx.all_armor && actors.has_armor_table) {
        ctx.all_armor = true;
        ctx.world.set_armor_table(&actors.armor_table, true);
    }
    if (menu.all_weapons_given && !ctx.all_weapons && actors.has_weapon_tables) {
        ctx.all_weapons = true;
        ctx.world.bind_weapons(&actors.weapon_tables, actors.level_number, true);
    }

    if (!ctx.hidden) {
        std::string error;
        // The write is attempted even after a failed option, but its error is shown only if no
        // earlier message is waiting.
        if (!write_play_style_settings(ctx.play_style_path, play_style_to_write(play, ctx.play_style_in_file), &error) &&
            menu.message.empty())
            menu.message = error;
    }

    if (ctx.player.textures.size() != texture_count || wrench_changed) reupload(ctx);
    sync(ctx);
}

void apply_skin_choice(PauseApplyContext& ctx) {
    PauseMenu& menu = ctx.menu;
    HeroImportSettings& hero = ctx.hero_import;
    const std::int32_t skin = menu.requested_skin;
    const std::size_t texture_count = ctx.player.textures.size();
    menu.message.clear();

    hero.own_controller = menu.requested_own_controller;
    if (skin >= 0 && skin < kHeroSkinCount) {
        std::string error;
        if (load_hero_skin(ctx.disc.image, skin, ctx.player, &error)) {
            hero.model = "pel";
            hero.skin = skin;
            ctx.borrowed.hero.reset();
        } else {
            menu.message = error;
        }
    } else {
        // The copy is taken after own_controller was stored, so a rollback restores the model,
        // animations and armor but keeps the new controller choice for the run.
        const HeroImportSettings kept = hero;
        hero.model = skin == 8 ? "bkl" : skin == 9 ? "vng1" : "gnv";
        hero.animations = hero.model;
        hero.armor = menu.requested_armor;
        const bool loaded = hero_loaded(ctx.player);
        load_borrowed_hero(ctx.borrowed, loaded, hero);
        // The outcome is read from the borrowed hero itself. If it isn't ready, the old settings
        // return, and a previously borrowed model has to be loaded again because the attempt may
        // have replaced it.
        if (!ctx.borrowed.hero || !borrowed_option_ready(*ctx.borrowed.hero)) {
            hero = kept;
            if (is_borrowed_model(hero)) load_borrowed_hero(ctx.borrowed, loaded, hero);
            menu.message = kBorrowedHeroNeedsDisc;
        }
    }

    // An empty message means the choice took hold; a refused skin never reaches the file.
    if (!ctx.hidden && menu.message.empty()) {
        std::string error;
        if (!write_hero_import_settings(ctx.hero_import_path, hero, &error)) menu.message = error;
    }
    if (ctx.player.textures.size() != texture_count) reupload(ctx);
    sync(ctx);
}

void reupload_level_scene(LevelSceneUpload& up) {
    // The level's textures come first and the player's follow, so with 200 level textures the
    // player's texture 3 sits at index 203. Assigning the list anew also drops entries appended by
    // an earlier upload.
    up.render_content.textures = up.level.content.textures;
    for (const NamedImage& t : up.player.textures) up.render_content.textures.push_back(t);
    if (up.renderer) {
        std::string error;
        if (!up.renderer->upload_level(up.level_list, up.render_content, &error)) up.menu.message = error;
    }
    // The fixed-step clock must not catch up the time the upload took.
    if (up.frame_reference) *up.frame_reference = std::chrono::steady_clock::now();
    if (up.menu_pad) up.menu_pad->reset();
    if (up.key_repeat) *up.key_repeat = KeyRepeat{};
    if (up.input_hold) *up.input_hold = true;
}

}  // namespace pel
