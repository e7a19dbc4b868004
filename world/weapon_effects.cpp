/*
 * Reads weapon effect values from fixed offsets of a game module, turns six texture ids into
 * indices of a shared image list, and draws beams, glows and flashes with them.
 * load_weapon_effects reads the file, has parse check and fill a local table, then resolves the
 * textures and copies the table out on success. The draw functions use the stored indices, so they
 * depend on a completed load and on the image list keeping its order.
 */
#include "formats/decode_error.h"
#include "world/weapon_effects.h"

#include <algorithm>
#include <cmath>

namespace pel {
namespace {

// Byte offsets of a template's seven floats and its colour, and its count.
struct TemplateLayout {
    std::uint32_t size_min, size_max, life_min, life_max, speed_min, speed_max, gravity, colour, count;
};
// The second row lies 40 bytes after the first, except for size_max and colour, which lie 8 bytes
// after. One base offset with a stride would therefore not fit, and each field has its own.
constexpr TemplateLayout kTemplates[2] = {
    {2126440, 2215224, 2126448, 2126452, 2126456, 2126460, 2126472, 2215228, 20},
    {2126480, 2215232, 2126488, 2126492, 2126496, 2126500, 2126512, 2215236, 7},
};

// Both ends are inclusive, so a gravity or speed of 0 passes while a negative one fails.
bool in_range(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

bool WeaponEffectTable::parse(ByteSpan module, WeaponEffectTable& out, std::string* error) {
    // The size is tested first, so the fixed reads stay inside the module: the last one ends at
    // byte 2215240, below the minimum size. The three known words then tie the offsets to the one
    // layout they were written for.
    if (module.size < kWeaponEffectModuleMinSize || module.u32_at(595584) != 0x2CC200CBu ||
        module.u32_at(2215084) != 0x148A88u || module.u32_at(2215128) != 0x14D660u)
        return decode_fail(error, "Unsupported Pellamore weapon-effect table revision");

    WeaponEffectTable t;
    // Word i sits at 2163224 + 4 * i, so word 31, the id of the first texture, is read at 2163348.
    for (std::size_t i = 0; i < kWeaponEffectWordCount; ++i) t.words[i] = module.u32_at(kWeaponEffectWordsAt + 4 * i);
    t.muzzle = {module.f32_at(2214672), module.f32_at(2214676), module.f32_at(2214680)};
    // The OR raises the alpha in the top byte to at least 0xC8, or 200 of 255, and leaves the
    // colour bits alone.
    t.glow_colour = module.u32_at(2215184) | 0xC8000000u;
    t.trail_colour = module.u32_at(2215196);
    t.colour3 = module.u32_at(2215220);
    t.flash_size = module.f32_at(2215192);
    t.trail_width = module.f32_at(2215212);
    for (int n = 0; n < 2; ++n) {
        const TemplateLayout& l = kTemplates[n];
        ParticleTemplate& p = t.templates[n];
        p.size_min = module.f32_at(l.size_min);
        p.size_max = module.f32_at(l.size_max);
        p.life_min = module.f32_at(l.life_min);
        p.life_max = module.f32_at(l.life_max);
        p.speed_min = module.f32_at(l.speed_min);
        p.speed_max = module.f32_at(l.speed_max);
        p.gravity = module.f32_at(l.gravity);
        p.colour = module.u32_at(l.colour);
        p.count = l.count;
        for (float v : {p.size_min, p.size_max, p.life_min, p.life_max, p.speed_min, p.speed_max, p.gravity})
            if (!in_range(v, 0.0f, 128.0f)) return decode_fail(error, "Invalid weapon particle template");
        // Equal ends are accepted as a fixed value, but a lifetime must be above zero.
        if (p.life_min <= 0.0f || p.life_min > p.life_max || p.speed_min > p.speed_max || p.size_min > p.size_max)
            return decode_fail(error, "Invalid weapon particle range");
    }
    for (float v : {t.flash_size, t.trail_width})
        if (!(std::isfinite(v) && v > 0.0f && v <= 8.0f)) return decode_fail(error, "Invalid weapon effect size");
    for (float v : t.muzzle)
        if (!(std::isfinite(v) && std::fabs(v) <= 8.0f)) return decode_fail(error, "Invalid weapon muzzle");

    // The module holds texture ids, not list indices, so the caller's indices are carried over
    // before the whole table is replaced.
    t.textures = out.textures;
    out = t;
    if (error) error->clear();
    return true;
}

bool load_weapon_effects(const IsoImage& iso, std::span<const GdeEntry> assets, std::vector<NamedImage>& textures,
                         WeaponEffectTable& out, std::string* error, const ArchiveCache* archives) {
    // Done before the first possible failure, so a failed load leaves -1 in the slots rather than
    // indices from an earlier load.
    out.textures = {-1, -1, -1, -1, -1, -1};
    std::vector<std::uint8_t> module;
    if (!iso.read_file(kWeaponEffectModulePath, module, error)) return false;
    WeaponEffectTable table;
    if (!WeaponEffectTable::parse({module.data(), module.size()}, table, error)) {
        if (error) *error += in_archive(kWeaponEffectModulePath);  // its messages are about the module
        return false;
    }

    for (std::size_t i = 0; i < 6; ++i) {
        const std::uint32_t id = table.words[kWeaponEffectTextureWords[i]];
        // Images appended earlier in this loop are searched too, so two slots with the same id
        // share one image. After a failure the images already appended stay in the list, and a
        // later call finds them here by key.
        const auto known = std::find_if(textures.begin(), textures.end(), [&](const NamedImage& t) { return t.key == id; });
        if (known != textures.end()) {
            table.textures[i] = std::int32_t(known - textures.begin());
            continue;
        }
        const auto asset = std::find_if(assets.begin(), assets.end(), [&](const GdeEntry& e) { return e.id == id; });
        if (asset == assets.end()) return decode_fail(error, "Missing original weapon effect texture " + std::to_string(id));
        NamedImage image;
        image.key = id;
        image.size = 0;
        image.name = asset->path;
        if (!decode_gim(asset->data, image.image, error)) {
            if (error) *error += asset_context(asset->path, archives ? archives->archive_holding(asset->data.data) : "");
            return false;
        }
        // Taken before push_back, when the size is still the index the new image will get.
        table.textures[i] = std::int32_t(textures.size());
        textures.push_back(std::move(image));
    }
    out = table;
    if (error) error->clear();
    return true;
}

void draw_beam_effect(const WeaponEffectTable& table, const Float3& fade_end, const Float3& glow_end,
                      const Float3& eye, float width, std::uint32_t colour, float scroll, DrawList& list) {
    // fmod keeps the fraction of the scroll, so 3.25 becomes 0.25. At width 1 the white core is
    // 0.3 wide and the glow is given size 2.2.
    list.add_beam(table.textures[kEffectOuterBeam], glow_end, fade_end, eye, width, scale_alpha(colour, 0.7f),
                  std::fmod(scroll, 1.0f), 1);
    list.add_beam(table.textures[kEffectBeamCore], glow_end, fade_end, eye, 0.3f * width, 0xFFFFFFFFu, 0.0f, 0);
    list.add_sprite(table.textures[kEffectGlow], glow_end, eye, 2.2f * width, colour, 0.0f);
}

void draw_ground_glow(const WeaponEffectTable& table, const Float3& centre, float half_size, std::uint32_t colour,
                      DrawList& list) {
    // The corners share one y, so the square is level and does not follow a slope. A half_size of
    // 0.5 covers one unit by one unit.
    const float x = centre[0], y = centre[1], z = centre[2], h = half_size;
    list.add_quad(table.textures[kEffectGlow], centre,
                  {Float3{x - h, y, z - h}, Float3{x + h, y, z - h}, Float3{x + h, y, z + h}, Float3{x - h, y, z + h}},
                  colour, colour, 0.0f, 0);
}

void draw_glow_sprite(const WeaponEffectTable& table, const Float3& centre, const Float3& eye, float half_size,
                      std::uint32_t colour, DrawList& list) {
    list.add_sprite(table.textures[kEffectGlow], centre, eye, half_size, colour, 0.0f);
}

void draw_muzzle_flash(const WeaponEffectTable& table, const Float3& muzzle, float since_shot, const Float3& eye,
                       DrawList& list) {
    // Written as a negated range so that a NaN time also draws nothing.
    if (!(since_shot >= 0.0f && since_shot < 0.09f)) return;
    // Falls from 1 to 0 over the flash. At 0.045 s it is about 0.5: the glow has shrunk from 0.34
    // to 0.29 and the core, whose size is fixed, is at about half alpha.
    const float k = 1.0f - since_shot / 0.09f;
    const float c = std::clamp(k, 0.0f, 1.0f);
    list.add_sprite(table.textures[kEffectGlow], muzzle, eye, 0.1f * k + 0.24f, scale_alpha(table.glow_colour, c), 0.0f);
    list.add_sprite(table.textures[kEffectFlashCore], muzzle, eye, 0.16f, (std::uint32_t(255.0f * c) << 24) | 0x00FFFFFFu,
                    0.0f);
}

}  // namespace pel
