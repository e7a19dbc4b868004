// Level 3's arena and shaft as the demo disc carries them.
#include <algorithm>
#include <array>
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
#include "scene/light_set.h"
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

// The hero stands on a shaft platform's collision: its model shows the same top and depth.
TEST(DemoLevel3Shaft, ThePlatformsOfTheShaftAreDrawnWhereTheHeroStandsOnThem) {
    OnLevel3 d;
    int seen = 0;
    for (const LevelObject& o : d.objects.objects) {
        if (o.class_id != hash_name("Lvl3Platform") && o.class_id != hash_name("Lvl3StaticPlatform") &&
            o.class_id != hash_name("Lvl3Elevator") && o.class_id != hash_name("Lvl3ShaftBridge"))
            continue;
        // The level's other platforms (those of the bolt crank) lie west of the shaft.
        if (std::hypot(o.position()[0] - au::kDemoShaftAt[0], o.position()[2] - au::kDemoShaftAt[2]) > 20.0f) continue;
        const ObjectModel* model = d.objects.model_of(o);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(o.own_collision, nullptr);
        EXPECT_NEAR(model->bounds_max[1], o.own_collision->bounds_max[1], 1e-3f);
        EXPECT_NEAR(model->bounds_min[1], o.own_collision->bounds_min[1], 1e-3f);
        ++seen;
    }
    EXPECT_EQ(seen, 1 + 20 + 1);  // the shaft platform, its 20 platforms and the bridge
}

// A hero who walked east onto the platform stands on it at each stop, facing the ledge; the
// follow camera is behind him (4.5 back from 0.8 above his feet, pitch -0.25, a 45 degree
// vertical view in a 16:9 window). Each crawler that holds the stop must be in that view, clear
// of walls and of the hero's own figure, and the lights must reach the crawler's side that faces
// him and the platform's top with at least 0.4 of full light beyond the level's ambient.
TEST(DemoLevel3Shaft, EachStopsCrawlersAreInTheFollowCamerasViewAndLit) {
    OnLevel3 d;
    const LevelLights& lights = d.l3.disc.level.content.lights;
    ASSERT_NE(lights.present, 0);
    const Float3 platform = d.first("Lvl3Platform").position();
    const float yaw = std::atan2(1.0f, 0.0f), pitch = -0.25f;
    const Float3 forward{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Float3 right = normalize(cross(forward, Float3{0, 1, 0}), Float3{}, 0.0f);
    const Float3 up = cross(right, forward);
    const float half_v = 22.5f * 3.14159265f / 180.0f;
    const float half_h = std::atan(std::tan(half_v) * 16.0f / 9.0f);
    // The least light in any channel beyond the ambient.
    auto lit = [&](const Float3& at, const Float3& normal) {
        const LightSet set = compute_light_set(lights, at);
        float least = 1e9f;
        for (int c = 0; c < 3; ++c) {
            float v = 0.0f;
            for (std::uint32_t j = 0; j < set.count; ++j)
                v += std::max(0.0f, dot(normal, set.direction[j])) * set.color[j][c];
            least = std::min(least, v);
        }
        return least;
    };
    for (int stop = 0; stop < 4; ++stop) {
        const float y = kShaftStopHeights[stop];
        SCOPED_TRACE("stop " + std::to_string(stop + 1));
        EXPECT_GT(lit({platform[0], y, platform[2]}, {0, 1, 0}), 0.4f);
        int crawlers = 0;
        for (const Enemy& e : d.world.enemies) {
            if (std::fabs(e.position[1] - y) > 0.5f) continue;
            ++crawlers;
            // Wherever he stepped on, at the west or the east half of the platform.
            for (const float hx : {platform[0] - 3.0f, platform[0] + 1.0f}) {
                const Float3 hero{hx, y, platform[2]};
                const Float3 target = add(hero, Float3{0, 0.8f, 0});
                const Float3 eye = sub(target, scale(forward, 4.5f));
                EXPECT_FALSE(d.world.collision.ray_cast(target, eye).hit);
                const Float3 body = add(e.position, Float3{0, 1.5f, 0});
                EXPECT_FALSE(d.world.collision.ray_cast(eye, body).hit);
                auto angles = [&](const Float3& p) {
                    const Float3 v = sub(p, eye);
                    const float depth = dot(v, forward);
                    return std::array<float, 3>{std::atan2(dot(v, right), depth), std::atan2(dot(v, up), depth), depth};
                };
                const std::array<float, 3> c = angles(body), h = angles(add(hero, Float3{0, 1.2f, 0}));
                EXPECT_GT(c[2], 0.0f);
                EXPECT_LT(std::fabs(c[0]), half_h);
                EXPECT_LT(std::fabs(c[1]), half_v);
                // Half a unit either side of each figure's middle.
                EXPECT_GT(std::fabs(c[0] - h[0]), std::atan2(0.5f, c[2]) + std::atan2(0.5f, h[2])) << hx;
                const Float3 to_hero = normalize(Float3{hero[0] - e.position[0], 0, hero[2] - e.position[2]}, Float3{}, 0.0f);
                EXPECT_GT(lit(e.position, to_hero), 0.4f);
            }
        }
        EXPECT_EQ(crawlers, stop == 0 ? 1 : 2);
    }
}

}  // namespace
}  // namespace pel::test
