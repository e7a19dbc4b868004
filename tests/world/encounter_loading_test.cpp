/*
 * Builds demo discs in memory, writes them as ISO images into a temporary directory and loads the
 * level's encounter enemies from them. One test takes the complete demo disc and checks the
 * resulting types and vendor. The other runs a table of small discs, each through the same helper,
 * and compares the outcome with an expected error text. The helper fills the type list with
 * placeholder entries first, so that a refused load can be shown to leave it alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "authoring/anim_bank_writer.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_enemies.h"
#include "authoring/demo_hero.h"
#include "authoring/demo_level.h"
#include "authoring/iso_writer.h"
#include "levels/game_disc.h"
#include "tests/formats/iso_test_util.h"
#include "world/enemy_types.h"

namespace {

using namespace pel;
using pel::test::TempDir;

// Carries the loaded data along with the error, so a case can also check what a refused load left
// in the assets.
struct Loaded {
    bool ok = false;
    std::string error;
    ActorAssets assets;
    std::vector<NamedImage> textures;
};

// Takes the disc by reference and calls finish() on it, so each case needs a disc of its own. A
// failed open is recorded by EXPECT_TRUE, and the load is still attempted.
Loaded load(authoring::DemoDisc& disc) {
    disc.finish();
    TempDir tmp;
    IsoImage image;
    Loaded out;
    EXPECT_TRUE(image.open(tmp.write("e.iso", authoring::write_iso(disc.files, authoring::kDemoVolumeId)), &out.error));
    // Nine entries act as a marker: success without enemies must reduce them to none, and a
    // refusal must keep all nine.
    out.assets.enemy_types.resize(9);  // left as it was on failure
    out.ok = load_encounter_enemies(image, authoring::kDemoLevelPath, out.assets, out.textures, out.error);
    return out;
}

void add(authoring::DemoDisc& d, const char* archive, const std::string& path, std::vector<std::uint8_t> data) {
    // Static, so the ids run on from case to case and two assets added here do not share one.
    static std::uint32_t id = 0x7E571000;
    d.add_asset(archive, 0, {id++, path, std::move(data)});
}

TEST(EncounterLoading, DemoDiscGivesTheTrainingTypesAndTheVendor) {
    authoring::DemoDisc disc = authoring::build_demo_disc();
    TempDir tmp;
    GameDisc game;
    std::string error;
    ASSERT_TRUE(game.open(tmp.write("d.iso", authoring::write_iso(disc.files, authoring::kDemoVolumeId)), &error));
    ActorAssets assets;
    std::vector<NamedImage> textures;
    // Passes the archives of the opened GameDisc as well, an argument that load() leaves out.
    ASSERT_TRUE(load_encounter_enemies(game.image, authoring::kDemoLevelPath, assets, textures, error, &game.archives))
        << error;
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(assets.enemy_types.size(), 3u);
    EXPECT_EQ(assets.enemy_types[0].name, "Crab");
    EXPECT_EQ(assets.enemy_types[1].name, "TrainingBot");
    EXPECT_EQ(assets.enemy_types[2].kind, 2u);
    EXPECT_EQ(assets.enemy_types[2].clips[1].events[0].name, "FIRE");
    EXPECT_FLOAT_EQ(assets.enemy_types[0].reach, 1.3f);
    EXPECT_EQ(assets.vendor_clips.size(), 3u);
    EXPECT_FALSE(assets.vendor_model.meshes.empty());
}

// The vendor is required and the crab is optional: a disc with no crab loads with an empty type
// list, but once a crab model is present its bank and texture must be good too.
TEST(EncounterLoading, Refusals) {
    const std::string crab = "C:\\pel\\enemies\\CrabMaster";
    const std::string vendor = "C:\\pel\\chars\\VendorMaster";
    // The clip count is a parameter because exactly three is accepted; the cases try two and four
    // as well.
    auto vendor_assets = [&](authoring::DemoDisc& d, std::size_t clips) {
        add(d, "/SP.WAD", vendor + ".mb.ps2.gde", authoring::demo_character_model());
        add(d, "/SP.WAD", vendor + ".mb.anim", authoring::write_anim_bank(authoring::demo_enemy_bank(clips)));
    };
    struct Case {
        const char* what;
        std::function<void(authoring::DemoDisc&)> build;
        std::string error;  // empty: the load succeeds
    };
    const Case cases[] = {
        {"no training models", [&](authoring::DemoDisc& d) { vendor_assets(d, 3); }, ""},
        {"no vendor", [&](authoring::DemoDisc&) {}, "Vendor: Unsupported skinned GDE"},
        {"vendor bank of two", [&](authoring::DemoDisc& d) { vendor_assets(d, 2); },
         "Vendor: animation bank holds 2 clips, 3 expected (in /SP.WAD)"},
        {"vendor bank of four", [&](authoring::DemoDisc& d) { vendor_assets(d, 4); },
         "Vendor: animation bank holds 4 clips, 3 expected (in /SP.WAD)"},
        {"vendor with an absent texture",
         [&](authoring::DemoDisc& d) {
             // The expected message prints this texture id in decimal, 2114650111.
             add(d, "/SP.WAD", vendor + ".mb.ps2.gde", authoring::demo_skinned_model({0x7E0AFFFF}, 4));
             add(d, "/SP.WAD", vendor + ".mb.anim", authoring::write_anim_bank(authoring::demo_enemy_bank(3)));
         },
         "Vendor: Missing actor texture " + std::to_string(0x7E0AFFFF) + " (in /SP.WAD)"},
        {"crab with an absent texture",
         [&](authoring::DemoDisc& d) {
             // The crab goes into the level's own archive, so its errors name /WAD/01.WAD where
             // the vendor's name /SP.WAD.
             add(d, authoring::kDemoLevelPath, crab + ".mb.ps2.gde", authoring::demo_skinned_model({0x7E0AFFFF}, 4));
             add(d, authoring::kDemoLevelPath, crab + ".mb.anim",
                 authoring::write_anim_bank(authoring::demo_enemy_bank(16)));
             vendor_assets(d, 3);
         },
         "Missing actor texture " + std::to_string(0x7E0AFFFF) + " (in /WAD/01.WAD)"},
        {"crab bank of 15",
         [&](authoring::DemoDisc& d) {
             add(d, authoring::kDemoLevelPath, crab + ".mb.ps2.gde", authoring::demo_character_model());
             add(d, authoring::kDemoLevelPath, crab + ".mb.anim",
                 authoring::write_anim_bank(authoring::demo_enemy_bank(15)));
             vendor_assets(d, 3);
         },
         "Unsupported enemy animation revision (in /WAD/01.WAD)"},
        {"crab without a bank",
         [&](authoring::DemoDisc& d) {
             // Just the "Crab: " prefix is expected here, which leaves the wording of the reason
             // free.
             add(d, authoring::kDemoLevelPath, crab + ".mb.ps2.gde", authoring::demo_character_model());
             vendor_assets(d, 3);
         },
         "Crab: "},
        {"crab with a broken model",
         [&](authoring::DemoDisc& d) {
             add(d, authoring::kDemoLevelPath, crab + ".mb.ps2.gde", {1, 2, 3});
             vendor_assets(d, 3);
         },
         "Crab: "},
    };
    for (const Case& c : cases) {
        authoring::DemoDisc d;
        authoring::add_demo_level(d);
        c.build(d);
        Loaded r = load(d);
        EXPECT_EQ(r.ok, c.error.empty()) << c.what << ": " << r.error;
        // The nine placeholders must be gone, which shows that success replaces the list instead
        // of adding to it.
        if (c.error.empty()) {
            EXPECT_TRUE(r.assets.enemy_types.empty()) << c.what;
        } else {
            // Compares as many characters as the expected text has, so "Crab: " checks the first
            // six.
            EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.what << ": " << r.error;
            EXPECT_EQ(r.assets.enemy_types.size(), 9u) << c.what;
        }
    }
}

}  // namespace
