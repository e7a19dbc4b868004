#pragma once
// The demo disc's retail HUD, front-end module, pause-menu runs and movie header.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "authoring/bink_writer.h"
#include "authoring/demo_disc.h"
#include "authoring/frontend_writer.h"
#include "authoring/hw3d_writer.h"

namespace pel::authoring {

inline constexpr std::uint32_t kDemoHudScreens = 20;
inline constexpr std::uint32_t kDemoHudElements = 1392;  // the pause menu's own layout reads up to element 1391
inline constexpr std::uint32_t kDemoHudIcons = 96;
inline constexpr std::int32_t kDemoHudAmmoValue = 40;
inline constexpr std::uint32_t kDemoHudWeaponIconValue = 94;
inline constexpr std::uint64_t kDemoPauseMenuRunsAt = 0x1B0000;  // inside "/LVL/LEVEL_01.REL"
// In the further levels' modules the runs follow the module's own data, this far past its end
// rounded up to 64.
inline constexpr std::uint64_t kDemoPauseMenuRunsGap = 64;
// The settings pages' rows: row i at y = 53 + 31 i, its label box (79, y - 6)-(283, y + 6) and
// its value box (309, y - 6)-(405, y + 6).
inline constexpr std::uint32_t kDemoPauseSettingsRows = 6;
inline constexpr int demo_pause_row_y(std::uint32_t row) { return 53 + 31 * static_cast<int>(row); }
inline constexpr int kDemoPauseValueLeft = 309;
inline constexpr int kDemoPauseValueRight = 405;
// The options page: its own item and its rows, item i at y = 72 + 31 i with its label box
// (137, y - 6)-(341, y + 6); the GRAPHICS row, which the engine adds, at the next y.
inline constexpr std::uint32_t kDemoOptionsRows = 4;
inline constexpr std::array<std::uint32_t, kDemoOptionsRows> kDemoOptionsPage = {473, 475, 476, 477};
inline constexpr int demo_options_row_y(std::uint32_t row) { return 72 + 31 * static_cast<int>(row); }
// The pause pages' frames and the selected row's highlight (ImGui colours).
inline constexpr std::uint32_t kDemoPauseFrame = 0xFFC0A040u;
inline constexpr std::uint32_t kDemoPauseHighlightTop = 0xE0E06020u;
inline constexpr std::uint32_t kDemoPauseHighlightBottom = 0xE0A04010u;
inline constexpr const char* kDemoMoviePath = "/VID/L01/01A.BIK";
// The title background's left and right halves (RGBA).
inline constexpr std::array<std::uint8_t, 4> kDemoTitleLeft = {200, 60, 20, 255};
inline constexpr std::array<std::uint8_t, 4> kDemoTitleRight = {20, 90, 220, 255};

Hw3dLayout demo_hud_layout();
std::vector<std::vector<std::uint8_t>> demo_hud_icons();  // GIMs with magenta corners
std::vector<std::uint8_t> demo_hud_typeface();           // demo_typeface() as a 16-colour GIM, magenta ground
std::array<std::uint8_t, 1024> demo_font_metrics();
FrontendModule demo_frontend();
std::vector<std::vector<PauseMenuItem>> demo_pause_menu_runs();
// Writes demo_pause_menu_runs() into a level module from the offset on, 64 bytes between the runs,
// growing the module as needed. Every level module carries them: the pause menu scans the current
// level's own module for its item lists.
void put_demo_pause_menu_runs(std::vector<std::uint8_t>& module, std::uint64_t at);
BinkSpec demo_movie();
// Every text the front end, the pause menu and the level panels read that the level
// text table lacks: the menus' labels, values and notes, planet names, armor sets, weapons.
std::vector<std::pair<std::uint32_t, std::string>> demo_screen_texts();

// Adds "/HUD/MAINHUD.W3D", "/LVL/FRONTEND.REL" and the movie; adds the HUD assets
// to the gathered "/GLOBAL.WAD" (section 0), the glyph metrics to "/ZORQ_512.01", the weapon values and the
// pause-menu runs to "/LVL/LEVEL_01.REL" and the screen texts to "/HUD/LOCALDAT.BIN",
// extending the files already on the disc.
void add_demo_hud(DemoDisc& disc);

}  // namespace pel::authoring
