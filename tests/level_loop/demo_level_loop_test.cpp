#include "authoring/demo_disc.h"
#include "authoring/demo_level_loop.h"
#include "tests/formats/iso_test_util.h"
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

// The demo disc's level 01 with its world and a loaded level loop.
struct DemoLoop {
    TempDir tmp;
    GameDisc disc;
    ActorAssets assets;
    World world;
    LevelLoop loop;

    DemoLoop() {
        static const std::vector<std::uint8_t> image = [] {
            const authoring::DemoDisc demo = authoring::build_demo_disc();
            return authoring::write_iso(demo.files, authoring::kDemoVolumeId);
        }();
        std::string error;
        EXPECT_TRUE(disc.open(tmp.write("demo.iso", image), &error)) << error;
        EXPECT_TRUE(disc.load_level("/WAD/01.WAD", &error)) << error;
        EXPECT_TRUE(world.reset_and_place_hero(disc.level, error, true)) << error;
        world.level = &disc.level;
        EXPECT_TRUE(loop.load(disc, disc.level, &error, assets)) << error;
    }
    const LevelArea* area(std::uint32_t id) const {
        for (const LevelArea& a : disc.level.content.areas)
            if (a.id == id) return &a;
        return nullptr;
    }
    void put_hero(const float at[6]) {
        world.position = {at[0], at[1] - 0.5f, at[2]};
    }
};

TEST(DemoLevelLoop, LoadsDestinationsAndPlacements) {
    DemoLoop d;
    EXPECT_EQ(d.loop.level_number, 1u);
    EXPECT_EQ(d.loop.ammo_price, authoring::kDemoVendorAmmoPrice);
    std::vector<std::string> paths, names;
    for (const Destination& dest : d.loop.destinations) {
        paths.push_back(dest.path);
        names.push_back(dest.name);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/WAD/01.WAD", "/WAD/105.WAD", "/WAD/15.WAD", "/WAD/16.WAD"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Brumwick Flats", "Multiplayer arena 90 (co-op)",
                                               "Zarazer - Giant Gorbu", "Multiplayer arena 1"}));
    ASSERT_EQ(d.loop.vendors.size(), 1u);
    EXPECT_EQ(d.loop.vendors[0].interactive, 1);
    ASSERT_EQ(d.loop.checkpoints.size(), 2u);  // the fallback checkpoint has no property block
    EXPECT_EQ(d.loop.checkpoints[0].value, authoring::kDemoCheckpointAValue);
    EXPECT_NEAR(d.loop.checkpoints[0].heading, authoring::kDemoCheckpointAYaw, 1e-5f);
    for (const Checkpoint& c : d.loop.checkpoints) EXPECT_NE(d.area(c.area), nullptr);
    ASSERT_EQ(d.loop.tutorials.size(), 8u);
    EXPECT_EQ(d.loop.tutorials[0].help_id, authoring::kDemoTutorialHelpId);
    EXPECT_NE(d.area(d.loop.tutorials[0].area), nullptr);
    ASSERT_EQ(d.loop.movie_triggers.size(), 1u);
    EXPECT_NE(d.area(d.loop.movie_triggers[0].area), nullptr);
    EXPECT_NE(d.disc.image.find("/VID/L01/01A.BIK"), nullptr);
    EXPECT_NE(d.loop.help.find(authoring::kDemoTutorialTextId), nullptr);
    // The extra archives are levels too.
    std::string error;
    EXPECT_TRUE(d.disc.load_level("/WAD/16.WAD", &error)) << error;
}

}  // namespace
}  // namespace pel::test
