// The level inspector's load: the running level stays whole when the next one fails.
#include <gtest/gtest.h>

#include "session/whole_level_load.h"
#include "tests/host/demo_disc_file.h"
#include "tests/host/host_test_support.h"
#include "tools/level_session.h"

namespace pel::test {
namespace {

// What a player would see of the running level.
struct Seen {
    std::string wad;
    // Sizes and plain values stand for the level here. The record holds no pointer into the
    // session, so one taken before a load can still be compared after it.
    std::size_t indices, textures, render_textures, enemies, objects, destinations, enemy_types, pause_lists;
    float x, y, z;
    bool placed;
    // The default compares member by member, and the position floats must match exactly.
    bool operator==(const Seen&) const = default;
};

// Reads across the disc, player, render content, world, level loop and pause menu, so a load that
// replaced just some of these before failing would show up as a difference.
Seen seen(tools::LevelSession& s) {
    return {s.disc().level.wad_path, s.level_list().indices.size(), s.player().textures.size(),
            s.render_content().textures.size(), s.world.enemies.size(), s.level_loop.objects.objects.size(),
            s.level_loop.destinations.size(), s.player().actors.enemy_types.size(), s.pause_menu.layout_lists.size(),
            s.world.position[0], s.world.position[1], s.world.position[2], s.hero_placed()};
}

TEST(LevelInspector, AFailedLoadLeavesTheRunningLevelAsItWas) {
    TempFolder dir;
    tools::LevelSession s;
    s.open(write_inspector_disc(dir));
    const SessionResult loaded = s.load("/WAD/01.WAD");
    ASSERT_TRUE(loaded) << loaded.message;
    const std::vector<std::string> wads = level_wad_paths(s.disc().image);
    for (const char* p : {"/WAD/01.WAD", "/WAD/02.WAD", "/WAD/XX.WAD", "/WAD/98.WAD"})
        EXPECT_NE(std::find(wads.begin(), wads.end(), p), wads.end()) << p;
    for (const std::string& p : wads) EXPECT_EQ(p.rfind("/WAD/", 0), 0u) << p;

    // The ticks use an idle pad. The snapshot below is taken once and serves all three cases,
    // though ten more ticks follow each failure, so the test also relies on an idle level keeping
    // its position and counts.
    for (int t = 0; t < 30; ++t) s.tick(PadState{}, false);
    const Seen before = seen(s);
    const auto upload_ok = [](std::string*) { return true; };
    struct Case { const char* path; const char* error; bool upload; };
    for (const Case& c : {Case{"/WAD/XX.WAD", "Level loop requires an indexed WAD (in /WAD/XX.WAD)", true},  // fails late in the load
                          Case{"/WAD/98.WAD", nullptr, true},  // the decoder's own message
                          Case{"/WAD/02.WAD", "upload refused", false}}) {  // loads whole, then the upload fails
        // The callback reports failure by filling the text and returning false; load_level_whole
        // must then hand back that text as its message, with no archive name added.
        const auto upload = [&](std::string* e) {
            if (c.upload) return true;
            *e = "upload refused";
            return false;
        };
        const SessionResult failed = load_level_whole(s, c.path, upload);
        EXPECT_FALSE(failed) << c.path;
        // A null error means the wording is not pinned down; the message just has to be there.
        if (c.error != nullptr) {
            EXPECT_EQ(failed.message, c.error);
        } else {
            EXPECT_FALSE(failed.message.empty());
        }
        EXPECT_EQ(seen(s), before) << c.path;
        // The level goes on running on its own data.
        for (int t = 0; t < 10; ++t) s.tick(PadState{}, false);
        // These two pointers must lead to the session's own data. If a load built its data
        // elsewhere and left them aimed there, the level would run on storage that is not its own.
        EXPECT_EQ(s.world.weapon_tables, &s.player().actors.weapon_tables);
        EXPECT_EQ(s.level_loop.level, &s.disc().level);
    }
    // The archive refused a moment ago now loads, so a refused upload leaves nothing behind that
    // blocks a later try.
    const SessionResult whole = load_level_whole(s, "/WAD/02.WAD", upload_ok);
    ASSERT_TRUE(whole) << whole.message;
    EXPECT_EQ(s.disc().level.wad_path, "/WAD/02.WAD");
    EXPECT_EQ(s.level_loop.level, &s.disc().level);
    for (int t = 0; t < 10; ++t) s.tick(PadState{}, false);
}

TEST(LevelInspector, TheLoadedLevelKeepsTheRunsDebugSwitches) {
    TempFolder dir;
    // Set before the session exists and kept for the whole test; the hexadecimal text must arrive
    // as the number 0x10.
    const ScopedEnv hide("PEL_HIDE_PARTS", "0x10");
    tools::LevelSession s;
    s.open(write_demo_disc(dir));
    const SessionResult loaded = s.load("/WAD/01.WAD");
    ASSERT_TRUE(loaded) << loaded.message;
    // Checked after the plain load first, so that a failure further down can be blamed on
    // load_level_whole alone.
    ASSERT_EQ(s.world.debug.hide_parts, 0x10u);
    const SessionResult whole = load_level_whole(s, "/WAD/02.WAD", [](std::string*) { return true; });
    ASSERT_TRUE(whole) << whole.message;
    EXPECT_EQ(s.world.debug.hide_parts, 0x10u);
}

TEST(LevelInspector, AFailedLoadNamesTheLevelArchive) {
    // Copies of level 01 that decode but do not load: one without its terrain, one
    // without the crank's model. Level 02 runs meanwhile.
    TempFolder dir;
    tools::LevelSession s;
    // The copies are added before the damage, because damage_asset is given their paths; level 01
    // itself is not named there and stays as it was.
    s.open(write_demo_disc(dir, [](authoring::DemoDisc& demo) {
        for (const char* copy : {"/WAD/96.WAD", "/WAD/97.WAD"}) demo.files.push_back({copy, file_of(demo, "/WAD/01.WAD")});
        damage_asset("/WAD/96.WAD", "terrain.mb.gde")(demo);
        damage_asset("/WAD/97.WAD", "crate.mb.gde")(demo);
    }));
    const SessionResult loaded = s.load("/WAD/02.WAD");
    ASSERT_TRUE(loaded) << loaded.message;
    const Seen before = seen(s);
    const auto upload = [](std::string*) { return true; };
    struct Case { const char* path; const char* error; };
    // Each message must end with the archive that was asked for, not with level 02, which is
    // running.
    for (const Case& c : {Case{"/WAD/96.WAD", "No decoded playable terrain in this WAD (in /WAD/96.WAD)"},
                          Case{"/WAD/97.WAD", "Missing decoded mechanism rigid model (in /WAD/97.WAD)"}}) {
        const SessionResult failed = load_level_whole(s, c.path, upload);
        EXPECT_FALSE(failed) << c.path;
        EXPECT_EQ(failed.message, c.error);
        EXPECT_EQ(seen(s), before) << c.path;
    }
}

}  // namespace
}  // namespace pel::test
