#pragma once
// Carrying the run's play extras and hero choice into the pause menu's pages.
#include "session/hero_import_settings.h"
#include "session/play_style_settings.h"
#include "ui/pause_menu.h"
#include "world/player_assets.h"

namespace pel {

// Fills the extras and skin pages from the current state. Borrowed weapons and
// heroes are never loaded in this build, so they always read as off.
void sync_pause_extras(PauseMenu& menu, const PlayStyleSettings& play_style, const HeroImportSettings& hero_import,
                       const PlayerAssets& player, bool all_weapons, bool all_armor);

// The record to write to the play-style file: the current values, except that an
// option this build forces off (the follow camera, the borrowed weapons, the
// booster pack, the borrowed wrench) keeps the value the file held while it is off.
PlayStyleSettings play_style_to_write(const PlayStyleSettings& current, const PlayStyleSettings& as_read);

}  // namespace pel
