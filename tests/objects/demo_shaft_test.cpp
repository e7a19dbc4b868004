// Level 3's arena and shaft as the demo disc carries them.
#include <cmath>
#include <memory>

#include "authoring/demo_disc.h"
#include "authoring/demo_shaft.h"
#include "authoring/iso_writer.h"
#include "formats/name_hash.h"
#include "input/pad_state.h"
#include "levels/game_disc.h"
#include "levels/object_catalog.h"
#include "objects/handlers/level03_shaft.h"
#include "objects/handlers/mungo.h"
#include "tests/formats/iso_test_util.h"
#include "world/enemy_types.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel::test {
namespace {

namespace au = authoring;

// The demo disc with its level 3.
struct Level3 {
    TempDir tmp;
    GameDisc disc;
    std::shared_ptr<ObjectCatalog> catalog = std::make_shared<ObjectCatalog>();
    std::vector<NamedImage> textures;

    static const Level3& get() {
        static const std::unique_ptr<Level3> level = [] {
            auto l = std::make_unique<Level3>();
            const au::DemoDisc demo = au::build_demo_disc();
            std::string error;
            EXPECT_TRUE(l->disc.open(l->tmp.write("demo.iso", au::write_iso(demo.files, au::kDemoVolumeId)), &error))
                << error;
            EXPECT_TRUE(l->disc.load_level("/WAD/03.WAD", &error)) << error;
            EXPECT_TRUE(l->catalog->load(l->disc.image, l->disc.level, l->textures, &error, &l->disc.archives)) << error;
            return l;
        }();
        return *level;
    }
};

struct OnLevel3 {
    const Level3& l3 = Level3::get();
    ActorAssets actors;
    World world;
    ObjectWorld objects;

    OnLevel3() {
        world.collision.build_from_terrain(l3.disc.level.world_col);
        // The shaft's crawlers as the load makes them: enemies of their class's type, each
        // linked to its wave, and no objects of their own.
        actors.catalog = l3.catalog;
        build_enemy_types(l3.disc.level, actors);
        world.spawn_enemies(l3.disc.level, actors);
        std::vector<std::uint32_t> excluded;
        for (const Enemy& e : world.enemies) excluded.push_back(e.uid);
        objects.populate(l3.disc.level, *l3.catalog, excluded);  // the tables gathered for level 3
    }
    LevelObject& first(const char* cls) {
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(cls)) return o;
        ADD_FAILURE() << cls;
        return objects.objects.front();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.audio_events.clear();
            objects.update(world, 1.0f / 30.0f);
        }
    }
    template <typename F>
    bool until(F done, int limit = 3000) {
        for (int i = 0; i < limit && !done(); ++i) tick();
        return done();
    }
};

TEST(DemoLevel3Shaft, TheBossModelHasTheClipsAndTheHandBoneTheFightUses) {
    const Level3& l = Level3::get();
    EXPECT_EQ(l.catalog->level_number, 3u);
    OnLevel3 d;
    LevelObject& boss = d.first("Mungo");
    const ObjectModel* m = d.objects.model_of(boss);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->animated);
    EXPECT_EQ(m->clips.size(), au::kDemoMungoClips);
    bool hand = false;
    for (const Bone& b : m->skinned.bones) hand |= b.id == au::kDemoMungoHandBone;
    EXPECT_TRUE(hand);
    EXPECT_EQ(boss.handler->update, &Mungo::update);
    for (const char* cls : {"Lvl3Platform", "Lvl3Elevator", "PODBomb", "Lvl3StaticPlatform"})
        EXPECT_NE(d.first(cls).handler, nullptr) << cls;
}

TEST(DemoLevel3Shaft, TheShaftRunsFromTopToBottomAndTheClimbBackUp) {
    OnLevel3 d;
    LevelObject& shaft = d.first("Lvl3Platform");
    d.world.position = {au::kDemoShaftAt[0], au::kDemoShaftAt[1], au::kDemoShaftAt[2]};
    d.tick(2);
    ASSERT_EQ(shaft.state, 2);
    ASSERT_EQ(d.world.enemies.size(), 7u);  // one crawler per wave
    // Every stop holds until its crawlers are beaten.
    for (int stop = 0; stop < 4; ++stop) {
        ASSERT_TRUE(d.until([&] { return shaft.state == 3; })) << stop;
        d.tick(20);
        EXPECT_EQ(shaft.state, 3) << stop;
        for (Enemy& e : d.world.enemies)
            if (std::fabs(e.position[1] - shaft.matrix[13]) < 0.2f) e.state = EnemyState::dead;
        ASSERT_TRUE(d.until([&] { return shaft.state != 3; }, 10)) << stop;
    }
    EXPECT_EQ(shaft.state, 5);
    EXPECT_EQ(d.objects.explosions, 8u);  // both bomb sets
    EXPECT_LT(d.world.health, d.world.max_health);

    ASSERT_TRUE(d.until([&] { return d.world.position[1] < -84.0f; }));
    d.world.position = {au::kDemoShaftConsole[0], au::kDemoShaftLedgeY, au::kDemoShaftConsole[2]};
    ASSERT_TRUE(d.until([&] { return shaft.state == 7; }));
    EXPECT_EQ(d.objects.deaths, 0u);
    d.world.position = {au::kDemoShaftConsole[0], au::kDemoShaftConsole[1], au::kDemoShaftConsole[2]};
    d.tick();
    EXPECT_EQ(d.objects.prompt, "Activate console");
    PadEdges e;
    e.pressed = kPadY;
    d.objects.feed_pad(e);
    d.tick();
    ASSERT_EQ(shaft.state, 8);
    ASSERT_TRUE(d.until([&] { return shaft.state == 9; }));
    EXPECT_NEAR(d.world.position[1], -89.0f, 1e-4f);

    // At the top, grounded near the shaft: the bridge rises and the sequence ends.
    d.world.grounded = 1;
    d.world.position = {48.0f, au::kDemoShaftTopY, au::kDemoShaftAt[2]};
    ASSERT_TRUE(d.until([&] { return shaft.state == 10; }, 60));
    EXPECT_FLOAT_EQ(d.first("Lvl3ShaftBridge").matrix[13], 10.8f);
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The hero under the world tick on the descending platform: he stands on its
// collision and rides it down to the first stop.
TEST(DemoLevel3Shaft, TheHeroStandsOnThePlatformUnderTheWorldTick) {
    OnLevel3 d;
    d.world.position = {au::kDemoShaftAt[0], au::kDemoShaftAt[1] + 0.05f, au::kDemoShaftAt[2]};
    d.world.previous_position = d.world.position;
    LevelObject& shaft = d.first("Lvl3Platform");
    for (int i = 0; i < 150; ++i) {
        d.world.audio_events.clear();
        d.world.tick(PadEdges{}, 0.0f, 1.0f / 30.0f, true);
        d.objects.update(d.world, 1.0f / 30.0f);
        d.world.collision.add_prop_triangles(d.objects.colliders);
    }
    EXPECT_EQ(shaft.state, 3);  // at the first stop, its crawler alive
    EXPECT_NEAR(d.world.position[1], shaft.matrix[13], 0.3f);
    EXPECT_EQ(d.world.health, d.world.max_health);
}

}  // namespace
}  // namespace pel::test
