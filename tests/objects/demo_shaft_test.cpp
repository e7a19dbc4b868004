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

}  // namespace
}  // namespace pel::test
