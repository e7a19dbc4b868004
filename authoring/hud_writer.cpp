/*
 * Prepares the HUD's data for three destinations: asset entries for a WAD, a metrics table in the
 * executable and two values in a level module. The put functions change the caller's buffer in
 * place and lengthen it only when it is too short.
 */
#include "authoring/hud_writer.h"

#include <algorithm>

#include "authoring/byte_writer.h"
#include "authoring/pakk_writer.h"
#include "formats/hud_assets.h"

namespace pel::authoring {

std::vector<LevelAsset> hud_media_files(const std::vector<std::vector<std::uint8_t>>& icon_gims,
                                       const std::vector<std::uint8_t>& typeface_gim) {
    return {{0x00D00001, kHudIconsAssetName, write_pakk(icon_gims)},
            {0x00D00002, kHudTypefaceAssetName, typeface_gim}};
}

void put_font_metrics(std::vector<std::uint8_t>& boot_executable, const std::array<std::uint8_t, 1024>& metrics) {
    if (boot_executable.size() < kFontMetricsAt + kFontMetricsSize) boot_executable.resize(kFontMetricsAt + kFontMetricsSize);
    std::copy(metrics.begin(), metrics.end(), boot_executable.begin() + kFontMetricsAt);
}

// The buffer is moved into the writer and back, which avoids copying the module. Negative
// ammunition keeps its two's complement bits.
void put_hud_weapon_values(std::vector<std::uint8_t>& rel, std::int32_t ammo, std::uint32_t weapon_icon) {
    ByteWriter w{std::move(rel)};
    w.pad_to(kHudValuesEnd);
    w.put_u32(kHudAmmoAt, static_cast<std::uint32_t>(ammo));
    w.put_u32(kHudWeaponIconAt, weapon_icon);
    rel = std::move(w.bytes);
}

}  // namespace pel::authoring
