#pragma once
// Start-up steps that read the disc: the HUD line, font export, front-end data.
#include <filesystem>
#include <string>
#include <vector>

#include "formats/hud_assets.h"
#include "levels/game_disc.h"
#include "session/frontend_data.h"

namespace pel {

// Each throws std::runtime_error with the callee's message on failure.
void print_hud_line(const HudAssets& hud);
// Writes "font.png" and "metrics.json" into the folder and prints the export line.
void export_hud_font(const HudAssets& hud, const std::filesystem::path& folder);
// The embedded pictures, the text table and the title menu.
FrontendData read_frontend_data(const GameDisc& disc, bool has_save);
// The New Game level and the "Frontend data:" lines.
void read_new_game(FrontendData& data);

}  // namespace pel
