/*
 * Builds demo discs in memory, loads the hero from them and checks the resulting record and the
 * exact text of each refusal. HeroDisc keeps the disc's parts in editable form and open() turns
 * them into files, so a damage must be applied before that call. The case tables pair one damage
 * with the message it must give, then check that the caller's record kept its contents. LoadedHero
 * supplies a loaded record, which load_hero_skin then modifies. The last test feeds executable
 * bytes straight to read_hero_skin_entry.
 */
#include "world/player_assets.h"

#include <gtest/gtest.h>

#include <functional>

#include "authoring/demo_disc.h"
#include "authoring/demo_hero.h"
#include "authoring/demo_text_rel.h"
#include "authoring/gim_writer.h"
#include "authoring/pakk_writer.h"
#include "formats/pakk.h"
#include "formats/wad.h"
#include "tests/formats/disc_fixture.h"

namespace pel {
namespace {

namespace au = pel::authoring;

// The hero's files of the demo disc, for damaging one thing at a time.
struct HeroDisc {
    // The skin entries and the executable stay outside this disc until open() packs them, so a
    // case can change one entry without unpacking an archive.
    au::DemoDisc disc;
    std::vector<std::vector<std::uint8_t>> skin_entries = au::demo_hero_skin_entries();
    // One row per skin: field 0 is the model entry and field 1 the texture entry. Both count from
    // 1, and 0 means none, while skin_entries counts from 0. Skin 6 has the row {36, 46}, which
    // means skin_entries[35] and skin_entries[45].
    std::array<std::array<std::uint32_t, 2>, 7> rows = au::demo_skin_rows();
    // Written from rows in the constructor. A later change to rows has no effect until the
    // executable is built again.
    std::vector<std::uint8_t> exe;
    // Runs on the finished file list, for damage that only exists once archives are packed, such
    // as a missing file or a flipped byte.
    std::function<void(std::vector<au::IsoFile>&)> after;

    HeroDisc() {
        au::add_demo_hero(disc);
        au::add_demo_text_rel(disc);
        // The loader reads /SP.WAD too, so an archive without sections is added. try_emplace
        // leaves an existing one as it is.
        disc.archives.try_emplace("/SP.WAD", au::DemoDisc::Archive{"C:\\pel\\wad\\sp.wad", {}});
        exe = au::demo_boot_executable(rows);
    }

    // Finds the first asset of /GLOBAL.WAD whose name ends with the suffix. The pointer goes into
    // a section's vector, so it must not be kept across a remove(). The cases dereference it
    // without a test, so their suffix has to exist.
    au::LevelAsset* asset(const std::string& suffix) {
        for (auto& section : disc.archives.at("/GLOBAL.WAD").sections)
            for (au::LevelAsset& a : section)
                if (a.name.ends_with(suffix)) return &a;
        return nullptr;
    }
    // Erases every match in every section, so that no second copy can satisfy the loader.
    void remove(const std::string& suffix) {
        for (auto& section : disc.archives.at("/GLOBAL.WAD").sections)
            std::erase_if(section, [&](const au::LevelAsset& a) { return a.name.ends_with(suffix); });
    }
    // Returns the bytes inside the list it was given, so writing through the pointer damages the
    // file that is about to be mounted.
    std::vector<std::uint8_t>* file(std::vector<au::IsoFile>& files, const std::string& path) {
        for (au::IsoFile& f : files)
            if (f.path == path) return &f.data;
        return nullptr;
    }

