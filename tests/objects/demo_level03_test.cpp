// The demo disc's level 3: its factory pieces and the Dozar Ured, driven by the hero.
#include <gtest/gtest.h>

#include <memory>

#include "authoring/demo_extra_level.h"
#include "authoring/demo_level03.h"
#include "formats/name_hash.h"
#include "levels/object_catalog.h"
#include "objects/handlers/grindrail.h"
#include "objects/handlers/level03.h"
#include "objects/object_world.h"
#include "tests/objects/object_fixture.h"
#include "world/world.h"

namespace {

using namespace pel;
using pel::test::DemoLevel;
namespace au = pel::authoring;

// Loads the level on first use and keeps it for the whole run, shared by the tests. It is const,
// so a test changes only its own World and ObjectWorld.
const DemoLevel& level3() {
    static const std::unique_ptr<DemoLevel> level = DemoLevel::load(au::demo_extra_level_path(3));
    return *level;
}

struct OnLevel3 {
    const DemoLevel& demo = level3();
    World world;
    ObjectWorld objects;

    OnLevel3() {
        // The fixture's tick updates the objects alone, so the hero's state, such as standing on
        // the ground, has to be set by hand.
        world.grounded = 1;
        objects.populate(demo.disc.level, demo.catalog, {});
        put_hero({0, 0, -2});
    }
    LevelObject& nth(const char* cls, std::size_t n = 0) {
        // The && lets n-- run only on a class match, so n counts matches: with n = 1 the first
        // match lowers it to 0 and the second is returned.
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(cls) && n-- == 0) return o;
        ADD_FAILURE() << "no " << cls;
        return objects.objects.front();
    }
    // Compares with the spawn matrix, not the current one, so a door or gate is still found after
    // it has moved. The match is exact, so p must be the authored position itself.
    LevelObject& at(const char* cls, const std::array<float, 3>& p) {
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(cls) && o.spawn_matrix[12] == p[0] && o.spawn_matrix[13] == p[1] &&
                o.spawn_matrix[14] == p[2])
                return o;
        ADD_FAILURE() << "no " << cls << " there";
        return objects.objects.front();
    }
    void put_hero(const Float3& p) { world.position = p; }
    void put_hero_in(const std::array<float, 6>& box) { put_hero({box[0], box[1] - 0.5f, box[2]}); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.audio_events.clear();
            objects.update(world, 1.0f / 30.0f);
        }
    }
};

TEST(DemoLevel3, LoadsAsLevelThreeWithEveryFactoryClassBound) {
    OnLevel3 l;
    EXPECT_EQ(l.demo.catalog.level_number, 3u);
    for (const char* cls : {"GrindrailLock", "GrindrailSwitch", "GrindrailGate", "GrindrailBomb", "Lvl3MagnaRoom",
                            "Lvl3Showcase", "Lvl3Hooks", "Lvl3SinkingPlatform", "Lvl3BoltCranker", "Lvl3Door", "HutDoor",
                            "ConveyerItem", "ConveyerJunkController", "Lvl3DeadlyFluid"}) {
        const LevelObject& o = l.nth(cls);
        ASSERT_TRUE(o.handler) << cls;
        EXPECT_STREQ(o.handler->name, cls);
    }
    EXPECT_GE(l.nth("GrindrailLock").model, 0);
}

TEST(DemoLevel3, TheArenaOpensTheDozarUredWhoseRideOpensItsDoor) {
    OnLevel3 l;
    l.tick();
    LevelObject& lock = l.nth("GrindrailLock");
    LevelObject& lock_door = l.at("Lvl3Door", au::kDemo3LockDoor);
    EXPECT_EQ(lock.words[kLockBlocked], 1u);
    // Owning the weapon beforehand leaves the blocked lock as the reason why no prompt appears.
    l.world.weapon_owned[kZezozuDuzSlot] = 1;
    l.put_hero_in(au::kDemo3LockPrompt);
    l.tick();
    EXPECT_TRUE(l.objects.prompt.empty());  // blocked until the arena is won

    l.put_hero_in(au::kDemo3ArenaActivate);
    l.tick(3);
    EXPECT_EQ(l.at("Lvl3Door", au::kDemo3FrontDoor).state, 1);
    // The entries need 17 x 2.5 = 42.5 s, or 1275 ticks; the 1500 run here leave a margin.
    l.tick(50 * 30);  // 17 empty entries, 2.5 s each
    EXPECT_EQ(l.nth("Lvl3Hooks").state, 7);
    EXPECT_EQ(lock.words[kLockBlocked], 0u);
    EXPECT_NE(l.at("Lvl3Door", au::kDemo3BackDoor).matrix[13], 0.0f);  // opened

    // The door by the lock stays shut while the lock is unspent.
    l.put_hero_in(au::kDemo3LockDoorArea);
    // The same 40 ticks in the same area lift this door above 2.5 at the end of the test, so
    // staying at 0 here is due to the lock and not to a short wait.
    l.tick(40);
    EXPECT_FLOAT_EQ(lock_door.matrix[13], 0.0f);

    l.put_hero_in(au::kDemo3LockPrompt);
    l.tick();
    EXPECT_EQ(l.objects.prompt, "Enter the Dozar Ured");
    l.objects.action_pressed = 1;
    l.tick(21);
    ASSERT_EQ(lock.state, 2);
    EXPECT_EQ(l.world.move_state, kMoveGrind);
    EXPECT_EQ(l.world.grind.rails.size(), 2u);
    EXPECT_EQ(lock.members.size(), 4u);

    // Both switches struck by one swing open the rail gate.
    l.world.heading = 0.0f;
    l.world.grind.sub_state = GrindMove::attack;
    l.world.grind.attack_ticks = 8.0f;
    l.world.grind.attacks = 1;
    l.put_hero({au::kDemo3OneWaySwitch[0], au::kDemo3OneWaySwitch[1], au::kDemo3OneWaySwitch[2] + 0.5f});
    l.tick();
    EXPECT_EQ(l.at("GrindrailSwitch", au::kDemo3OneWaySwitch).state, 1);
    EXPECT_EQ(l.at("GrindrailSwitch", au::kDemo3ToggleSwitch).state, 1);
    EXPECT_EQ(l.at("GrindrailGate", au::kDemo3RailGate).state, 1);

    // Back to plain riding, with the hero placed in the end area by hand because nothing carries
    // him along the rail in this test.
    l.world.grind.sub_state = GrindMove::ride;
    l.put_hero_in(au::kDemo3RideEnd);
    l.tick(32);
    EXPECT_EQ(lock.state, 0);
    EXPECT_EQ(lock.word_i32(kLockLocked), 0);
    EXPECT_NE(l.world.move_state, kMoveGrind);

    l.put_hero_in(au::kDemo3LockDoorArea);
    l.tick(40);
    EXPECT_GT(lock_door.matrix[13], 2.5f);
}

