/*
 * Runs the level loop on the demo disc's first level and checks what it does as the hero moves
 * through trigger areas and near the vendor. Each test makes its own DemoLoop, places the hero,
 * calls tick for one update and reads the results from the loop and the world. Messages and
 * pending movies stay in the loop until they are cleared, so the tests clear them by hand before
 * checking that nothing fires again.
 */
#include <map>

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

    // Checks with EXPECT because the ASSERT macros cannot be used in a constructor; a failed step
    // is reported and the next one still runs.
    DemoLoop() {
        // Built once and shared by all the tests, while each DemoLoop writes its own file from it.
        static const std::vector<std::uint8_t> image = [] {
            const authoring::DemoDisc demo = authoring::build_demo_disc();
            return authoring::write_iso(demo.files, authoring::kDemoVolumeId);
        }();
        std::string error;
        EXPECT_TRUE(disc.open(tmp.write("demo.iso", image), &error)) << error;
        EXPECT_TRUE(disc.load_level("/WAD/01.WAD", &error)) << error;
        EXPECT_TRUE(world.reset_and_place_hero(disc.level, error, true)) << error;
        // The world points into this object, so a copied or moved DemoLoop would still refer to
        // the first one's level.
        world.level = &disc.level;
        EXPECT_TRUE(loop.load(disc, disc.level, &error, assets)) << error;
    }
    // Returns null for an unknown id, which the tests use to check that a trigger's area really
    // exists in the level.
    const LevelArea* area(std::uint32_t id) const {
        for (const LevelArea& a : disc.level.content.areas)
            if (a.id == id) return &a;
        return nullptr;
    }
    // Takes x, y and z from the first three values and puts the hero 0.5 below that y. The [6] is
    // not enforced, as the parameter is a plain pointer.
    void put_hero(const float at[6]) { world.position = {at[0], at[1] - 0.5f, at[2]}; }
    void tick() { loop.update(world, 1.0f / 30.0f); }
};

TEST(DemoLevelLoop, LoadsDestinationsAndPlacements) {
    DemoLoop d;
    EXPECT_EQ(d.loop.level_number, 1u);
    EXPECT_EQ(d.loop.ammo_price, authoring::kDemoVendorAmmoPrice);
    // Sorted by path; every demo level is one (the further story levels come between these).
    std::map<std::string, std::string> names;
    for (std::size_t i = 0; i < d.loop.destinations.size(); ++i) {
        const Destination& dest = d.loop.destinations[i];
        if (i > 0) {
            // Strictly less, so a path listed twice fails too. The order is that of strings, not
            // numbers: 105.WAD comes before 15.WAD.
            EXPECT_LT(d.loop.destinations[i - 1].path, dest.path);
        }
        names[dest.path] = dest.name;
    }
    EXPECT_EQ(d.loop.destinations.front().path, "/WAD/01.WAD");
    const std::pair<const char*, const char*> expected[] = {{"/WAD/01.WAD", "Brumwick Flats"},
                                                            {"/WAD/02.WAD", "Ossary Reach"},
                                                            {"/WAD/105.WAD", "Multiplayer arena 90 (co-op)"},
                                                            {"/WAD/15.WAD", "Zarazer - Giant Gorbu"},
                                                            {"/WAD/16.WAD", "Multiplayer arena 1"}};
    // A missing path fails here as well, because the map's operator[] then gives an empty name.
    for (const auto& [path, name] : expected) EXPECT_EQ(names[path], name) << path;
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
    // Done last, because it loads another level into disc.level, which area() reads.
    EXPECT_TRUE(d.disc.load_level("/WAD/16.WAD", &error)) << error;
}

