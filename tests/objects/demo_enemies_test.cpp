// The demo level's enemies and armour table as a level load builds them: encounter
// types, tuning from the class records, spawning, the Crab's patrol, the torso's
// shots and the TrainingBot's blows; every armour set worn from the level table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "authoring/demo_enemies.h"
#include "tests/objects/object_fixture.h"
#include "world/enemy_types.h"
#include "world/player_assets.h"

namespace pel {
namespace {

using test::DemoLevel;
using test::kDt;

// Holds one complete demo level per test, with its own world and objects, so damage and enemy
// states do not leak between tests. Only the disc image is shared, through a const reference.
struct DemoEnemies {
    const DemoLevel& demo = DemoLevel::get();
    std::unique_ptr<ActorAssets> actors = std::make_unique<ActorAssets>();
    std::shared_ptr<ObjectCatalog> catalog = std::make_shared<ObjectCatalog>();
    std::vector<NamedImage> textures;
    World world;
    ObjectWorld objects;

    // As the level load does it: encounter types, catalogue, tuning, spawning, objects.
    DemoEnemies() {
        std::string error;
        EXPECT_TRUE(load_encounter_enemies(demo.disc.image, authoring::kDemoLevelPath, *actors, textures, error))
            << error;
        EXPECT_TRUE(catalog->load(demo.disc.image, demo.disc.level, textures, &error)) << error;
        // The catalogue is attached before the types are built, since build_enemy_types receives
        // just the level and the actors.
        actors->catalog = catalog;
        build_enemy_types(demo.disc.level, *actors);
        // The collision comes before spawning because enemies are snapped onto the floor as they
        // are placed; the first test expects them at height 0.005.
        world.collision.build_from_terrain(demo.disc.level.world_col);
        world.position = {0.0f, 0.0f, 0.0f};
        world.spawn_enemies(demo.disc.level, *actors);
        std::vector<std::uint32_t> excluded;
        // Placements that became enemies are left out of the objects, so the same uid does not
        // exist twice.
        for (const Enemy& e : world.enemies) excluded.push_back(e.uid);
        objects.populate(demo.disc.level, *catalog, excluded);
        objects.update(world, kDt);  // the first object tick gives the patrol its path
    }
    Enemy& of_class(const char* name) {
        for (Enemy& e : world.enemies)
            if (actors->enemy_types[e.type].name == name) return e;
        ADD_FAILURE() << "no " << name;
        return world.enemies.front();
    }
    // Advances enemies and projectiles but not the objects, so the patrol path has to come from
    // the constructor's single object update. Sound events are dropped each time to keep them from
    // piling up.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            world.audio_events.clear();
            world.update_enemies(kDt);
            world.update_projectiles(kDt);
        }
    }
};