TEST(DemoLevel3, TheBeltCarriesJunkThatOpensTheHutDoor) {
    OnLevel3 l;
    l.put_hero_in(au::kDemo3BeltArea);
    l.tick();
    LevelObject& belt = l.nth("ConveyerJunkController");
    EXPECT_EQ(belt.members.size(), 4u);
    // Four units at 3 per second take 40 ticks, so 45 reaches a little way into the pause.
    l.tick(45);  // a run of 4 units at 3 per second, then the pause loads an item
    EXPECT_EQ(l.nth("ConveyerItem").words[kItemState], 2u);
    EXPECT_EQ(l.nth("ConveyerItem").visible, 1);
    bool opened = false;
    for (int i = 0; i < 30 * 20 && !opened; ++i) {
        l.tick();
        // Either state counts as opened, and the loop leaves at the first sight of one, within at
        // most 600 ticks or 20 s.
        opened = l.nth("HutDoor").state == 3 || l.nth("HutDoor").state == 2;
    }
    EXPECT_TRUE(opened);
    EXPECT_LT(l.nth("HutDoor").matrix[13], 0.0f);  // kind 1 slides down
}

TEST(DemoLevel3, TheMagneticRoomKillsOnlyAHeroWhoCameThroughItsDoorway) {
    OnLevel3 l;
    // The same spot is tried twice: harmless at first, deadly within two ticks once the hero has
    // been in the doorway. The doorway itself must not hurt him.
    l.put_hero({20, 0, -20});
    l.tick(5);
    EXPECT_EQ(l.world.health, 10u);
    l.put_hero_in(au::kDemo3RoomDoorway);
    l.tick(2);
    EXPECT_EQ(l.world.health, 10u);
    l.put_hero({20, 0, -20});
    l.tick(2);
    EXPECT_EQ(l.world.health, 0u);
}

}  // namespace

namespace {

using namespace pel;
namespace au = pel::authoring;

// The ride under the World's own tick: the rail carries the hero past the bomb into the end area.
TEST(DemoLevel3, TheRailCarriesTheHeroThroughTheLockToItsEnd) {
    OnLevel3 l;
    // Needed here because World::tick moves the hero; the other tests on this level update the
    // objects only and do without collision.
    l.world.collision.build_from_terrain(l.demo.disc.level.world_col);
    l.tick();
    LevelObject& lock = l.nth("GrindrailLock");
    lock.words[kLockBlocked] = 0;  // as after the arena
    l.world.weapon_owned[kZezozuDuzSlot] = 1;
    l.put_hero_in(au::kDemo3LockPrompt);
    l.tick();
    l.objects.action_pressed = 1;
    l.tick(21);
    ASSERT_EQ(lock.state, 2);
    int ticks = 0;
    for (; ticks < 300 && lock.state != 0; ++ticks) {
        l.world.audio_events.clear();
        // The world moves the hero first, so the objects then react to where he is on this tick.
        // The cap of 300 ends a ride that never finishes.
        l.world.tick({}, 0.0f, 1.0f / 30.0f, true);
        l.objects.update(l.world, 1.0f / 30.0f);
    }
    EXPECT_LT(ticks, 300);
    EXPECT_EQ(lock.word_i32(kLockLocked), 0);  // completed
    // Both losses are shares of the full 10, not of what is left: 10 - 5 - 2 = 3, whereas a fifth
    // of the remaining 5 would take only 1.
    EXPECT_EQ(l.world.health, 10u - 5u - 2u);  // the closed gate (half) and the bomb (a fifth)
    EXPECT_NEAR(l.world.position[2], au::kDemo3LockPrompt[2], 0.5f);  // back at the entrance
}

}  // namespace
