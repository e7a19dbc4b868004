// Level 3's rooms and platforms: bolt-crank platforms, sinking platforms, the
// conveyor, the magnetic room, the deadly fluid and the showcases.
#include <gtest/gtest.h>

#include "objects/handlers/level03.h"
#include "tests/objects/synthetic_level.h"

namespace {

using namespace pel;
using namespace pel::test;

// No object with this uid is placed. The cranker finds the bolt's progress in crank_states under
// this key.
constexpr std::uint32_t kBolt = 0x7000;

struct CrankLevel : SyntheticLevel {
    std::uint32_t cranker, sink, hook;
    // Without the first platform, entry 0 is written as 0 while the hookshot stays in entry 1.
    explicit CrankLevel(bool with_first_platform = true) : SyntheticLevel(3) {
        world.grounded = 1;
        declare_text("Lvl3BoltCranker", "MobyLink bolt; MobyLink platforms[10];");
        declare_text("Lvl3SinkingPlatform", "");
        declare_text("Hookshot", "f32 range; f32 ropeLength; u8 swing;");
        cranker = place_at("Lvl3BoltCranker", {1, 0, 1});
        // The platform starts at y -3 and the hookshot at -1. The gap of 2 between them should
        // hold while they are raised.
        sink = place_at("Lvl3SinkingPlatform", {0, -3, 5});
        hook = place_at("Hookshot", {0, -1, 8});
        set(cranker, "bolt", kBolt);
        set(cranker, "platforms", with_first_platform ? sink : 0u, 0);
        set(cranker, "platforms", hook, 1);
        populate();
        put_hero({50, 0, 50});
        // One tick lets the cranker hide its platforms and switch the hookshot off before a test
        // looks at them.
        tick();
    }
    LevelObject& C() { return object(cranker); }
    float y0() { return object(sink).matrix[13]; }
    // The entry stays as written until the next call, so a test has to call this again with false
    // to let go of the crank.
    void crank(float progress, bool cranking) { objects.crank_states[kBolt] = {progress, std::uint8_t(cranking)}; }
};

// State 2 is the way back down after an early release. Hiding the platform and switching the
// hookshot off wait until the bottom is reached.
TEST(Lvl3BoltCranker, ReleasedEarlyThePlatformsSinkBackAndHide) {
    CrankLevel l;
    EXPECT_EQ(l.object(l.sink).visible, 0);
    EXPECT_EQ(l.object(l.hook).words[kWordHookshotOff], 1u);
    l.crank(0.5f, true);
    l.tick();
    // Half progress gives half of the lift, 10 * 0.5 - 3 = 2.
    EXPECT_FLOAT_EQ(l.y0(), 2.0f);  // 10 s(0.5) - 3
    // The hookshot rises by the same 5 units, from -1 to 4.
    EXPECT_FLOAT_EQ(l.object(l.hook).matrix[13], 4.0f);  // moved with platform 0
    EXPECT_EQ(l.object(l.sink).visible, 1);
    EXPECT_EQ(l.object(l.hook).words[kWordHookshotOff], 0u);
    // The sinking platform keeps its own rest height. Unless that moved too, it would still refer
    // to the unraised position.
    EXPECT_FLOAT_EQ(l.object(l.sink).word_f32(kSinkTop), 2.0f);  // its rest height follows
    // Progress stays at 0.5 and only the cranking flag drops, so the release itself starts the
    // descent.
    l.crank(0.5f, false);
    l.tick();
    EXPECT_EQ(l.C().state, 2);
    l.tick(10);
    EXPECT_LT(l.y0(), 2.0f);
    EXPECT_GT(l.y0(), -3.0f);
    l.tick(25);
    EXPECT_EQ(l.C().state, 0);
    EXPECT_FLOAT_EQ(l.y0(), -3.0f);
    EXPECT_EQ(l.object(l.sink).visible, 0);
    EXPECT_EQ(l.object(l.hook).words[kWordHookshotOff], 1u);
}

// Progress of 0.9995 already counts as the end and gives the full height, 10 - 3 = 7. From there a
// release no longer starts the descent.
TEST(Lvl3BoltCranker, PastTheEndThePlatformsStayUp) {
    CrankLevel l;
    l.crank(0.9995f, true);
    l.tick();
    EXPECT_EQ(l.C().state, 1);
    EXPECT_FLOAT_EQ(l.y0(), 7.0f);
    l.crank(0.9995f, false);
    // This is well past the 36 ticks in which an early release brings the platforms all the way
    // down.
    l.tick(60);
    EXPECT_EQ(l.C().state, 1);
    EXPECT_FLOAT_EQ(l.y0(), 7.0f);
    EXPECT_EQ(l.object(l.sink).visible, 1);
}

// The other platforms take their movement from platform 0. With that entry empty the hookshot
// neither moves nor gets switched on, even though its own entry is valid.
TEST(Lvl3BoltCranker, WithoutPlatformZeroNothingMoves) {
    CrankLevel l(false);
    const float hook_y = l.object(l.hook).matrix[13];
    l.crank(0.5f, true);
    l.tick(5);
    l.crank(0.5f, false);
    l.tick(40);
    EXPECT_FLOAT_EQ(l.object(l.hook).matrix[13], hook_y);
    EXPECT_EQ(l.object(l.hook).words[kWordHookshotOff], 1u);
}

// State 1 is the short delay under the hero's weight, 2 the sinking, 3 the wait below and 4 the
// rise back to 0.
TEST(Lvl3SinkingPlatform, SinksWithTheHeroWaitsBelowAndRisesBack) {
    SyntheticLevel l(3);
    l.world.grounded = 1;
    const std::uint32_t p = l.place_at("Lvl3SinkingPlatform", {0, 5, 0});
    l.populate();
    // No cranker is here to show the platform, and a hidden one ignores the hero, so the test
    // makes it visible itself.
    l.object(p).visible = 1;
    l.put_hero({0, 5.1f, 0});
    l.tick();
    EXPECT_EQ(l.object(p).state, 1);
    // 1.25 s is 37.5 ticks, so 37 are not enough and the next one completes the delay.
    l.tick(37);
    EXPECT_EQ(l.object(p).state, 1);
    l.tick();
    EXPECT_EQ(l.object(p).state, 2);  // after 1.25 s
    l.tick();
    // The platform sinks at 8 units per second, which is 8 / 30 = 0.2667 a tick.
    EXPECT_NEAR(l.object(p).matrix[13], 5.0f - 0.26666668f, 1e-5f);
    EXPECT_NEAR(l.world.position[1], 5.1f - 0.26666668f, 1e-5f);  // carried
    // The way down is 7 units, from 5 to -2, or just over 26 ticks at that speed.
    l.tick(30);
    EXPECT_EQ(l.object(p).state, 3);
    EXPECT_LE(l.object(p).matrix[13], -2.0f);
    l.put_hero({20, 0, 0});
    // The wait below ends within 121 ticks, a little over 4 s, and the rise is over within another
    // 61.
    l.tick(121);
    EXPECT_EQ(l.object(p).state, 4);
    l.tick(61);
    EXPECT_EQ(l.object(p).state, 0);
    EXPECT_NEAR(l.object(p).matrix[13], 5.0f, 1e-5f);

    l.object(p).visible = 0;  // a hidden platform does nothing
    l.put_hero({0, 5.1f, 0});
    l.tick(5);
    EXPECT_EQ(l.object(p).state, 0);
}

// A belt along z from 0 to 4 at 2 units per second, pausing every unit for 0.5 s.
struct BeltLevel : SyntheticLevel {
    std::uint32_t belt, hack, update_area, stop_area;
    std::vector<std::uint32_t> items;
    // Speed, pause distance and pause time are chosen so that each run and each pause lasts half a
    // second, or 15 ticks.
    BeltLevel() : SyntheticLevel(3) {
        world.grounded = 1;
        declare_text("ConveyerJunkController",
                "MobyLink movePlayerHack; TriggerLink updateArea; TriggerLink stopArea; TriggerLink destroyArea;"
                " f32 conveyerSpeed; CurveLink junkPath; f32 distBetweenPause; f32 pauseTime;");
        declare_text("ConveyerItem", "MobyLink pConveyer; u8 treadOnMe;");
        declare_text("MovePlayerHack", "TriggerLink area; f32 speed;");
        update_area = add_area({0, 0, 0}, {20, 20, 20});
        stop_area = add_area({10, 0, 10}, {1, 1, 1});
        belt = place_at("ConveyerJunkController", {1, 0, 1});
        hack = place_at("MovePlayerHack", {2, 0, 2});
        set(belt, "movePlayerHack", hack);
        set(belt, "updateArea", update_area);
        set(belt, "stopArea", stop_area);
        set(belt, "destroyArea", add_area({0, -3, 4}, {1, 1, 1}));
        set(belt, "conveyerSpeed", 2.0f);
        set(belt, "junkPath", add_path({{0, 0, 0}, {0, 0, 4}}));
        set(belt, "distBetweenPause", 1.0f);
        set(belt, "pauseTime", 0.5f);
        // Fourteen items are two more than the belt accepts. Odd ones get treadOnMe 1 and even
        // ones 0, which decides whether a loaded item is solid.
        for (int i = 0; i < 14; ++i) {
            items.push_back(place_at("ConveyerItem", {-5, 0, float(i)}));
            set(items.back(), "pConveyer", belt);
            set(items.back(), "treadOnMe", std::uint8_t(i % 2));
        }
        populate();
        // The junk enemy is tied to the belt through junk_controller, so that the test can see
        // when the belt wakes it.
        Enemy& junk = add_enemy(0x9000, {3, 0, 3});
        junk.junk = 1;
        junk.junk_controller = belt;
        put_hero({0, 0, 0});
    }
    LevelObject& B() { return object(belt); }
    LevelObject& item(std::size_t i) { return object(items[i]); }
    // The belt writes its current speed into the hack object, and this reads it back.
    float hack_speed() { return object(hack).word_f32(kWordOverrideSpeed); }
};

// Belt state 2 is running and 3 is paused. An item is idle in state 1, rides in 2 and falls in 4.
TEST(ConveyerJunkController, RunsPausesAndLoadsOneItemPerPause) {
    BeltLevel l;
    l.tick();
    EXPECT_EQ(l.B().members.size(), 12u);  // at most 12 items
    EXPECT_EQ(l.B().state, 2);
    EXPECT_FLOAT_EQ(l.hack_speed(), 2.0f);
    EXPECT_EQ(l.object(l.hack).words[kWordSpeedOverride], 1u);
    // The count starts at 1 because the tick above already belongs to this run.
    int ticks = 1;
    while (l.B().state == 2 && ticks < 100) {
        l.tick();
        ++ticks;
    }
    EXPECT_NEAR(ticks, 15, 1);  // a unit run at 2 per second
    // The pause has only just begun and the first item is already on the belt, with the second
    // still idle: one item is loaded for each pause.
    EXPECT_EQ(l.item(0).words[kItemState], 2u);
    EXPECT_EQ(l.item(0).visible, 1);
    EXPECT_EQ(l.item(0).solid, 0);  // treadOnMe 0
    EXPECT_FLOAT_EQ(l.item(0).matrix[14], 0.0f);
    EXPECT_FLOAT_EQ(l.item(0).matrix[10], 1.0f);  // facing the second point
    EXPECT_EQ(l.item(1).words[kItemState], 1u);
    // The hack's speed is checked a tick later, once the belt has been updated in its paused
    // state.
    l.tick();
    EXPECT_FLOAT_EQ(l.hack_speed(), 0.0f);
    EXPECT_EQ(l.world.enemies[0].provoked, 1);  // the junk wakes while the belt stands
    EXPECT_FLOAT_EQ(l.item(0).matrix[14], 0.0f);  // items wait too
    ticks = 1;
    while (l.B().state == 3 && ticks < 100) {
        l.tick();
        ++ticks;
    }
    EXPECT_NEAR(ticks, 15, 1);  // a pause of 0.5 s
    EXPECT_TRUE(l.heard(kSoundConveyorRestart));
    EXPECT_EQ(l.item(0).words[kItemNextPoint], 1u);  // at its first point it aims at the next
    // The flag is cleared by hand so that a running belt can be seen to leave it alone.
    l.world.enemies[0].provoked = 0;
    l.tick();
    // Two units per second make 2 / 30 of a unit in one tick.
    EXPECT_NEAR(l.item(0).matrix[14], 2.0f / 30.0f, 1e-5f);
    EXPECT_EQ(l.world.enemies[0].provoked, 0);

    // The hero in the stop area halts everything.
    const float z = l.item(0).matrix[14];
    l.put_hero({10, 0, 10});
    l.tick(10);
    EXPECT_FLOAT_EQ(l.item(0).matrix[14], z);
    // Outside the update area the hack's override is 0 and nothing runs.
    l.put_hero({100, 0, 0});
    l.tick(10);
    EXPECT_FLOAT_EQ(l.hack_speed(), 0.0f);
    EXPECT_FLOAT_EQ(l.item(0).matrix[14], z);
}

// One tick counter runs through all three loops, so the caps of 600, 900 and 3000 are totals. They
// end the test if an item gets stuck.
TEST(ConveyerJunkController, ItemsFallOffTheEndAndAreReused) {
    BeltLevel l;
    int ticks = 0;
    while (l.item(0).words[kItemState] != 4 && ticks < 600) {
        l.tick();
        ++ticks;
    }
    ASSERT_EQ(l.item(0).words[kItemState], 4u);
    EXPECT_NEAR(l.item(0).matrix[14], 4.0f, 0.71f);
    while (l.item(0).words[kItemState] == 4 && ticks < 900) {
        l.tick();
        ++ticks;
    }
    EXPECT_EQ(l.item(0).words[kItemState], 1u);
    EXPECT_EQ(l.item(0).visible, 0);
    // The destroy area is centred at y -3 and reaches one unit either way, hence the bounds of -2
    // and -4.
    EXPECT_LE(l.item(0).matrix[13], -2.0f);  // in the destroy area
    EXPECT_GE(l.item(0).matrix[13], -4.0f);
    while (l.item(0).words[kItemState] == 1 && ticks < 3000) {
        l.tick();
        ++ticks;
    }
    EXPECT_EQ(l.item(0).words[kItemState], 2u);  // first idle item again
}

// The room suppresses its death trigger until the hero has come through a doorway. State 1 records
// that he has, and leaving the update area resets it to 0.
TEST(Lvl3MagnaRoom, ItsDeathTriggerCountsOnlyInsideTheRoomAfterADoorway) {
    SyntheticLevel l(3);
    l.world.grounded = 1;
    l.declare_text("Lvl3MagnaRoom", "MobyLink deathTrigger; TriggerLink doorway1; TriggerLink doorway2; TriggerLink updateArea;");
    l.declare_text("DeathTrigger", "f32 minYHeight;");
    const std::uint32_t room = l.place_at("Lvl3MagnaRoom", {1, 0, 1});
    const std::uint32_t trigger = l.place_at("DeathTrigger", {2, 0, 2});
    l.set(trigger, "minYHeight", 100.0f);  // kills wherever it is not suppressed
    l.set(room, "deathTrigger", trigger);
    // Only doorway2 is set, so one doorway has to be enough and the empty link to the other must
    // do no harm.
    l.set(room, "doorway2", l.add_area({0, 0, 0}, {1, 2, 1}));
    l.set(room, "updateArea", l.add_area({0, 0, 5}, {3, 3, 6}));
    l.populate();
    l.put_hero({0, 0, 8});  // inside, but not through a doorway
    l.tick(5);
    EXPECT_EQ(l.world.health, 10u);
    l.put_hero({0, 0, 0});
    l.tick(3);
    EXPECT_EQ(l.object(room).state, 1);
    EXPECT_EQ(l.world.health, 10u);
    // This is the spot where he survived five ticks above. The only difference is that the room is
    // now in state 1.
    l.put_hero({0, 0, 8});
    l.tick();
    EXPECT_EQ(l.world.health, 0u);
    EXPECT_EQ(l.objects.deaths, 1u);
    // Health is restored by hand so that he can be taken outside alive and the reset can be
    // checked.
    l.world.health = 10;
    l.put_hero({0, 0, 30});
    l.tick();
    EXPECT_EQ(l.object(room).state, 0);
}

TEST(Lvl3DeadlyFluid, KillsAHeroInItsAreaBelowItsSurface) {
    SyntheticLevel l(3);
    l.world.grounded = 1;
    l.declare_text("Lvl3DeadlyFluid", "TriggerLink activeArea;");
    const std::uint32_t fluid = l.place_at("Lvl3DeadlyFluid", {0, 2, 0});
    l.set(fluid, "activeArea", l.add_area({0, 0, 0}, {5, 5, 5}));
    l.populate();
    // The surface is at the fluid's own height of 2. This hero is inside the area but half a unit
    // above it, and the next is low enough but too far out, so each condition is tested alone.
    l.put_hero({0, 2.5f, 0});
    l.tick();
    EXPECT_EQ(l.world.health, 10u);
    l.put_hero({8, 1, 0});
    l.tick();
    EXPECT_EQ(l.world.health, 10u);
    l.put_hero({0, 1, 0});
    // Remaining invulnerability must not save him, since the fluid kills outright.
    l.world.invulnerable_time = 1.0f;
    l.tick();
    EXPECT_EQ(l.world.health, 0u);
    EXPECT_EQ(l.objects.deaths, 1u);
    EXPECT_EQ(l.objects.death_by, fluid);
    EXPECT_EQ(l.object(fluid).solid, 0);
}

// The two passes share one level and differ only in what breaks the showcase: the hero in its
// trigger, or the death of its wave.
TEST(Lvl3Showcase, HoldsItsEnemyUntilBrokenByTheHeroOrItsWave) {
    for (const bool by_wave : {false, true}) {
        SyntheticLevel l(3);
        l.world.grounded = 1;
        l.declare_text("Lvl3Showcase", "TriggerLink breakTrigger; MobyLink enemyWave;");
        l.declare_text("CagedBot", "MobyLink cage;");
        l.declare_text("WaveRecord", "MobyLink destroyedMoby;");
        const std::uint32_t showcase = l.place_at("Lvl3Showcase", {0, 0, 5});
        const std::uint32_t bot = l.place_at("CagedBot", {0, 0, 5});
        const std::uint32_t guard = l.place_at("CagedBot", {9, 0, 9});
        const std::uint32_t wave = l.place_at("WaveRecord", {3, 0, 3});
        // Only this bot names the showcase as its cage. The guard is of the same class but has no
        // cage, so it must not be held back.
        l.set(bot, "cage", showcase);
        // The wave's link names the guard, so killing the guard is what finishes the wave.
        l.set(wave, "destroyedMoby", guard);
        l.set(showcase, "breakTrigger", l.add_area({0, 0, 0}, {1, 1, 1}));
        l.set(showcase, "enemyWave", wave);
        // The enemies reuse the uids of the placed bots, which ties each one to its object's
        // links.
        l.add_enemy(bot, {0, 0, 5});
        l.add_enemy(guard, {9, 0, 9});
        l.populate();
        l.put_hero({20, 0, 0});
        l.tick(3);
        EXPECT_EQ(l.world.enemies[0].held_back, 1);
        EXPECT_EQ(l.world.enemies[1].held_back, 0);
        EXPECT_EQ(l.object(showcase).state, 0);
        if (by_wave)
            l.world.enemies[1].state = EnemyState::dead;
        else
            l.put_hero({0, 0, 0});
        l.tick();
        EXPECT_EQ(l.object(showcase).state, 1) << by_wave;
        EXPECT_EQ(l.object(showcase).visible, 0);
        EXPECT_EQ(l.world.enemies[0].held_back, 0);
        // The size is asserted, not just expected, because the next line reads element 0.
        ASSERT_EQ(l.objects.effects.size(), 1u);
        EXPECT_EQ(l.objects.effects[0].colour, 0xc0ffffe0u);
    }
}

}  // namespace

