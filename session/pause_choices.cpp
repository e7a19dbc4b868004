/*
 * Moves play extras between the running settings and the pause menu, and decides which values
 * reach the settings file when an option is off only for this run.
 */
#include "session/pause_choices.h"

namespace pel {

void sync_pause_extras(PauseMenu& menu, const PlayStyleSettings& play_style, const HeroImportSettings& hero_import,
                       const PlayerAssets& player, bool all_weapons, bool all_armor) {
    menu.gnv_camera = play_style.gnv_camera;
    menu.booster_pack = play_style.booster_pack;
    menu.diver_pack = play_style.diver_pack;
    menu.gnv_weapons = false;
    menu.gnv_presentation = presentation_equal(play_style.presentation, gnv_presentation_preset());
    menu.dash_boots = hero_import.dash_boots;
    menu.all_weapons_given = all_weapons;
    menu.all_armor_given = all_armor;
    // The reverse of wrench_model_of in pause_apply.cpp; an unknown model shows as look 0.
    switch (play_style.gnv_wrench) {
        case 118: menu.wrench_look = 1; break;
        case 122: menu.wrench_look = 2; break;
        case 126: menu.wrench_look = 3; break;
        default: menu.wrench_look = 0; break;
    }
    menu.current_skin = 0;
    menu.current_armor = 0;
    menu.current_own_controller = false;
    // Taken from the loaded player, not from the settings.
    menu.current_skin = player.skin;
    menu.current_own_controller = hero_import.own_controller;
}

PlayStyleSettings play_style_to_write(const PlayStyleSettings& current, const PlayStyleSettings& as_read) {
    PlayStyleSettings out = current;
    // With 1 in the file and the option off now, 1 is written again. A wrench of 118 replaces a
    // saved 122, but 0 keeps 122. Strafe and the diver pack are written as they are.
    if (!out.gnv_camera) out.gnv_camera = as_read.gnv_camera;
    if (!out.gnv_weapons) out.gnv_weapons = as_read.gnv_weapons;
    if (!out.booster_pack) out.booster_pack = as_read.booster_pack;
    if (out.gnv_wrench == 0) out.gnv_wrench = as_read.gnv_wrench;  // a level load sets it back to 0
    return out;
}

}  // namespace pel
