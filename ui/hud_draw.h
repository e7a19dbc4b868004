#pragma once
// The in-game HUD: the disc's HUD screens, the weapon and bolt icons, the counters and the bars.
#include "formats/hud_assets.h"

namespace pel {

struct World;

// Draws onto ImGui's foreground draw list of the current frame.
void draw_hud(const HudAssets& hud, const World& world);

}  // namespace pel
