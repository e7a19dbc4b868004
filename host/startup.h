#pragma once
// Start-up steps that read the disc: HUD, font export, front-end data.
#include <filesystem>
#include <string>
#include <vector>

#include "formats/gim.h"
#include "formats/hud_assets.h"
#include "formats/loc_data.h"
#include "input/menu_list.h"
#include "levels/game_disc.h"

namespace pel {

struct FrontendData {
    std::vector<std::uint8_t> module;  // "/LVL/FRONTEND.REL"
    std::vector<NamedImage> images;  // pictures embedded in the front-end module
    LocTable text;                   // "/HUD/LOCALDAT.BIN"
    MenuList title_menu;
    std::string new_game_level;  // "/WAD/%02u.WAD"
};

inline constexpr const char* kFrontendModulePath = "/LVL/FRONTEND.REL";
inline constexpr const char* kLocalTextPath = "/HUD/LOCALDAT.BIN";

// Each throws std::runtime_error with the callee's message on failure.
void open_disc_and_hud(GameDisc& disc, HudAssets& hud, const std::filesystem::path& image_path);
void print_hud_line(const HudAssets& hud);
// Writes "font.png" and "metrics.json" into the folder and prints the export line.
void export_hud_font(const HudAssets& hud, const std::filesystem::path& folder);
// The embedded pictures, the text table and the title menu.
FrontendData read_frontend_data(const GameDisc& disc, bool has_save);
// The New Game level and the "Frontend data:" lines.
void read_new_game(FrontendData& data);

}  // namespace pel
