/*
 * Tests how the weapon-effect table is read from a level module, how its texture ids become
 * indices into the loaded images, and what the effect drawing functions put into a draw list. The
 * parsing tests patch single values in the demo module at fixed byte offsets. The loading tests
 * put that module on a small disc image next to six tiny pictures, and the drawing tests use a
 * table with a different number for each texture, so that a command shows which table entry it was
 * drawn with.
 */
#include "world/weapon_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "authoring/demo_text_rel.h"
#include "authoring/gim_writer.h"
#include "tests/formats/disc_fixture.h"

namespace pel {
namespace {

using authoring::kDemoEffectTextureIds;

// Writes v with the low byte first whatever the host's own byte order: 0x2CC200CC becomes CC 00 C2
// 2C. There is no range check, so at + 3 must lie inside the vector.
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
// Copies the bits of the float instead of converting its value, so NAN and INFINITY can be planted
// too.
void put_f32(std::vector<std::uint8_t>& b, std::size_t at, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    put_u32(b, at, v);
}

bool parse(const std::vector<std::uint8_t>& module, WeaponEffectTable& t, std::string& error) {
    return WeaponEffectTable::parse({module.data(), module.size()}, t, &error);
}

TEST(WeaponEffectTable, ReadsEveryFieldFromItsOffset) {
    const auto module = authoring::demo_level01_rel();
    WeaponEffectTable t;
    t.textures = {5, 4, 3, 2, 1, 0};
    // A successful parse has to clear an old message, so the string does not start empty.
    std::string error = "stale";
    ASSERT_TRUE(parse(module, t, error)) << error;
    EXPECT_EQ(error, "");
    // The parsed words hold texture ids; the textures array holds indices into the image list,
    // which load_weapon_effects fills in and the parser leaves alone.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.words[kWeaponEffectTextureWords[i]], kDemoEffectTextureIds[i]);
    EXPECT_EQ(t.muzzle, (Float3{0.0f, 0.05f, 0.3f}));
    EXPECT_EQ(t.glow_colour, 0xC8FFA040u);  // the alpha is forced
    EXPECT_EQ(t.trail_colour, 0xA0FFD060u);
    EXPECT_EQ(t.colour3, 0xFFFFFFFFu);
    EXPECT_EQ(t.flash_size, 0.4f);
    EXPECT_EQ(t.trail_width, 0.06f);
    const ParticleTemplate& a = t.templates[0];
    EXPECT_EQ(a.size_min, 0.05f);
    EXPECT_EQ(a.size_max, 0.15f);
    EXPECT_EQ(a.life_min, 8.0f);
    EXPECT_EQ(a.life_max, 16.0f);
    EXPECT_EQ(a.speed_min, 0.05f);
    EXPECT_EQ(a.speed_max, 0.2f);
    EXPECT_EQ(a.gravity, 0.01f);
    EXPECT_EQ(a.colour, 0x80FFC040u);
    EXPECT_EQ(a.count, 20u);
    const ParticleTemplate& b = t.templates[1];
    EXPECT_EQ(b.size_max, 0.08f);
    EXPECT_EQ(b.gravity, 0.008f);
    EXPECT_EQ(b.colour, 0x80FFE080u);
    EXPECT_EQ(b.count, 7u);
    EXPECT_EQ(t.textures, (std::array<std::int32_t, 6>{5, 4, 3, 2, 1, 0}));  // left as the caller had them
}

TEST(WeaponEffectTable, RefusesDamagedModulesWithoutTouchingTheTable) {
    struct Case {
        const char* what;
        std::size_t at;  // 0: truncate to the minimum size less one
        bool is_float;
        float f;
        std::uint32_t u;
        const char* message;
    };
    // The two particle templates lie 40 bytes apart: 2126440 is the first one's size_min and
    // 2126480 the second one's. A range row breaks a limit set by a neighbouring field, so 0.09
    // fails against the second template's size_max of 0.08, and 0.3 against the first one's
    // speed_max of 0.2. The flash size of 8.000001 is the next float above 8.
    const Case cases[] = {
        {"one byte short", 0, false, 0, 0, "Unsupported Pellamore weapon-effect table revision"},
        {"first signature", 595584, false, 0, 0x2CC200CC, "Unsupported Pellamore weapon-effect table revision"},
        {"second signature", 2215084, false, 0, 0, "Unsupported Pellamore weapon-effect table revision"},
        {"third signature", 2215128, false, 0, 1, "Unsupported Pellamore weapon-effect table revision"},
        {"negative size", 2126440, true, -0.01f, 0, "Invalid weapon particle template"},
        {"huge gravity", 2126512, true, 128.5f, 0, "Invalid weapon particle template"},
        {"NaN speed", 2126456, true, NAN, 0, "Invalid weapon particle template"},
        {"life_min 0", 2126448, true, 0.0f, 0, "Invalid weapon particle range"},
        {"life_min above life_max", 2126488, true, 13.0f, 0, "Invalid weapon particle range"},
        {"speed_min above speed_max", 2126456, true, 0.3f, 0, "Invalid weapon particle range"},
        {"size_min above size_max", 2126480, true, 0.09f, 0, "Invalid weapon particle range"},
        {"flash size above 8", 2215192, true, 8.000001f, 0, "Invalid weapon effect size"},
        {"trail width 0", 2215212, true, 0.0f, 0, "Invalid weapon effect size"},
        {"muzzle beyond 8", 2214676, true, -8.5f, 0, "Invalid weapon muzzle"},
        {"muzzle infinite", 2214680, true, INFINITY, 0, "Invalid weapon muzzle"},
    };
    for (const Case& c : cases) {
        // A fresh module for each row, so that damage from one case does not carry over into the
        // next.
        auto module = authoring::demo_level01_rel();
        if (c.at == 0) {
            module.resize(kWeaponEffectModuleMinSize - 1);
        } else if (c.is_float) {
            put_f32(module, c.at, c.f);
        } else {
            put_u32(module, c.at, c.u);
        }
        WeaponEffectTable t;
        // A marker that must survive the failure: values read before the bad one was found may not
        // reach the caller's table.
        t.flash_size = 42.0f;
        std::string error;
        EXPECT_FALSE(parse(module, t, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        EXPECT_EQ(t.flash_size, 42.0f) << c.what;
    }
}

TEST(WeaponEffectTable, AcceptsTheLimits) {
    auto module = authoring::demo_level01_rel();
    // The limits themselves are accepted: 8 for the flash size, -8 for a muzzle coordinate and 128
    // for gravity, where 8.000001, -8.5 and 128.5 are refused above.
    put_f32(module, 2215192, 8.0f);
    put_f32(module, 2214672, -8.0f);
    put_f32(module, 2126472, 128.0f);
    WeaponEffectTable t;
    std::string error;
    EXPECT_TRUE(parse(module, t, error)) << error;
    // Cut to exactly the minimum size the module still parses, so the table needs nothing that
    // lies beyond it.
    module.resize(kWeaponEffectModuleMinSize);
    EXPECT_TRUE(parse(module, t, error)) << error;
}

// Two by two pixels of four bytes make the 16 bytes, all with the same value.
std::vector<std::uint8_t> tiny_gim(std::uint8_t shade) {
    return authoring::write_gim_rgba(2, 2, std::vector<std::uint8_t>(16, shade));
}

// Owns the module's disc, the picture bytes and the asset list. Each asset's data is a view into
// pictures, so a test that replaces a picture has to set the view again, and the list may not be
// used once this object is gone.
struct EffectDisc {
    IsoImage iso;
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<GdeEntry> assets;

    explicit EffectDisc(std::vector<std::uint8_t> module) {
        EXPECT_TRUE(testing::open_disc(iso, {{"/LVL/LEVEL_01.REL", std::move(module)}}));
        for (std::size_t i = 0; i < 6; ++i) pictures.push_back(tiny_gim(std::uint8_t(10 * i)));
        for (std::size_t i = 0; i < 6; ++i)
            assets.push_back({kDemoEffectTextureIds[i], "C:\\fx\\" + std::to_string(i) + ".gim",
                              {pictures[i].data(), pictures[i].size()}});
    }
};

TEST(LoadWeaponEffects, FindsKnownTexturesAndDecodesTheRest) {
    EffectDisc disc(authoring::demo_level01_rel());
    std::vector<NamedImage> textures(2);
    textures[1].key = kDemoEffectTextureIds[2];  // already loaded: not decoded again
    WeaponEffectTable t;
    std::string error;
    ASSERT_TRUE(load_weapon_effects(disc.iso, disc.assets, textures, t, &error)) << error;
    // Id 2 is found at index 1; the other five are appended in table order from index 2 on, which
    // gives 2 + 5 = 7 images.
    EXPECT_EQ(t.textures, (std::array<std::int32_t, 6>{2, 3, 1, 4, 5, 6}));
    ASSERT_EQ(textures.size(), 7u);
    EXPECT_EQ(textures[2].key, kDemoEffectTextureIds[0]);
    EXPECT_EQ(textures[2].name, "C:\\fx\\0.gim");
    EXPECT_EQ(textures[2].size, 0u);
    EXPECT_EQ(textures[2].image.width, 2u);
    // Its width is still 0, so the image that was already there was not decoded over.
    EXPECT_EQ(textures[1].image.width, 0u);
    EXPECT_EQ(t.flash_size, 0.4f);
}

TEST(LoadWeaponEffects, TwoTexturesOfOneIdShareAnIndex) {
    auto module = authoring::demo_level01_rel();
    // Word 15 holds the id of texture slot 5, four bytes to a word; it now repeats the id of slot
    // 0.
    put_u32(module, kWeaponEffectWordsAt + 4 * 15, kDemoEffectTextureIds[0]);
    EffectDisc disc(module);
    std::vector<NamedImage> textures;
    WeaponEffectTable t;
    std::string error;
    ASSERT_TRUE(load_weapon_effects(disc.iso, disc.assets, textures, t, &error)) << error;
    EXPECT_EQ(t.textures[5], t.textures[0]);
    EXPECT_EQ(textures.size(), 5u);
}

TEST(LoadWeaponEffects, FailsWithOneMessageAndLeavesTheTable) {
    {
        EffectDisc disc(authoring::demo_level01_rel());
        // Texture 4 is missing although the module parses and the four before it can be found. The
        // table must still keep its defaults, so nothing may be handed over until the last texture
        // is resolved.
        disc.assets.erase(disc.assets.begin() + 4);
        std::vector<NamedImage> textures;
        WeaponEffectTable t;
        std::string error;
        EXPECT_FALSE(load_weapon_effects(disc.iso, disc.assets, textures, t, &error));
        EXPECT_EQ(error, "Missing original weapon effect texture " + std::to_string(kDemoEffectTextureIds[4]));
        EXPECT_EQ(t.flash_size, 0.0f);
        EXPECT_EQ(t.textures, (std::array<std::int32_t, 6>{-1, -1, -1, -1, -1, -1}));
    }
    {
        EffectDisc disc(authoring::demo_level01_rel());
        disc.pictures[3] = {'n', 'o', 'p', 'e'};
        // The view is renewed because the assignment above changes the length of the bytes and may
        // change their address.
        disc.assets[3].data = {disc.pictures[3].data(), disc.pictures[3].size()};
        std::vector<NamedImage> textures;
        WeaponEffectTable t;
        std::string error;
        EXPECT_FALSE(load_weapon_effects(disc.iso, disc.assets, textures, t, &error));
        GimImage unused;
        std::string gim_error;
        // Decodes the same bytes directly to learn the decoder's own message; the loader adds the
        // file name after the last backslash, here (3.gim).
        decode_gim(disc.assets[3].data, unused, &gim_error);
        EXPECT_EQ(error, gim_error + " (" + disc.assets[3].path.substr(disc.assets[3].path.find_last_of('\\') + 1) + ")");
    }
    {
        IsoImage iso;
        ASSERT_TRUE(testing::open_disc(iso, {{"/OTHER.BIN", {1}}}));
        std::vector<NamedImage> textures;
        WeaponEffectTable t;
        std::string error;
        EXPECT_FALSE(load_weapon_effects(iso, {}, textures, t, &error));
        EXPECT_EQ(error, "Disc image file is missing: /LVL/LEVEL_01.REL");
    }
}

// Slot i holds 10 + i, so texture 13 in a command means slot 3. The colour's bytes all differ,
// which shows up a mixed channel order.
WeaponEffectTable numbered_table() {
    WeaponEffectTable t;
    t.textures = {10, 11, 12, 13, 14, 15};
    t.glow_colour = 0xFF112233u;
    return t;
}

TEST(EffectEmitters, BeamEffectIsOuterBeamCoreAndGlow) {
    DrawList list;
    draw_beam_effect(numbered_table(), {0, 0, 10}, {0, 0, 0}, {0, 5, 0}, 1.0f, 0xFF00FF00u, 2.25f, list);
    ASSERT_EQ(list.commands.size(), 3u);
    EXPECT_EQ(list.commands[0].texture, 13);
    // The last argument, 2.25, leaves its fraction as the offset.
    EXPECT_EQ(list.commands[0].uv_offset[1], 0.25f);
    EXPECT_EQ(list.commands[0].effect_repeat, 1);
    // 255 x 0.7 is 178.5, cut down to 178.
    EXPECT_EQ(list.vertices[0].color[3], 178);  // alpha x 0.7
    EXPECT_EQ(list.vertices[0].position, (Float3{-1, 0, 0}));  // from the glow end
    EXPECT_EQ(list.commands[1].texture, 11);
    // A quad takes four vertices, so the core starts at 4 and the glow at 8. The width argument is
    // the outer beam's half-width; the core has 0.3 of it.
    EXPECT_NEAR(list.vertices[4].position[0], -0.3f, 1e-6f);
    EXPECT_EQ(list.vertices[4].color[3], 255);
    EXPECT_EQ(list.commands[1].effect_repeat, 0);
    EXPECT_EQ(list.commands[2].texture, 10);
    EXPECT_EQ(list.commands[2].centre, (Float3{0, 0, 0}));
    const Float3 edge = {list.vertices[9].position[0] - list.vertices[8].position[0],
                         list.vertices[9].position[1] - list.vertices[8].position[1],
                         list.vertices[9].position[2] - list.vertices[8].position[2]};
    // Measured as a length in space, so the check does not depend on how the quad is turned. The
    // side is twice the half-size of 2.2.
    EXPECT_NEAR(std::sqrt(edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2]), 4.4f, 1e-5f);  // 2.2 x width
}

TEST(EffectEmitters, GroundGlowIsAFlatSquare) {
    DrawList list;
    draw_ground_glow(numbered_table(), {1, 2, 3}, 0.5f, 0x80FFFFFFu, list);
    ASSERT_EQ(list.vertices.size(), 4u);
    // The size is a half-width: 0.5 around x = 1 and z = 3 gives corners from 0.5 to 1.5 and from
    // 2.5 to 3.5, with y left at 2.
    EXPECT_EQ(list.vertices[0].position, (Float3{0.5f, 2, 2.5f}));
    EXPECT_EQ(list.vertices[1].position, (Float3{1.5f, 2, 2.5f}));
    EXPECT_EQ(list.vertices[2].position, (Float3{1.5f, 2, 3.5f}));
    EXPECT_EQ(list.vertices[3].position, (Float3{0.5f, 2, 3.5f}));
    EXPECT_EQ(list.commands[0].texture, 10);
    EXPECT_EQ(list.vertices[3].color[3], 0x80);
}

TEST(EffectEmitters, MuzzleFlashFadesOutOverNinetyMilliseconds) {
    const WeaponEffectTable t = numbered_table();
    DrawList list;
    // The end of the range is excluded, so an age of exactly 0.09 draws nothing, and neither does
    // a negative or NaN age. The three calls share one list, so one check covers them.
    draw_muzzle_flash(t, {0, 0, 0}, 0.09f, {0, 0, 5}, list);
    draw_muzzle_flash(t, {0, 0, 0}, -0.01f, {0, 0, 5}, list);
    draw_muzzle_flash(t, {0, 0, 0}, NAN, {0, 0, 5}, list);
    EXPECT_TRUE(list.commands.empty());

    draw_muzzle_flash(t, {0, 0, 0}, 0.0f, {0, 0, 5}, list);
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[0].texture, 10);
    EXPECT_NEAR(list.vertices[1].position[0] - list.vertices[0].position[0], 0.68f, 1e-5f);  // half-size 0.34
    EXPECT_EQ(list.vertices[0].color[3], 0xFF);
    EXPECT_EQ(list.vertices[0].color[0], 0x33);
    EXPECT_EQ(list.commands[1].texture, 12);
    EXPECT_NEAR(list.vertices[5].position[0] - list.vertices[4].position[0], 0.32f, 1e-5f);
    EXPECT_EQ(list.vertices[4].color[3], 255);

    list.reset();
    // Half of the 0.09 s has passed, so half of the alpha is left on both quads.
    draw_muzzle_flash(t, {0, 0, 0}, 0.045f, {0, 0, 5}, list);
    EXPECT_EQ(list.vertices[0].color[3], 127);  // trunc(255 x 0.5)
    EXPECT_EQ(list.vertices[4].color[3], 127);
}

}  // namespace
}  // namespace pel