namespace {

using namespace pel;

TEST(Level03Tables, RowsInTheirOrderAndGatheredOnlyOnLevelThree) {
    const char* grind[] = {"GrindrailLock", "GrindrailController", "GrindrailBomb",
                           "GrindrailSwitch", "GrindrailGate", "matrixMoby"};
    // Flags pair with names by index, so a row moved or added in the handler table means changing
    // both arrays.
    const std::uint64_t grind_flags[] = {1, 0, 1, 1, 1, 0};
    const HandlerTable g = grindrail_class_handlers();
    ASSERT_EQ(g.count, 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(g.rows[i].name, grind[i]);
        EXPECT_EQ(g.rows[i].flag, grind_flags[i]) << grind[i];
    }
    const char* level3[] = {"Lvl3MagnaRoom", "Lvl3Showcase", "Lvl3Hooks", "Lvl3SinkingPlatform", "Lvl3BoltCranker",
                            "Lvl3Door", "HutDoor", "ConveyerItem", "ConveyerJunkController", "Lvl3DeadlyFluid"};
    const std::uint64_t level3_flags[] = {0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    const HandlerTable t = level03_class_handlers();
    // Further rows may follow. Only the first ten and their order are fixed here.
    ASSERT_GE(t.count, 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_STREQ(t.rows[i].name, level3[i]);
        EXPECT_EQ(t.rows[i].flag, level3_flags[i]) << level3[i];
    }
    EXPECT_EQ(t.rows[7].update, nullptr);  // items are moved by their belt
    EXPECT_EQ(t.rows[9].init, nullptr);
    // Tables are compared by the address of their rows, so gather_handler_tables() must return the
    // tables themselves and not copies with equal contents.
    const auto has = [](const std::vector<HandlerTable>& tables, const HandlerTable& x) {
        for (const HandlerTable& h : tables)
            if (h.rows == x.rows) return true;
        return false;
    };
    EXPECT_TRUE(has(gather_handler_tables(3), t));
    EXPECT_TRUE(has(gather_handler_tables(3), g));
    EXPECT_FALSE(has(gather_handler_tables(2), t));
    // The grindrail table is gathered on level 1 as well, while level 3's own table must be absent
    // from level 2.
    EXPECT_TRUE(has(gather_handler_tables(1), g));
}

}  // namespace
