#pragma once
// The retail HUD as the engine loads it at start-up: layout, icons, typeface,
// glyph metrics and the two values the HUD shows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/archive_payload.h"
#include "formats/gim.h"
#include "formats/hw3d.h"
#include "formats/iso_image.h"

namespace pel {

struct HudAssets {
    HudLayout layout;
    GimImage typeface;
    std::array<std::uint8_t, 1024> font_metrics{};  // 256 entries of 4 bytes
    std::vector<GimImage> icons;
    std::uint32_t weapon_icon = 94;
    std::int32_t ammo = 40;
    // Fields of the host, kept by load_hud_assets.
    std::int32_t preview_screen = -1;  // the one HUD screen to draw; -1 = none
    // Texture names of the window run (0 and empty until uploaded): icon n is icon_textures[n - 1].
    std::uint32_t typeface_texture = 0;
    std::vector<std::uint32_t> icon_textures;
};

inline constexpr const char* kHudLayoutPath = "/HUD/MAINHUD.W3D";
inline constexpr const char* kGlobalWadPath = "/GLOBAL.WAD";
inline constexpr const char* kBootExecutablePath = "/ZORQ_512.01";
inline constexpr const char* kFirstLevelModulePath = "/LVL/LEVEL_01.REL";
inline constexpr const char* kHudIconsSuffix = "HUD_ICONS.PAK";
inline constexpr const char* kHudTypefaceSuffix = "hud_typeface01_16col.gim";

inline constexpr std::uint64_t kFontMetricsAt = 0x7B6A0;
inline constexpr std::uint64_t kFontMetricsSize = 1024;
inline constexpr std::uint64_t kHudAmmoAt = 2035752;
inline constexpr std::uint64_t kHudWeaponIconAt = 2035760;
inline constexpr std::uint64_t kHudValuesEnd = 2035764;
inline constexpr std::size_t kHudMinIcons = 94;
// The in-game HUD draws screens up to 17 and elements up to 73.
inline constexpr std::size_t kHudMinScreens = 18;
inline constexpr std::size_t kHudMinElements = 74;
// Decoded icon pixels, all icons together.
inline constexpr std::uint64_t kHudMaxIconBytes = 256ull << 20;

// On failure the output stays in its reset state: empty layout, typeface and icons,
// zero metrics, weapon icon 94 and ammunition 40. The host's fields keep their values.
// With a source, "/GLOBAL.WAD" comes from it.
bool load_hud_assets(const IsoImage& iso, HudAssets& out, std::string& error, const ArchiveSource* archives = nullptr);

// Magenta (255, 0, 255) pixels become transparent black, whatever their alpha.
void clear_magenta(GimImage& image);

}  // namespace pel