TEST(DemoEnemies, LoadTuneAndSpawnFromTheDemoLevel) {
    DemoEnemies d;
    ASSERT_EQ(d.actors->enemy_types.size(), 4u);
    const char* names[4] = {"Crab", "TrainingBot", "TMRobotTorsoB", "DemoCrawler"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(d.actors->enemy_types[i].name, names[i]);
    for (std::size_t i = 0; i < 3; ++i) {
        const EnemyType& t = d.actors->enemy_types[i];
        // The BoltController's 1000 bolts x 0.7 x the record's 0.02, one placement each.
        EXPECT_EQ(t.bolts, 14) << t.name;
        EXPECT_GT(t.experience, 0.0f) << t.name;
    }
    EXPECT_EQ(d.actors->enemy_types[3].kind, 4u);

    EXPECT_EQ(d.world.enemies.size(), 3u + 5u);  // the three training enemies and the crawlers
    struct Placed {
        const char* name;
        const float* at;
    };
    for (const Placed p : {Placed{"TrainingBot", authoring::kDemoTrainingBot}, Placed{"TMRobotTorsoB", authoring::kDemoTorso},
                           Placed{"Crab", authoring::kDemoCrab}}) {
        const Enemy& e = d.of_class(p.name);
        EXPECT_FLOAT_EQ(e.position[0], p.at[0]) << p.name;
        EXPECT_FLOAT_EQ(e.position[1], 0.005f) << p.name;  // snapped onto the floor
        EXPECT_FLOAT_EQ(e.position[2], p.at[2]) << p.name;
        EXPECT_EQ(e.grounded, 1) << p.name;
        EXPECT_EQ(e.inactive, 0) << p.name;
    }
    EXPECT_FLOAT_EQ(d.of_class("TMRobotTorsoB").alert_radius, authoring::kDemoTorsoAlertRadius);
    EXPECT_FLOAT_EQ(d.of_class("TrainingBot").alert_radius, 10.0f);

    // Out of sight from the hero start: nobody wakes.
    d.ticks(60);
    for (const Enemy& e : d.world.enemies) EXPECT_EQ(e.state, EnemyState::idle);
}

TEST(DemoEnemies, TheCrabPatrolsOnceTheHeroEntersItsArea) {
    DemoEnemies d;
    Enemy& crab = d.of_class("Crab");
    // The index counts the points already reached, so 0 is a crab that has not set out and 3, the
    // size of the path, is one that has finished.
    ASSERT_EQ(crab.path.size(), 3u);
    EXPECT_EQ(crab.path[2], (Float3{-10, 0, 12}));
    EXPECT_NE(crab.path_trigger, 0u);
    // A nonzero trigger keeps the crab waiting; it is cleared to 0 once the hero has entered the
    // area, after which he need not stay there.
    d.ticks(30);
    EXPECT_EQ(crab.path_index, 0u);
    EXPECT_EQ(crab.position[2], authoring::kDemoCrab[2]);

    d.world.position = {authoring::kDemoCrabPathArea[0], 0.0f, authoring::kDemoCrabPathArea[2]};
    d.ticks(1);
    EXPECT_EQ(crab.path_trigger, 0u);
    EXPECT_EQ(crab.state, EnemyState::chase);
    // Eight units at 2.8 per second take about 2.9 s, so 150 ticks leave time to spare for
    // reaching the last point.
    d.ticks(150);  // 4 + 4 units at 2.8 per second
    EXPECT_EQ(crab.path_index, 3u);
    EXPECT_EQ(crab.home, (Float3{-10, 0, 12}));  // its new home is the path's end
}

TEST(DemoEnemies, TheTorsoShootsOnItsFireEventsAndTheBotStrikes) {
    DemoEnemies d;
    d.world.position = {authoring::kDemoTorso[0], 0.0f, authoring::kDemoTorso[2] - 5.0f};  // 5 away, in its sight
    const Enemy& torso = d.of_class("TMRobotTorsoB");
    bool shot = false;
    // Stops at the first hostile projectile, looking after every single tick so that a shot that
    // vanishes quickly is not missed.
    for (int i = 0; i < 90 && !shot; ++i) {
        d.ticks(1);
        for (const Projectile& p : d.world.projectiles) shot = shot || p.hostile != 0;
    }
    EXPECT_TRUE(shot);
    EXPECT_EQ(torso.state, EnemyState::attack);
    EXPECT_EQ(d.of_class("TrainingBot").state, EnemyState::idle);  // 16 away

    // A second level is built so that the alerted torso and its shots cannot be what lowers the
    // hero's health here.
    DemoEnemies m;
    m.world.health = 10;
    m.world.position = {authoring::kDemoTrainingBot[0], 0.0f, authoring::kDemoTrainingBot[2] - 2.5f};
    m.ticks(90);
    EXPECT_LT(m.world.health, 10u);
    EXPECT_EQ(m.of_class("TMRobotTorsoB").state, EnemyState::idle);  // 9.6 away, beyond its 8
}

TEST(DemoArmor, EveryPureAndMixedSetIsWornAndTheSlamPowersFollow) {
    DemoEnemies d;
    ASSERT_TRUE(d.catalog->armor_found);
    const ArmorTable& table = d.catalog->armor_table;
    // Marks which piece and slot pairs the pickups offer. Pieces run from 1 to 7, so row 0 is
    // spare, and the assertion keeps the index inside the array.
    bool pieces[8][6] = {};
    for (const ArmorPickupRow& r : table.pickups) {
        ASSERT_LE(r.piece, 7u);
        pieces[r.piece][r.slot] = true;
    }
    // Slot 3 is not asked for; the other four listed must have a pickup for all seven pieces.
    for (std::size_t p = 1; p <= 7; ++p)
        for (const std::size_t slot : {0u, 1u, 2u, 4u}) EXPECT_TRUE(pieces[p][slot]) << p << " " << slot;

    for (std::uint32_t set = 1; set <= 13; ++set) {
        // A new world per set means that neither worn pieces nor the powers count carry over, so
        // powers is exactly 0 or 1.
        World w;
        w.collision.build_from_terrain(d.demo.disc.level.world_col);
        w.set_armor_table(&table, true);
        ASSERT_TRUE(w.wear_armor_set(set)) << set;
        EXPECT_EQ(w.armor_set(), set);
        EXPECT_GT(w.armor_set_protection(set), 0.0f) << set;
        w.trigger_armor_power();
        // Sets 1 to 4 and 9 to 12 have the slam. Set 8, for example, must leave powers at 0 while
        // set 9 raises it to 1.
        const bool slam = set <= 4 || (set >= 9 && set <= 12);
        EXPECT_EQ(w.powers, slam ? 1u : 0u) << set;
    }
}

}  // namespace
}  // namespace pel
