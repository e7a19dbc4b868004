#pragma once
// The pause menu drawn over the running game in the disc's own style.
#include "formats/hud_assets.h"
#include "formats/loc_data.h"
#include "ui/pause_menu.h"

namespace pel {

struct World;

inline constexpr std::size_t kPauseLargeLayoutElements = 1392;

// One frame of the current page on ImGui's foreground draw list; changes no state.
// Hints name pad buttons with pad_hints, else keys.
void draw_pause_menu(const PauseMenu& menu, const World& world, const LocTable& text, const HudAssets& hud,
                     bool pad_hints);

}  // namespace pel
