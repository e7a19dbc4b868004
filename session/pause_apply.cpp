/*
 * Applies what the player chose in the pause menu to the settings, the borrowed assets and the
 * world. Both entry points clear the menu's message, try the changes, and on a failed load restore
 * a usable setting and leave the reason in the message. They then write the settings files unless
 * the session is hidden, upload the scene again if the textures changed, and finally sync the menu
 * so that it shows what really took effect.
 */
#include "session/pause_apply.h"

#include "session/game_session.h"
#include "session/pause_choices.h"

namespace pel {
namespace {

bool hero_loaded(const PlayerAssets& player) { return !player.hero_clips.empty(); }

// The reverse of the switch in sync_pause_extras, so the two must change together: look 2 becomes
// 122 here and 122 becomes look 2 there. An unknown look gives 0, no borrowed wrench.
std::int32_t wrench_model_of(std::int32_t look) {
    switch (look) {
        case 1: return 118;
        case 2: return 122;
        case 3: return 126;
        default: return 0;
    }
}

}  // namespace

void apply_pause_extras(GameSession& s) {
    PauseMenu& menu = s.pause_menu;
    PlayStyleSettings& play = s.settings.play_style;
    // Taken before any load, so that the comparison at the end notices textures added in between.
    const std::size_t texture_count = s.player_.textures.size();
    menu.message.clear();
    const bool loaded = hero_loaded(s.player_);

    if (menu.gnv_camera != play.gnv_camera) {
        play.gnv_camera = menu.gnv_camera;
        if (s.hero_placed()) s.gnv_camera.reset(s.world, s.camera_yaw, s.camera_pitch);
    }

    // The two packs are applied in one call, so a change to either passes both. The world's
    // indicators are touched only on success.
    if (menu.booster_pack != play.booster_pack || menu.diver_pack != play.diver_pack) {
        play.booster_pack = menu.booster_pack;
        play.diver_pack = menu.diver_pack;
        PackIndicators packs;
        if (apply_borrowed_packs(s.borrowed, loaded, play, s.settings.hero_import, packs)) {
            s.world.pack_kind = packs.pack_kind;
            s.world.diver_pack = packs.diver_pack;
        } else {
            play.booster_pack = false;
            menu.message = s.borrowed.packs_error;
        }
    }

    // Compared with what is loaded, not with the setting: the setting can be on while its weapons
    // failed to load, and asking for them must then still start a new attempt.
    const bool weapons_ready = s.borrowed.weapons && borrowed_option_ready(*s.borrowed.weapons);
    if (menu.gnv_weapons != weapons_ready) {
        play.gnv_weapons = menu.gnv_weapons;
        if (!apply_borrowed_weapons(s.borrowed, loaded, play, s.settings.hero_import)) {
            play.gnv_weapons = false;
            menu.message = s.borrowed.weapons_error;
        }
    }

    bool wrench_changed = false;
    const std::int32_t wrench = wrench_model_of(menu.wrench_look);
    if (wrench != play.gnv_wrench) {
        wrench_changed = true;
        play.gnv_wrench = wrench;
        if (!apply_borrowed_wrench(s.borrowed, loaded, play, s.settings.hero_import)) {
            // Applied a second time with 0 so that the borrowed state matches the restored
            // setting. wrench_changed stays true, which still forces the upload below.
            play.gnv_wrench = 0;
            apply_borrowed_wrench(s.borrowed, loaded, play, s.settings.hero_import);
            menu.message = s.borrowed.weapons_error;
        }
    }

    const PresentationSettings preset = gnv_presentation_preset();
    // Custom values that differ from the preset read as off and survive while the switch is
    // untouched. Turning the preset off gives the defaults, not the values held before it.
    if (menu.gnv_presentation != presentation_equal(play.presentation, preset))
        play.presentation = menu.gnv_presentation ? preset : PresentationSettings{};

    // This option is stored in the hero import file, apart from the play style. A write error does
    // not replace an earlier message about a failed load.
    if (menu.dash_boots != s.settings.hero_import.dash_boots) {
        s.settings.hero_import.dash_boots = menu.dash_boots;
        if (is_borrowed_model(s.settings.hero_import)) load_borrowed_hero(s.borrowed, loaded, s.settings.hero_import);
        std::string error;
        if (!s.hidden && !write_hero_import_settings(s.settings.hero_import_path, s.settings.hero_import, &error) &&
            menu.message.empty())
            menu.message = error;
    }

    ActorAssets& actors = s.player_.actors;
    // Armour and weapons can be given but not taken back here. The start flags remember it, so
    // load_level passes them on for later levels too.
    if (menu.all_armor_given && !s.start.all_armor && actors.has_armor_table) {
        s.start.all_armor = true;
        s.world.set_armor_table(&actors.armor_table, true);
    }
    if (menu.all_weapons_given && !s.start.all_weapons && actors.has_weapon_tables) {
        s.start.all_weapons = true;
        s.world.bind_weapons(&actors.weapon_tables, actors.level_number, true);
    }

    if (!s.hidden) {
        std::string error;
        // Merged with the record from the file, so options that are off at the moment do not erase
        // what the player had saved.
        const PlayStyleSettings to_write = play_style_to_write(play, s.play_style_in_file);
        if (!write_play_style_settings(s.settings.play_style_path, to_write, &error) &&
            menu.message.empty())
            menu.message = error;
    }

    // A changed wrench uploads the scene even when the number of textures is the same.
    if (s.player_.textures.size() != texture_count || wrench_changed) s.reupload_level_scene();
    s.sync_pause_extras();
}

void apply_skin_choice(GameSession& s) {
    PauseMenu& menu = s.pause_menu;
    HeroImportSettings& hero = s.settings.hero_import;
    const std::int32_t skin = menu.requested_skin;
    const std::size_t texture_count = s.player_.textures.size();
    menu.message.clear();

    // Stored before either branch, so the copy restored after a failed borrowed hero already
    // contains the new value.
    hero.own_controller = menu.requested_own_controller;
    if (skin >= 0 && skin < kHeroSkinCount) {
        std::string error;
        // The model and skin settings change only after the skin has loaded, so a failure leaves
        // them as they were.
        if (load_hero_skin(s.disc_.image, skin, s.player_, &error)) {
            hero.model = "pel";
            hero.skin = skin;
            s.borrowed.hero.reset();
        } else {
            menu.message = error;
        }
    } else {
        // load_borrowed_hero reads its choice from the settings, so they are changed first and
        // this copy is the way back. Success is judged by the borrowed hero being ready; otherwise
        // the former borrowed hero, if there was one, is loaded again.
        const HeroImportSettings kept = hero;
        hero.model = skin == 8 ? "bkl" : skin == 9 ? "vng1" : "gnv";
        hero.animations = hero.model;
        hero.armor = menu.requested_armor;
        const bool loaded = hero_loaded(s.player_);
        load_borrowed_hero(s.borrowed, loaded, hero);
        if (!s.borrowed.hero || !borrowed_option_ready(*s.borrowed.hero)) {
            hero = kept;
            if (is_borrowed_model(hero)) load_borrowed_hero(s.borrowed, loaded, hero);
            menu.message = kBorrowedHeroNeedsDisc;
        }
    }

    // A choice that failed is not saved, and neither is the controller option chosen with it.
    if (!s.hidden && menu.message.empty()) {
        std::string error;
        if (!write_hero_import_settings(s.settings.hero_import_path, hero, &error)) menu.message = error;
    }
    if (s.player_.textures.size() != texture_count) s.reupload_level_scene();
    s.sync_pause_extras();
}

}  // namespace pel
