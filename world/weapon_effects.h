#pragma once
// The game's weapon-effect table, read at fixed offsets of "/LVL/LEVEL_01.REL",
// with its six effect textures, and the composite effects drawn from it.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_span.h"
#include "formats/gde_scan.h"
#include "formats/gim.h"
#include "formats/iso_image.h"
#include "levels/archive_cache.h"
#include "scene/draw_list.h"

namespace pel {

inline constexpr const char* kWeaponEffectModulePath = "/LVL/LEVEL_01.REL";
inline constexpr std::uint64_t kWeaponEffectModuleMinSize = 2215256;
inline constexpr std::uint32_t kWeaponEffectWordsAt = 2163224;
inline constexpr std::size_t kWeaponEffectWordCount = 203;
// Effect words holding the asset ids of the six textures, in texture order.
inline constexpr std::array<std::uint32_t, 6> kWeaponEffectTextureWords = {31, 12, 83, 30, 60, 15};

// Texture slots of the table.
enum WeaponEffectTexture : int {
    kEffectGlow = 0,
    kEffectBeamCore = 1,
    kEffectFlashCore = 2,
    kEffectOuterBeam = 3,
    kEffectSpark = 4,
    kEffectSpare = 5,
};

// Times and speeds count 1/30 s steps.
struct ParticleTemplate {
    float size_min = 0;
    float size_max = 0;
    float life_min = 0;
    float life_max = 0;
    float speed_min = 0;
    float speed_max = 0;
    float gravity = 0;  // units per step squared
    std::uint32_t colour = 0;
    std::uint32_t count = 0;  // particles per impact
};

struct WeaponEffectTable {
    std::array<std::uint32_t, kWeaponEffectWordCount> words{};
    Float3 muzzle{};                  // in the frame of the hero's hand bone
    std::uint32_t glow_colour = 0;    // muzzle glow, projectile heads, impact flashes
    std::uint32_t trail_colour = 0;   // projectile tracers
    std::uint32_t colour3 = 0;        // kept, unused
    float flash_size = 0;             // projectile heads and impact flashes
    float trail_width = 0;            // half-width of the tracers
    std::array<ParticleTemplate, 2> templates{};  // larger and smaller impact spray
    std::array<std::int32_t, 6> textures = {-1, -1, -1, -1, -1, -1};  // into the hero's texture list

    // Reads the table from the module; on failure `out` is not written. The
    // texture indices of `out` stay as they were.
    static bool parse(ByteSpan module, WeaponEffectTable& out, std::string* error = nullptr);
};

// Reads and parses the module from the disc and finds or decodes the six
// textures (appending new ones to `textures`); false with one message. A texture
// that does not decode is named, with its archive when `archives` holds it.
bool load_weapon_effects(const IsoImage& iso, std::span<const GdeEntry> assets, std::vector<NamedImage>& textures,
                         WeaponEffectTable& out, std::string* error = nullptr, const ArchiveCache* archives = nullptr);

// Outer beam and core from glow_end to fade_end, with a glow at glow_end.
void draw_beam_effect(const WeaponEffectTable& table, const Float3& fade_end, const Float3& glow_end,
                      const Float3& eye, float width, std::uint32_t colour, float scroll, DrawList& list);
// A flat glow square at the centre's height.
void draw_ground_glow(const WeaponEffectTable& table, const Float3& centre, float half_size, std::uint32_t colour,
                      DrawList& list);
// A camera-facing glow.
void draw_glow_sprite(const WeaponEffectTable& table, const Float3& centre, const Float3& eye, float half_size,
                      std::uint32_t colour, DrawList& list);
// The flash of a shot fired since_shot seconds ago; nothing after 0.09 s.
void draw_muzzle_flash(const WeaponEffectTable& table, const Float3& muzzle, float since_shot, const Float3& eye,
                       DrawList& list);

}  // namespace pel
