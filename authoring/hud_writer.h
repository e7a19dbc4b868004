#pragma once
// The retail HUD's pieces outside the layout: the icon pack and typeface assets of
// "/GLOBAL.WAD", the glyph metrics in the boot executable and the weapon values
// of the first level's REL module.
#include <array>
#include <cstdint>
#include <vector>

#include "authoring/level_wad_writer.h"

namespace pel::authoring {

inline constexpr const char* kHudIconsAssetName = "C:\\pel\\hud\\HUD_ICONS.PAK";
inline constexpr const char* kHudTypefaceAssetName = "C:\\pel\\hud\\hud_typeface01_16col.gim";

// The two media assets: a PAKK of the icon GIMs and the typeface GIM.
std::vector<LevelAsset> hud_media_files(const std::vector<std::vector<std::uint8_t>>& icon_gims,
                                       const std::vector<std::uint8_t>& typeface_gim);

// Writes the 1,024 metric bytes at 0x7B6A0, growing the executable as needed.
void put_font_metrics(std::vector<std::uint8_t>& boot_executable, const std::array<std::uint8_t, 1024>& metrics);

// Writes the ammunition and weapon icon at their offsets, growing the module as needed.
void put_hud_weapon_values(std::vector<std::uint8_t>& rel, std::int32_t ammo, std::uint32_t weapon_icon);

}  // namespace pel::authoring
