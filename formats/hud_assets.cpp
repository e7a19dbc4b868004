/*
 * Collects the HUD's pieces from a disc image: layout, icons, typeface, glyph metrics and, where
 * the level module is long enough, two starting values. load_hud_assets hands the work to load,
 * which fills a local HudAssets, and only a complete result is moved to the caller. The global
 * archive comes from the caller's source or straight from the image, and both ways end in one
 * header and one span for the media chain.
 */
#include "formats/hud_assets.h"

#include <algorithm>

#include "formats/decode_error.h"
#include "formats/media_chain.h"
#include "formats/pakk.h"
#include "formats/wad.h"

namespace pel {

namespace {

// Appends to `icons` in pack order, so a second pack continues the numbering of the first.
// `icon_bytes` is the caller's running total, which makes the limit hold for all packs together.
bool read_icons(ByteSpan pack, std::vector<GimImage>& icons, std::uint64_t& icon_bytes, std::string& error) {
    std::vector<PakkEntry> entries;
    if (!read_pakk(pack, entries, &error)) return false;
    for (const PakkEntry& e : entries) {
        GimImage icon;
        if (!decode_gim(pack.slice(e.offset, e.size), icon, &error)) return false;
        icon_bytes += icon.rgba.size();
        if (icon_bytes > kHudMaxIconBytes) {
            error = "Retail HUD icons exceed their size limit";
            return false;
        }
        icons.push_back(std::move(icon));
    }
    return true;
}

bool load(const IsoImage& iso, HudAssets& hud, std::string& error, const ArchiveSource* archives) {
    // Messages about a file's contents, its readers' and our own, name the file.
    auto in_file = [&](const char* path) {
        error += in_archive(path);
        return false;
    };
    auto in_global = [&] { return in_file(kGlobalWadPath); };
    std::vector<std::uint8_t> w3d;
    if (!iso.read_file(kHudLayoutPath, w3d, &error)) return false;
    if (!read_hw3d({w3d.data(), w3d.size()}, hud.layout, &error)) return in_file(kHudLayoutPath);
    if (hud.layout.screens.size() < kHudMinScreens || hud.layout.elements.size() < kHudMinElements)
        return decode_fail(&error, "Retail HUD layout lacks the in-game screens/elements" + in_archive(kHudLayoutPath));

    WadHeader header;
    // Declared outside the branch because `data` only views bytes: without a source it points into
    // `unpacked`, which must outlive the reads below.
    std::vector<std::uint8_t> unpacked;
    ByteSpan data;
    if (archives) {
        const ArchivePayload* global = (*archives)(kGlobalWadPath, &error);
        if (!global) return false;  // the source's message names the archive
        header = global->header;
        data = global->span();
    } else {
        std::vector<std::uint8_t> wad;
        if (!iso.read_file(kGlobalWadPath, wad, &error)) return false;
        if (!read_wad_payload({wad.data(), wad.size()}, header, unpacked, &error)) return in_global();
        data = ByteSpan{unpacked.data(), unpacked.size()};
    }
    std::vector<MediaAsset> assets;
    if (!read_media_chain(data, header.sections(), assets, &error)) return in_global();
    bool typeface_found = false;
    std::uint64_t icon_bytes = 0;
    // Assets may name the same bytes; those that do not overlap always fit the payload.
    std::uint64_t media_left = data.size;
    for (const MediaAsset& asset : assets) {
        const ByteSpan bytes = data.slice(asset.offset, asset.size);
        const bool icons = asset.name.ends_with(kHudIconsSuffix);
        if (icons || asset.name.ends_with(kHudTypefaceSuffix)) {
            // With a payload of 1000 bytes, an icon pack of 600 leaves 400, so a typeface of 500
            // is refused.
            if (asset.size > media_left)
                return decode_fail(&error, "Retail HUD media assets overlap" + in_archive(kGlobalWadPath));
            media_left -= asset.size;
        }
        if (icons) {
            if (!read_icons(bytes, hud.icons, icon_bytes, error)) return in_global();
        } else if (asset.name.ends_with(kHudTypefaceSuffix)) {
            if (!decode_gim(bytes, hud.typeface, &error)) return in_global();
            typeface_found = true;
        }
    }

    std::vector<std::uint8_t> exe;
    if (!iso.read_file(kBootExecutablePath, exe, &error)) return false;
    // At least 94 icons also keeps the default weapon icon, 94, a valid 1-based number when the
    // level module supplies none.
    const bool media_found = typeface_found && hud.icons.size() >= kHudMinIcons;
    // The executable must reach 0x7B6A0 + 1024 = 0x7BAA0 bytes before the copy below may run.
    if (!media_found || exe.size() < kFontMetricsAt + kFontMetricsSize)
        return decode_fail(&error, "Retail HUD font/icons/USA font metrics are missing" +
                                       in_archive(media_found ? kBootExecutablePath : kGlobalWadPath));
    std::copy_n(exe.begin() + kFontMetricsAt, kFontMetricsSize, hud.font_metrics.begin());

    // This overload returns an empty vector on failure, so a missing or short module leaves the
    // defaults in place. Once the module is long enough, values out of range fail the whole load.
    const std::vector<std::uint8_t> rel = iso.read_file(kFirstLevelModulePath);
    if (rel.size() >= kHudValuesEnd) {
        const ByteSpan module{rel.data(), rel.size()};
        hud.ammo = module.i32_at(kHudAmmoAt);
        hud.weapon_icon = module.u32_at(kHudWeaponIconAt);
        if (hud.ammo < 1 || hud.ammo > 10000 || hud.weapon_icon == 0 || hud.weapon_icon > hud.icons.size())
            return decode_fail(&error, "Unsupported retail weapon HUD data" + in_archive(kFirstLevelModulePath));
    }

    clear_magenta(hud.typeface);
    for (GimImage& icon : hud.icons) clear_magenta(icon);
    return true;
}

}  // namespace

void clear_magenta(GimImage& image) {
    // The bound leaves a trailing group of fewer than 4 bytes untouched, and an empty picture
    // needs no work.
    for (std::size_t i = 0; i + 4 <= image.rgba.size(); i += 4) {
        std::uint8_t* p = image.rgba.data() + i;
        if (p[0] == 255 && p[1] == 0 && p[2] == 255) p[0] = p[1] = p[2] = p[3] = 0;
    }
}

bool load_hud_assets(const IsoImage& iso, HudAssets& out, std::string& error, const ArchiveSource* archives) {
    HudAssets hud;
    // Saved first, since both the reset of `out` and the final move would overwrite it.
    hud.preview_screen = out.preview_screen;
    out = HudAssets{};
    out.preview_screen = hud.preview_screen;
    if (!load(iso, hud, error, archives)) return false;
    out = std::move(hud);
    error.clear();
    return true;
}

}  // namespace pel