TEST(DemoLevelLoop, CheckpointMovesTheRespawnPointOnce) {
    DemoLoop d;
    d.put_hero(authoring::kDemoCheckpointAreaA);
    d.tick();
    EXPECT_EQ(d.loop.checkpoints_reached, 1u);
    EXPECT_EQ(d.loop.last_checkpoint, 0);
    EXPECT_EQ(d.loop.checkpoint_value, authoring::kDemoCheckpointAValue);
    EXPECT_EQ(d.loop.message, "Checkpoint reached");
    // The full 4 seconds are left, so the tick that sets the message does not count it down.
    EXPECT_FLOAT_EQ(d.loop.message_timer, 4.0f);
    EXPECT_NEAR(d.world.respawn_point[0], authoring::kDemoCheckpointA[0], 1e-5f);
    EXPECT_NEAR(d.world.respawn_point[1], 0.005f, 1e-5f);
    EXPECT_NEAR(d.world.respawn_heading, authoring::kDemoCheckpointAYaw, 1e-5f);
    // Leaving and re-entering the current checkpoint does not take it again.
    d.world.position = {0, 0, 0};
    d.tick();
    d.put_hero(authoring::kDemoCheckpointAreaA);
    d.tick();
    EXPECT_EQ(d.loop.checkpoints_reached, 1u);
    // The other one on the ramp, then the first again.
    d.put_hero(authoring::kDemoCheckpointAreaB);
    d.tick();
    EXPECT_EQ(d.loop.checkpoints_reached, 2u);
    EXPECT_NEAR(d.world.respawn_point[1], authoring::kDemoCheckpointB[1] + 0.005f, 1e-4f);
    d.put_hero(authoring::kDemoCheckpointAreaA);
    d.tick();
    // Two checkpoints give a count of three: a checkpoint counts whenever it differs from the
    // current one, so A, B, A is 3.
    EXPECT_EQ(d.loop.checkpoints_reached, 3u);
    // A dead hero takes none.
    d.world.health = 0;
    // B is not the current checkpoint, so a living hero would bring the count to 4 here.
    d.put_hero(authoring::kDemoCheckpointAreaB);
    d.tick();
    EXPECT_EQ(d.loop.checkpoints_reached, 3u);
}

TEST(DemoLevelLoop, TutorialIsAnnouncedOnceAndSetsTheHelpPage) {
    DemoLoop d;
    d.put_hero(authoring::kDemoTutorialArea);
    d.tick();
    EXPECT_EQ(d.loop.message, "New tutorial available in Help Desk");
    EXPECT_FLOAT_EQ(d.loop.message_timer, 6.0f);
    EXPECT_EQ(d.loop.announced.count(authoring::kDemoTutorialHelpId), 1u);
    EXPECT_EQ(d.loop.help_page, authoring::kDemoTutorialTextId - 2);  // text ids 1.. in order; page p is text p + 1
    EXPECT_EQ(d.loop.help_page_text(d.loop.help_page, false),
              "Hold Space in the air to glide; Tab talks to a vendor.");
    // The hero still stands in the area, so a second announcement would fill the message again.
    d.loop.message.clear();
    d.tick();
    EXPECT_TRUE(d.loop.message.empty());
}

TEST(DemoLevelLoop, MovieTriggerFiresOnce) {
    DemoLoop d;
    d.put_hero(authoring::kDemoLoopMovieArea);
    d.tick();
    EXPECT_EQ(d.loop.pending_movie, "/VID/L01/01A.BIK");
    EXPECT_EQ(d.loop.movie_value, static_cast<std::int32_t>(authoring::kDemoLoopMovieValue));
    d.loop.pending_movie.clear();
    d.tick();
    EXPECT_TRUE(d.loop.pending_movie.empty());
}

TEST(DemoLevelLoop, VendorProximity) {
    DemoLoop d;
    const float* v = authoring::kDemoVendor;
    struct Case { float distance; std::uint32_t state; std::int32_t near_vendor; };
    // The vendor's state turns from 1 to 0 somewhere between 8.1 and 7.9 units, but near_vendor
    // needs the hero closer: at 7.9 it is still -1, at 2.4 it is 0, the index of the first vendor.
    const Case cases[] = {{7.9f, 0, -1}, {8.1f, 1, -1}, {2.4f, 0, 0}};
    for (const Case& c : cases) {
        // Puts the vendor back to its state with nobody near, so that each distance is tried as a
        // fresh approach and not as a continuation of the last case.
        d.loop.vendors[0].hero_near = 0;
        d.loop.vendors[0].state = 1;
        d.world.position = {v[0] + c.distance, v[1], v[2]};
        d.tick();
        EXPECT_EQ(d.loop.vendors[0].state, c.state) << c.distance;
        EXPECT_EQ(d.loop.near_vendor, c.near_vendor) << c.distance;
    }
    // Greeting, then the talk loop after 0.4 s.
    for (int i = 0; i < 12; ++i) d.tick();
    // Twelve ticks of 1/30 s make the 0.4 s. The last case above left the hero at 2.4 units with
    // the state at 0.
    EXPECT_EQ(d.loop.vendors[0].state, 2u);
    // A panel pauses the update.
    d.loop.panel = kPanelHelp;
    d.world.position = {100, 0, 100};
    d.tick();
    // The hero is now far away, yet the old index stays, since near_vendor is not worked out again
    // while a panel is open.
    EXPECT_EQ(d.loop.near_vendor, 0);
}

}  // namespace
}  // namespace pel::test