    // Works on a copy of the disc, so the added files do not pile up in the member. The hook comes
    // after finish(), when the archives exist as bytes. An ASSERT that fails here leaves only this
    // function; the calling test goes on.
    void open(IsoImage& iso) {
        au::DemoDisc d = disc;
        d.add("/ART/HEROSKIN.PAK", au::write_pakk(skin_entries));
        d.add("/ZORQ_512.01", exe);
        d.finish();
        if (after) after(d.files);
        ASSERT_TRUE(testing::open_disc(iso, d.files));
    }
};

// The texture index of each mesh in mesh order, where -1 marks an untextured mesh. Comparing the
// whole list checks mesh count, order and texture sharing at once.
std::vector<std::int32_t> indices(const SkinnedModel& m) {
    std::vector<std::int32_t> out;
    for (const SkinMesh& mesh : m.meshes) out.push_back(mesh.material.texture_index);
    return out;
}

// Returns the decoder's own message for the given bytes. Expected texts are put together from it,
// so rewording a decoder message does not break the tables below.
std::string decode_message(ByteSpan data, bool bank) {
    std::string e;
    SkinnedModel m;
    AnimBank b;
    if (bank) decode_anim_bank(data, b, &e);
    else decode_skinned_gde(data, m, &e);
    return e;
}

TEST(PlayerAssets, FreshRecordIsEmpty) {
    PlayerAssets p;
    EXPECT_TRUE(p.hero_model.bones.empty() && p.hero_clips.empty() && p.textures.empty());
    EXPECT_EQ(p.skin, 0);
    // -1 stands for no texture, because 0 is a valid index into textures.
    EXPECT_EQ(p.weapon_effects.textures, (std::array<std::int32_t, 6>{-1, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(p.actors.has_weapon_tables || p.actors.has_armor_table);
    EXPECT_EQ(p.actors.catalog, nullptr);
    EXPECT_EQ(p.borrowed_hero, nullptr);
}

TEST(PlayerAssets, LoadsTheDemoHero) {
    HeroDisc disc;
    IsoImage iso;
    disc.open(iso);
    PlayerAssets p;
    // Starts with text so that the check below proves that a successful load clears the message.
    std::string error = "stale";
    ASSERT_TRUE(load_player_assets(iso, p, &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(p.hero_model.bones.size(), 112u);
    ASSERT_EQ(p.hero_clips.size(), 100u);
    EXPECT_EQ(p.hero_clips[0].name, "IDLE");
    EXPECT_EQ(p.hero_clips[3].name, "RUN");
    EXPECT_EQ(p.hero_clips[55].duration, 3.9333334f);
    EXPECT_EQ(p.hero_clips[3].events.at(0).sound, au::kDemoHeroRunSound);
    EXPECT_EQ(p.pack_clips.size(), 5u);
    EXPECT_EQ(p.rotorpack_clips.size(), 7u);
    EXPECT_EQ(p.blaster_clips.size(), 4u);
    EXPECT_EQ(p.wrench_clips.size(), 5u);
    EXPECT_EQ(p.blaster_clips[1].name, "FIRE");
    EXPECT_EQ(p.blaster_model.bones.size(), 8u);
    EXPECT_EQ(p.wrench_model.bones.size(), au::kDemoWrenchBones);

    // Hero first: body, untextured, face, body again; then the attachments.
    EXPECT_EQ(indices(p.hero_model), (std::vector<std::int32_t>{0, -1, 1, 0}));
    // Textures are shared by key across the models. The blaster adds index 2, the wrench reuses
    // the hero's body at 0, and the pack adds 3 and reuses the blaster's 2. That makes four
    // pictures, and the six for effects bring the list to ten.
    EXPECT_EQ(indices(p.blaster_model), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(indices(p.wrench_model), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(indices(p.pack_model), (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(indices(p.rotorpack_model), (std::vector<std::int32_t>{-1}));
    ASSERT_EQ(p.textures.size(), 10u);
    EXPECT_EQ(p.textures[0].key, au::kDemoHeroBodyTexture);
    EXPECT_EQ(p.textures[1].key, au::kDemoHeroFaceTexture);
    EXPECT_EQ(p.textures[2].key, au::kDemoBlasterTexture);
    EXPECT_EQ(p.textures[3].key, au::kDemoPackTexture);
    EXPECT_EQ(p.textures[0].name, "C:\\pel\\chars\\tex_" + std::to_string(au::kDemoHeroBodyTexture) + ".gim");
    EXPECT_EQ(p.textures[0].size, 0u);
    EXPECT_EQ(p.textures[0].image.width, 8u);
    // The six effect pictures follow.
    EXPECT_EQ(p.weapon_effects.textures, (std::array<std::int32_t, 6>{4, 5, 6, 7, 8, 9}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.textures[4 + i].key, au::kDemoEffectTextureIds[i]);
    EXPECT_EQ(p.weapon_effects.flash_size, 0.4f);
    EXPECT_EQ(p.skin, 0);
}

TEST(PlayerAssets, TheDemoDiscCarriesTheHeroAndHisSkins) {
    IsoImage iso;
    ASSERT_TRUE(testing::open_disc(iso, au::build_demo_disc().files));
    PlayerAssets p;
    std::string error;
    ASSERT_TRUE(load_player_assets(iso, p, &error)) << error;
    EXPECT_EQ(p.hero_clips.size(), 100u);
    // Skin 6 brings a texture of its own and skin 0 goes back to the standard look, so both kinds
    // of table row are read from the complete disc.
    for (int n : {6, 0}) EXPECT_TRUE(load_hero_skin(iso, n, p, &error)) << n << ": " << error;

    // Through the disc's archive cache the shared archives are unpacked once for every load.
    ArchiveCache archives;
    // Each round fills a new record, so only the cache can carry work over. The count of 2 after
    // both rounds shows that the second unpacked nothing, even with begin_level_load() in between.
    for (int load = 0; load < 2; ++load) {
        PlayerAssets again;
        ASSERT_TRUE(load_player_assets(iso, again, &error, &archives)) << error;
        EXPECT_EQ(again.hero_clips.size(), 100u);
        archives.begin_level_load();
    }
    EXPECT_EQ(archives.unpack_count(), 2u);
}

TEST(PlayerAssets, HeroBankLookupComparesTheEndOfThePath) {
    HeroDisc disc;
    // The longer file name still ends with the wanted text. The lookup must accept it, so it may
    // not insist on a path separator before the match.
    disc.asset("VandrelStdMaster.mb.anim")->name = "C:\\pel\\chars\\OldVandrelStdMaster.mb.anim";
    IsoImage iso;
    disc.open(iso);
    PlayerAssets p;
    std::string error;
    EXPECT_TRUE(load_player_assets(iso, p, &error)) << error;
}

TEST(PlayerAssets, EachDamageFailsTheLoadAndKeepsThePreviousRecord) {
    // An absent asset is reported just like an empty one, so decoding no bytes gives the text to
    // expect for the cases that remove a bank or a model.
    const std::string empty_bank = decode_message({}, true);
    const std::string empty_model = decode_message({}, false);
    std::string bad_gim;
    {
        GimImage unused;
        const std::uint8_t junk[4] = {'j', 'u', 'n', 'k'};
        decode_gim({junk, 4}, unused, &bad_gim);
    }
    struct Case {
        const char* what;
        std::function<void(HeroDisc&)> damage;
        std::string message;
    };
    std::string no_pakk;
    {
        std::vector<PakkEntry> entries;
        read_pakk({}, entries, &no_pakk);
    }
    // Two lambdas are nested because the file list does not exist when the damage is applied: the
    // outer one installs the hook and the inner one erases the file during open(). The path is
    // captured by value, as both outlive this call.
    const auto drop = [](const char* path) {
        return [path](HeroDisc& d) {
            d.after = [path](std::vector<au::IsoFile>& files) {
                std::erase_if(files, [&](const au::IsoFile& f) { return f.path == path; });
            };
        };
    };
    // The suffix of a message tells where the loader was. A missing texture is reported against
    // the archive of the model that names it: the body texture is removed from /GLOBAL.WAD, yet
    // the message names /ART/HEROSKIN.PAK, where the hero's model lies. Expected counts are exact,
    // so both 55 and 57 skin entries are refused.
    const Case cases[] = {
        {"no GLOBAL.WAD", drop("/GLOBAL.WAD"), "Disc image file is missing: /GLOBAL.WAD"},
        {"no skin archive", drop("/ART/HEROSKIN.PAK"), "Disc image file is missing: /ART/HEROSKIN.PAK"},
        {"skin archive not a PAKK",
         [](HeroDisc& d) { d.after = [&d](std::vector<au::IsoFile>& files) { *d.file(files, "/ART/HEROSKIN.PAK") = {1}; }; },
         no_pakk + " (in /ART/HEROSKIN.PAK)"},
        {"SP.WAD checksum",
         [](HeroDisc& d) {
             // Flips a single bit, the smallest change the checksum has to notice.
             d.after = [&d](std::vector<au::IsoFile>& files) { (*d.file(files, "/SP.WAD"))[52] ^= 1; };
         },
         "Player WAD checksum mismatch (in /SP.WAD)"},
        {"55 skin entries", [](HeroDisc& d) { d.skin_entries.pop_back(); }, "Unsupported hero skin directory (in /ART/HEROSKIN.PAK)"},
        {"57 skin entries", [](HeroDisc& d) { d.skin_entries.push_back({1}); }, "Unsupported hero skin directory (in /ART/HEROSKIN.PAK)"},
        {"no hero bank", [](HeroDisc& d) { d.remove("VandrelStdMaster.mb.anim"); },
         empty_bank + " (VandrelStdMaster.mb.anim)"},
        {"99 hero clips",
         [](HeroDisc& d) {
             auto names = au::demo_hero_clip_names();
             names.pop_back();
             d.asset("VandrelStdMaster.mb.anim")->data = au::demo_clip_bank(names);
         },
         "Unexpected Vandrel model/animation revision (in /GLOBAL.WAD)"},
        {"111 hero bones",
         [](HeroDisc& d) { d.skin_entries[29] = au::demo_skinned_model(au::demo_hero_mesh_textures(), 111); },
         "Unexpected Vandrel model/animation revision (in /ART/HEROSKIN.PAK)"},
        {"no blaster", [](HeroDisc& d) { d.remove("BlasterMaster.mb.ps2.gde"); },
         "BlasterMaster.mb.ps2.gde: " + empty_model},
        {"damaged rotorpack", [](HeroDisc& d) { d.asset("RotorpackMaster.mb.ps2.gde")->data.resize(40); },
         "RotorpackMaster.mb.ps2.gde: " + decode_message({}, false) + " (in /GLOBAL.WAD)"},
        {"no wrench bank", [](HeroDisc& d) { d.remove("WrenchDefaultMaster.mb.anim"); },
         empty_bank + " (WrenchDefaultMaster.mb.anim)"},
        {"four pack clips",
         [](HeroDisc& d) {
             // A well-formed bank with four clips where the loader wants five, so the refusal
             // comes from the count and not from the decoder.
             d.asset("GorbuPackMaster.mb.anim")->data = au::demo_clip_bank({"A", "B", "C", "D"});
         },
         "Unexpected attachment animation revision (in /GLOBAL.WAD)"},
        {"no body texture", [](HeroDisc& d) { d.remove("tex_" + std::to_string(au::kDemoHeroBodyTexture) + ".gim"); },
         "Missing player texture " + std::to_string(au::kDemoHeroBodyTexture) + " (in /ART/HEROSKIN.PAK)"},
        {"no pack texture", [](HeroDisc& d) { d.remove("tex_" + std::to_string(au::kDemoPackTexture) + ".gim"); },
         "Missing player texture " + std::to_string(au::kDemoPackTexture) + " (in /GLOBAL.WAD)"},
        {"damaged pack texture",
         [](HeroDisc& d) { d.asset("tex_" + std::to_string(au::kDemoPackTexture) + ".gim")->data = {'j', 'u', 'n', 'k'}; },
         bad_gim + " (tex_" + std::to_string(au::kDemoPackTexture) + ".gim in /GLOBAL.WAD)"},
        {"no spark texture", [](HeroDisc& d) { d.remove("fx_4.gim"); },
         "Missing original weapon effect texture " + std::to_string(au::kDemoEffectTextureIds[4])},
        {"short effect module",
         [](HeroDisc& d) {
             d.after = [&d](std::vector<au::IsoFile>& files) { d.file(files, "/LVL/LEVEL_01.REL")->resize(2215255); };
         },
         "Unsupported Pellamore weapon-effect table revision (in /LVL/LEVEL_01.REL)"},
    };
    for (const Case& c : cases) {
        HeroDisc disc;
        c.damage(disc);
        IsoImage iso;
        disc.open(iso);
        PlayerAssets p;
        // Marks the record with values a fresh one does not have. A loader that cleared or partly
        // filled it before failing would be caught by the checks below.
        p.skin = 5;
        p.textures.resize(1);
        std::string error;
        EXPECT_FALSE(load_player_assets(iso, p, &error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        EXPECT_EQ(p.skin, 5) << c.what;
        EXPECT_EQ(p.textures.size(), 1u) << c.what;
        EXPECT_TRUE(p.hero_model.bones.empty() && p.hero_clips.empty()) << c.what;
    }
}

// Loading is a method and not a constructor because ASSERT macros return from the function, which
// a constructor does not allow. The image stays open beside the assets, since each skin change
// reads from it again.
struct LoadedHero {
    HeroDisc disc;
    IsoImage iso;
    PlayerAssets assets;
    void load() {
        disc.open(iso);
        std::string error;
        ASSERT_TRUE(load_player_assets(iso, assets, &error)) << error;
    }
};

TEST(HeroSkin, EverySkinLoadsAndItsTextureIsAddedOnce) {
    LoadedHero h;
    h.load();
    const std::size_t base = h.assets.textures.size();
    for (int n = 1; n < 7; ++n) {
        // Refilled in every round, so each successful load has to clear it anew.
        std::string error = "stale";
        ASSERT_TRUE(load_hero_skin(h.iso, n, h.assets, &error)) << n << ": " << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(h.assets.skin, n);
        ASSERT_EQ(h.assets.textures.size(), base + std::size_t(n));
        const NamedImage& own = h.assets.textures.back();
        EXPECT_EQ(own.key, au::kDemoSkinTextureBase + std::uint32_t(n));
        EXPECT_EQ(own.name, "HEROSKIN.PAK/" + std::to_string(39 + n));  // counted from 0
        EXPECT_EQ(own.size, 0u);
        // With 10 textures after the standard load, skin 1 gets index 10 and skin 6 gets 15. Only
        // the two body meshes follow the skin; the untextured mesh stays -1 and the face keeps
        // index 1.
        const std::int32_t i = std::int32_t(base) + n - 1;
        EXPECT_EQ(indices(h.assets.hero_model), (std::vector<std::int32_t>{i, -1, 1, i}));
    }
    // Again: the texture is already known; earlier indices stay valid.
    ASSERT_TRUE(load_hero_skin(h.iso, 3, h.assets, nullptr));
    // Skin 3 finds its picture by key at index 12, where the first pass put it. Skins append to
    // the list and never reorder it, which is why older indices hold. The call also shows that a
    // null error pointer is accepted.
    EXPECT_EQ(h.assets.textures.size(), base + 6);
    const std::int32_t three = std::int32_t(base) + 2;
    EXPECT_EQ(indices(h.assets.hero_model), (std::vector<std::int32_t>{three, -1, 1, three}));
    std::string error;
    ASSERT_TRUE(load_hero_skin(h.iso, 0, h.assets, &error)) << error;
    EXPECT_EQ(h.assets.skin, 0);
    // Skin 0 has no texture entry, so its body meshes resolve to the standard texture at index 0
    // and nothing is appended.
    EXPECT_EQ(indices(h.assets.hero_model), (std::vector<std::int32_t>{0, -1, 1, 0}));
    EXPECT_EQ(h.assets.textures.size(), base + 6);
}

TEST(HeroSkin, EachRefusalLeavesTheHeroAsHeWas) {
    std::string bad_gim;
    {
        GimImage unused;
        const std::uint8_t junk[2] = {'x', 'y'};
        decode_gim({junk, 2}, unused, &bad_gim);
    }
    std::string bad_pakk;
    {
        std::vector<PakkEntry> unused;
        read_pakk({}, unused, &bad_pakk);
    }
    struct Case {
        const char* what;
        int skin;
        std::function<void(HeroDisc&)> damage;
        std::string message;
    };
    // Stores the value low byte first, the byte order in which the table reader takes its fields.
    const auto set_exe_u32 = [](HeroDisc& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d.exe[at + i] = std::uint8_t(v >> (8 * i));
    };
    // The table with one field of one row changed.
    const auto set_row = [](int row, int field, std::uint32_t value) {
        // Captures by value, since the returned function runs after set_row has ended. It rebuilds
        // the whole executable from the rows, which would undo any earlier edit of its bytes.
        return [=](HeroDisc& d) {
            d.rows[row][field] = value;
            d.exe = au::demo_boot_executable(d.rows);
        };
    };
    // Offset 60 holds the segment's virtual address. 0x1EDCC11 is one above the table's address
    // 0x1EDCC10, so the table would lie before the segment. Cutting the file where the row of skin
    // 2 begins makes its fields read 0, and a model entry of 0 is refused. Entry 57 is one past
    // the 56 of the archive. Skin 0 must have no texture entry, and the other skins must have one.
    const Case cases[] = {
        {"skin 7", 7, nullptr, "No such hero skin"},
        {"skin -1", -1, nullptr, "No such hero skin"},
        {"not an ELF file", 2, [](HeroDisc& d) { d.exe[1] = 'e'; }, "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"three-byte file", 2, [](HeroDisc& d) { d.exe.resize(3); }, "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"segment above the table", 2,
         [&](HeroDisc& d) { set_exe_u32(d, 60, 0x1EDCC11); }, "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"table past the end", 2, [](HeroDisc& d) { d.exe.resize(au::kDemoSkinTableAt + 24 * 2); },
         "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"skin 0 names a texture", 0,
         set_row(0, 1, 41),
         "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"skin 3 names none", 3,
         set_row(3, 1, 0),
         "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"model entry 0", 4,
         set_row(4, 0, 0),
         "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"model entry past the archive", 4,
         set_row(4, 0, 57),
         "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"texture entry past the archive", 4,
         set_row(4, 1, 57),
         "Unsupported hero skin table (in /ZORQ_512.01)"},
        {"no skin archive", 2,
         [](HeroDisc& d) {
             d.after = [](std::vector<au::IsoFile>& files) {
                 std::erase_if(files, [](const au::IsoFile& f) { return f.path == "/ART/HEROSKIN.PAK"; });
             };
         },
         "Disc image file is missing: /ART/HEROSKIN.PAK"},
        {"111 bones", 2,
         [](HeroDisc& d) { d.skin_entries[31] = au::demo_skinned_model(au::demo_skin_mesh_textures(2), 111); },
         "Hero skin has another skeleton (in /ART/HEROSKIN.PAK)"},
        {"skin 0 with an unknown texture", 0,
         [](HeroDisc& d) { d.skin_entries[29] = au::demo_skinned_model({au::kDemoHeroBodyTexture, 0x7E0AFFFF}); },
         "Missing hero skin texture " + std::to_string(0x7E0AFFFF) + " (in /ART/HEROSKIN.PAK)"},
        {"two textures of its own", 5,
         [](HeroDisc& d) {
             // A skin may bring one texture that is not loaded yet, since its table row names just
             // one. Using key base + 5 twice is fine and the face is already known, so the unknown
             // fourth key is what causes the refusal.
             d.skin_entries[34] = au::demo_skinned_model({au::kDemoSkinTextureBase + 5, au::kDemoHeroFaceTexture,
                                                          au::kDemoSkinTextureBase + 5, 0x7E0AFFFF});
         },
         "Hero skin names two textures of its own (in /ART/HEROSKIN.PAK)"},
        {"damaged skin texture", 6, [](HeroDisc& d) { d.skin_entries[45] = {'x', 'y'}; },
         bad_gim + " (entry 45 of /ART/HEROSKIN.PAK)"},
    };
    LoadedHero sound;  // the standard assets, from an undamaged disc
    // Loaded once and copied for each case. Some of the damaged discs, such as the one without a
    // skin archive, could not pass load_player_assets themselves.
    sound.load();
    for (const Case& c : cases) {
        HeroDisc disc;
        // The two cases with a skin number out of range carry no damage, and calling an empty
        // std::function would throw.
        if (c.damage) c.damage(disc);
        struct {
            IsoImage iso;
            PlayerAssets assets;
        } h;
        disc.open(h.iso);
        h.assets = sound.assets;
        std::string error;
        // No case asks for skin 1, so a refused load that still stored its number, or reset it to
        // 0, would show.
        h.assets.skin = 1;
        const PlayerAssets before = h.assets;
        EXPECT_FALSE(load_hero_skin(h.iso, c.skin, h.assets, &error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        EXPECT_EQ(h.assets.skin, 1) << c.what;
        EXPECT_EQ(h.assets.textures.size(), before.textures.size()) << c.what;
        EXPECT_EQ(indices(h.assets.hero_model), indices(before.hero_model)) << c.what;
        EXPECT_EQ(h.assets.hero_model.bones.size(), 112u) << c.what;
    }
}

TEST(HeroSkin, TableOffsetIsComputedWithoutWrapping) {
    // A segment offset that wraps a 32-bit sum exactly onto the real table.
    auto exe = au::demo_boot_executable(au::demo_skin_rows());
    // With a segment address of 0 the table's file position is 0x1EDCC10 + offset. This offset is
    // 0xFE1233F0 + kDemoSkinTableAt, so the true sum is 2^32 + kDemoSkinTableAt. In 32 bits it
    // would come out as the real table and return plausible entries.
    const std::uint32_t offset = std::uint32_t(0x100000000ull - 0x1EDCC10ull + au::kDemoSkinTableAt);
    for (int i = 0; i < 4; ++i) {
        exe[56 + i] = std::uint8_t(offset >> (8 * i));
        exe[60 + i] = 0;  // virtual address 0
    }
    HeroSkinEntry row;
    // Reading outside the file still counts as success and gives zeros. Refusing a zero model
    // entry is the job of load_hero_skin.
    ASSERT_TRUE(read_hero_skin_entry({exe.data(), exe.size()}, 2, row));
    EXPECT_EQ(row.model_entry, 0u);  // past the end: reads 0
    EXPECT_EQ(row.texture_entry, 0u);

    // A program header offset past the end reads address and offset 0.
    exe = au::demo_boot_executable(au::demo_skin_rows());
    // Bytes 28 to 31 of a 32-bit ELF header give the position of the program headers. With address
    // and offset both read as 0, the table is looked for at 0x1EDCC10, beyond the end of this
    // file.
    for (int i = 0; i < 4; ++i) exe[28 + i] = 0xFF;
    ASSERT_TRUE(read_hero_skin_entry({exe.data(), exe.size()}, 6, row));
    EXPECT_EQ(row.model_entry, 0u);

    // The untouched executable gives the true row, which shows that the zeros above came from the
    // edits.
    exe = au::demo_boot_executable(au::demo_skin_rows());
    ASSERT_TRUE(read_hero_skin_entry({exe.data(), exe.size()}, 6, row));
    EXPECT_EQ(row.model_entry, 36u);
    EXPECT_EQ(row.texture_entry, 46u);
}

}  // namespace
}  // namespace pel
