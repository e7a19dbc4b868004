/*
 * Runs the shaft's platform, bombs and lifts tick by tick in an in-memory level and checks their
 * states, heights and effects. Shaft builds the full level, while the other tests place only the
 * pieces they need. Tests act through shared state: they move the hero, mark enemies dead, feed a
 * pad press or overwrite an object's state, then tick so that the handlers react. The two tests on
 * Shaft together follow the platform through states 1 to 10, the ride first and the climb second.
 */
#include <cmath>

#include "input/pad_state.h"
#include "objects/handlers/level03_common.h"
#include "objects/handlers/level03_shaft.h"
#include "tests/objects/synthetic_level.h"

namespace {

using namespace pel;
using namespace pel::test;

constexpr float kDt = 1.0f / 30.0f;

void declare_shaft_classes(SyntheticLevel& f) {
    f.declare("Lvl3Platform", {{"platforms", 20},
                               {"fluidMoby"},
                               {"bridge"},
                               {"startTrigger"},
                               {"mainShaft"},
                               {"consoleArea"},
                               {"firstBombs", 4},
                               {"secondBombs", 4},
                               {"stop1Waves", 2},
                               {"stop2Waves", 2},
                               {"stop3Waves", 2},
                               {"stop4Waves", 2}});
    f.declare("Lvl3Elevator", {{"path"}, {"radius"}, {"moveTime"}, {"oneWay", 1, 1}});
    f.declare("Lvl3StaticPlatform", {});
    f.declare("PODBomb", {});
    f.declare("EnemyWave", {});
    f.declare("Fluid", {});
    f.declare("Bridge", {});
}

std::vector<HandlerTable> shaft_tables() { return {level03_shaft_class_handlers()}; }

void kill(World& w, std::uint32_t uid) {
    for (Enemy& e : w.enemies)
        if (e.uid == uid) e.state = EnemyState::dead;
}

void press_action(ObjectWorld& w) {
    PadEdges e;
    e.pressed = kPadY;
    w.feed_pad(e);
}

// Ticks until the condition holds; false after the limit.
template <typename F>
bool tick_until(SyntheticLevel& f, F done, int limit = 3000) {
    // The condition is tested before each tick, so one that already holds costs no tick, and once
    // more after the last, so a change on that tick still counts.
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        f.tick();
    }
    return done();
}

// The whole shaft: a platform at the top with its enemies, bombs, fluid, lifts
// and bridge, and a hero who rides it down, jumps off before the crash, works
// the console and climbs out.
struct Shaft : SyntheticLevel {
    std::uint32_t shaft = 0, fluid = 0, bridge = 0, start_area = 0, console_area = 0;
    std::uint32_t lift0 = 0, lift1 = 0, caller1 = 0;
    std::vector<std::uint32_t> bombs, statics;
    std::uint32_t enemies[7] = {};

    // Order matters: the platform's properties name other objects by uid, so those uids must exist
    // before it is placed. Enemy uids are taken from the same counter up front because the enemies
    // themselves join the world only at the end.
    Shaft() {
        declare_shaft_classes(*this);
        start_area = add_area({2, 0, 2}, {3, 3, 3});
        console_area = add_area({20, -90, 0}, {2, 2, 2});
        for (int i = 0; i < 4; ++i) bombs.push_back(place_at("PODBomb", {6.0f + i, 10.0f, 2.0f}));
        for (std::uint32_t& e : enemies) e = next_uid, next_uid += 0x40;
        fluid = place_at("Fluid", {0.5f, -120.0f, 0.5f});
        bridge = place_at("Bridge", {0.5f, 3.0f, 20.0f});
        const std::uint32_t path1 = add_path({{30, -60, 0}, {30, -40, 0}});
        lift0 = place_at("Lvl3Elevator", {36.9f, -89.2269f, -9.4f}, {{"radius", {SyntheticLevel::f32(2)}}, {"moveTime", {SyntheticLevel::f32(1)}}});
        lift1 = place_at("Lvl3Elevator", {30, -60, 0}, {{"path", {path1}}, {"radius", {SyntheticLevel::f32(2)}}});
        // Slots 0 and 1 hold the lifts, 2 and 3 stay zero, and 4 to 19 hold sixteen static
        // platforms three units apart.
        std::vector<std::uint32_t> list(20, 0);
        list[0] = lift0;
        list[1] = lift1;
        for (int i = 4; i < 20; ++i) {
            statics.push_back(place_at("Lvl3StaticPlatform", {40.0f + 3.0f * i, -70.0f, 0.0f}));
            list[static_cast<std::size_t>(i)] = statics.back();
        }
        caller1 = list[12];
        // The stop lists name enemies directly here, one for the first stop and two for each later
        // one. No secondBombs are given, which lets the ride cover a bomb stop with nothing to
        // drop.
        shaft = place_at("Lvl3Platform", {2, 0, 2},
                      {{"platforms", list},
                       {"fluidMoby", {fluid}},
                       {"bridge", {bridge}},
                       {"startTrigger", {start_area}},
                       {"consoleArea", {console_area}},
                       {"firstBombs", bombs},
                       {"stop1Waves", {enemies[0]}},
                       {"stop2Waves", {enemies[1], enemies[2]}},
                       {"stop3Waves", {enemies[3], enemies[4]}},
                       {"stop4Waves", {enemies[5], enemies[6]}}});
        for (std::uint32_t e : enemies) add_enemy(e, {-30, 0, -30});
        populate(shaft_tables());
    }
    LevelObject& platform() { return object(shaft); }
    float y() { return platform().matrix[13]; }
};

// The states met are 1 waiting, 2 moving down, 3 held at a stop by enemies, 4 held by bombs, 5 the
// fast fall, 6 the crash and 7 the wait for the console. After a hold in 3 or 4 the platform
// returns to 2.
TEST(ShaftPlatform, RidesDownPastItsStopsAndBombsAndCrashesBelowTheHeroWhoJumpedOff) {
    Shaft s;
    s.put_hero({2, 0, 2});
    s.tick();
    EXPECT_EQ(s.platform().state, 1);
    EXPECT_EQ(s.object(s.lift1).visible, 0);
    EXPECT_EQ(s.object(s.bridge).visible, 0);
    s.tick();
    ASSERT_EQ(s.platform().state, 2);

    // Down to the first stop, carrying the hero along.
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state == 3; }));
    EXPECT_LE(s.y(), -4.1f);
    // It halts on the first tick at or past -4.1, so it may overshoot by one tick of travel, 4 /
    // 30 = 0.133. The 0.14 tolerances below allow for the same step.
    EXPECT_GT(s.y(), -4.1f - 4.0f * kDt - 1e-4f);
    EXPECT_FLOAT_EQ(s.world.position[1], s.y());
    s.tick(30);
    EXPECT_EQ(s.platform().state, 3);  // the first wave stands
    kill(s.world, s.enemies[0]);
    s.tick();
    EXPECT_EQ(s.platform().state, 2);
    EXPECT_EQ(s.platform().word_i32(kShaftStop), 1);

    // The second stop waits for both of its waves.
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state == 3; }));
    EXPECT_NEAR(s.y(), -14.0f, 0.14f);
    kill(s.world, s.enemies[1]);
    s.tick(10);
    EXPECT_EQ(s.platform().state, 3);
    kill(s.world, s.enemies[2]);
    s.tick(2);
    EXPECT_EQ(s.platform().state, 2);

    // The first bombs at -26: one every 1.75 s, then on once none is in flight.
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state == 4; }));
    EXPECT_NEAR(s.y(), -26.0f, 0.14f);
    s.tick();
    EXPECT_EQ(s.object(s.bombs[0]).state, 1);
    EXPECT_EQ(s.object(s.bombs[0]).visible, 1);
    EXPECT_EQ(s.object(s.bombs[1]).state, 0);
    // 1.75 seconds is 52.5 ticks, so 52 ticks after the first drop the second bomb is still held,
    // and the 53rd releases it.
    s.tick(52);
    EXPECT_EQ(s.object(s.bombs[1]).state, 0);
    s.tick();
    EXPECT_NE(s.object(s.bombs[1]).state, 0);
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state != 4; }));
    for (std::uint32_t b : s.bombs) EXPECT_EQ(s.object(b).state, 4);
    EXPECT_EQ(s.objects.explosions, 4u);
    EXPECT_EQ(s.platform().state, 2);
    EXPECT_EQ(s.platform().word_i32(kShaftBombset), 1);

    // These two die before the platform gets to their stop, so the third stop cannot hold it; the
    // stop word reaching 3 shows it was passed.
    kill(s.world, s.enemies[3]);
    kill(s.world, s.enemies[4]);
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().word_i32(kShaftStop) == 3; }));
    // The second bomb set names no bombs: the platform goes on after its four drop times.
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state == 4; }));
    EXPECT_NEAR(s.y(), -49.0f, 0.14f);
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state == 2; }));
    kill(s.world, s.enemies[5]);
    kill(s.world, s.enemies[6]);
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state == 5; }));
    EXPECT_NEAR(s.y(), -62.7f, 0.14f);

    // Outside the main shaft it speeds down at 12 per second; the hero jumps off at -85.
    float before = s.y();
    s.tick();
    EXPECT_NEAR(s.y(), before - 12.0f * kDt, 1e-4f);
    ASSERT_TRUE(tick_until(s, [&] { return s.world.position[1] < -84.0f; }));
    s.put_hero({20, -85, 0});
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().state == 6; }));
    // The crash is taken from this word rather than from state 6 alone, so height, sound and
    // effect are checked on the tick where it first reads 1. The fifth explosion is the crash
    // itself, after the four bombs.
    ASSERT_TRUE(tick_until(s, [&] { return s.platform().word_f32(kShaftAux) == 1.0f; }));
    EXPECT_LE(s.y(), -109.0f);
    EXPECT_TRUE(s.heard(kSoundCrash));
    EXPECT_EQ(s.objects.explosions, 5u);
    ASSERT_EQ(s.objects.effects.size(), 1u);
    EXPECT_FLOAT_EQ(s.objects.effects[0].size, 6.0f);
    // The crash state lasts about one second: 30 ticks, with one more allowed because 1/30 is
    // rounded in float.
    s.tick(29);
    EXPECT_EQ(s.platform().state, 6);
    s.tick(2);
    EXPECT_EQ(s.platform().state, 7);
    EXPECT_EQ(s.world.health, s.world.max_health - 1);  // only the first bomb found him not invulnerable
}

TEST(ShaftPlatform, ConsoleFloodAndClimbWithRisingLiftsAndTheTopBridge) {
    Shaft s;
    // This tick must come before the state is overwritten, because it does the first setup, such
    // as hiding the lifts and the bridge. Forcing state 7 afterwards skips the ride.
    s.tick();
    LevelObject& p = s.platform();
    p.state = 7;
    s.put_hero({0, -90, 0});
    s.tick();
    EXPECT_TRUE(s.objects.prompt.empty());
    s.put_hero({20, -90, 0});
    s.tick();
    EXPECT_EQ(s.objects.prompt, "Activate console");
    EXPECT_EQ(p.state, 7);
    press_action(s.objects);
    s.tick();
    ASSERT_EQ(p.state, 8);
    // Both heights are in place once state 8 begins, instead of the -120 and -89.2269 the objects
    // were placed at. The lift then climbs 17.77 units back to -89.2269, about 13.4 seconds at
    // 1.33 per second.
    EXPECT_FLOAT_EQ(s.object(s.fluid).matrix[13], -109.5f);
    EXPECT_FLOAT_EQ(s.object(s.lift0).matrix[13], -107.0f);
    EXPECT_EQ(s.object(s.lift0).visible, 1);

    // The lift waits until the fluid is above -107, then rises 1.33 per second.
    s.tick(60);
    EXPECT_FLOAT_EQ(s.object(s.lift0).matrix[13], -107.0f);
    ASSERT_TRUE(tick_until(s, [&] { return p.state == 9; }));
    EXPECT_FLOAT_EQ(s.world.position[0], 36.922f);
    EXPECT_FLOAT_EQ(s.world.position[1], -89.0f);
    EXPECT_FLOAT_EQ(s.object(s.fluid).matrix[13], -92.0f);
    EXPECT_FLOAT_EQ(s.object(s.lift0).matrix[13], -89.2269f);
    EXPECT_EQ(s.object(s.lift0).state, 2);
    for (std::uint32_t st : s.statics) EXPECT_EQ(s.object(st).visible, 1);

    // The fluid eases toward 3 units per second while the hero's ground is far above it.
    s.world.grounded = 1;
    s.put_hero({100, -60, 100});
    // Three seconds let the speed settle. At 3 units a second the fluid gains at most 9 units,
    // from -92 to -83, still far below the hero at -60.
    s.tick(90);
    float y0 = s.object(s.fluid).matrix[13];
    s.tick();
    EXPECT_NEAR(s.object(s.fluid).matrix[13] - y0, 0.1f, 0.01f);
    // Half speed while the hero is in a scripted state.
    s.world.move_state = kMoveScripted;
    y0 = s.object(s.fluid).matrix[13];
    // The word holds distance per tick, not per second: 3 units a second is 0.1, and 0.3 is 0.01.
    // It is read before the tick because the expected step is half of it.
    const float speed = p.word_f32(kShaftFluidSpeed);
    s.tick();
    EXPECT_NEAR(s.object(s.fluid).matrix[13] - y0, 0.5f * speed, 1e-5f);
    s.world.move_state = kMoveIdle;

    // Within 3 of the fluid it slows toward 0.3 per second.
    s.put_hero({100, s.object(s.fluid).matrix[13] + 2.0f, 100});
    s.tick(150);
    EXPECT_NEAR(p.word_f32(kShaftFluidSpeed), 0.01f, 0.002f);

    // Standing on the caller brings lift 1 up out of the fluid to its lower end.
    const LevelObject& caller = s.object(s.caller1);
    s.put_hero({caller.matrix[12], caller.matrix[13], caller.matrix[14]});
    s.tick();
    LevelObject& lift1 = s.object(s.lift1);
    EXPECT_EQ(lift1.state, 1);
    EXPECT_EQ(lift1.visible, 1);
    EXPECT_LE(lift1.matrix[13], -60.0f);
    ASSERT_TRUE(tick_until(s, [&] { return lift1.state == 2; }));
    EXPECT_FLOAT_EQ(lift1.matrix[13], -60.0f);

    // The fluid never passes 10.
    s.put_hero({100, 200, 100});
    // 2000 ticks at up to 0.1 could lift the fluid 200 units, while no more than 102 remain from
    // -92 to 10, so stopping at exactly 10 shows the limit.
    s.tick(2000);
    EXPECT_FLOAT_EQ(s.object(s.fluid).matrix[13], 10.0f);

    // At the top near the shaft the bridge rises from below the fluid to 10.8 in a second.
    s.put_hero({3, 11, 3});
    s.tick();
    LevelObject& bridge = s.object(s.bridge);
    EXPECT_EQ(bridge.visible, 1);
    // The start height is 5 below the fluid at 10, not the 3 the bridge was placed at.
    EXPECT_FLOAT_EQ(bridge.matrix[13], 5.0f);
    s.tick(15);
    EXPECT_GT(bridge.matrix[13], 5.0f);
    EXPECT_LT(bridge.matrix[13], 10.8f);
    s.tick(16);
    EXPECT_FLOAT_EQ(bridge.matrix[13], 10.8f);
    EXPECT_EQ(p.state, 10);
}

// Here the stop names an EnemyWave object whose members list holds the enemies, whereas Shaft
// names enemies directly. The platform has to judge the wave by its members, because the wave
// object stays active in each case.
TEST(ShaftPlatform, AWaveThatCanNoLongerBeBeatenDoesNotHoldTheStop) {
    struct Case {
        const char* what;
        int members;        // enemies linked to the wave
        int dead;           // of which dead
        bool inactive;      // the live ones take no part
        bool holds;
    };
    const Case cases[] = {
        {"no members", 0, 0, false, false},
        {"all members dead", 2, 2, false, false},
        {"live members out of play", 2, 0, true, false},
        {"a live member", 2, 1, false, true},
    };
    for (const Case& c : cases) {
        SyntheticLevel f;
        declare_shaft_classes(f);
        const std::uint32_t area = f.add_area({2, 0, 2}, {3, 3, 3});
        const std::uint32_t wave = f.place_at("EnemyWave", {5, 5, 5});
        const std::uint32_t shaft =
            f.place_at("Lvl3Platform", {2, 0, 2}, {{"startTrigger", {area}}, {"stop1Waves", {wave}}});
        f.populate(shaft_tables());
        LevelObject& w = f.object(wave);
        for (int i = 0; i < c.members; ++i) {
            Enemy& e = f.add_enemy(0x5000u + static_cast<std::uint32_t>(i), {9, 0, 9});
            // Enemies below the dead count start dead: with 2 members and 1 dead, enemy 0 is dead
            // and enemy 1 idle, and that one holds the stop.
            e.state = i < c.dead ? EnemyState::dead : EnemyState::idle;
            e.inactive = c.inactive ? 1 : 0;
            w.members.push_back(e.uid);
        }
        f.put_hero({2, 0, 2});
        ASSERT_TRUE(tick_until(f, [&] { return f.object(shaft).state == 3; })) << c.what;
        f.tick(5);
        EXPECT_EQ(f.object(shaft).state == 3, c.holds) << c.what;
        EXPECT_EQ(w.active, 1) << c.what;  // the wave object itself never ended
    }
}

TEST(PodBomb, DropsHopsThreeTimesTowardTheHeroAndExplodesForOnePointWithinTwo) {
    for (const float hero_x : {0.0f, 0.5f, 3.0f}) {
        SyntheticLevel f;
        declare_shaft_classes(f);
        const std::uint32_t platform = f.place_at("Lvl3StaticPlatform", {1, -20, 1});
        const std::uint32_t bomb_uid = f.place_at("PODBomb", {1, -10, 7});
        f.populate(shaft_tables());
        f.put_hero({1, -20, 1});
        f.tick();
        LevelObject& bomb = f.object(bomb_uid);
        EXPECT_EQ(bomb.solid, 0);
        // The test fills in the bomb's words itself, then sets state 1 to begin the drop. The end
        // points are world x and z: landing is expected near z = 2, while an offset from the
        // platform at z = 1 would give 3.
        bomb.words[kBombTarget] = platform;
        bomb.set_word_f32(kBombStartX, 1), bomb.set_word_f32(kBombStartY, -10), bomb.set_word_f32(kBombStartZ, 7);
        bomb.set_word_f32(kBombDropEnd, 1), bomb.set_word_f32(kBombDropEnd + 1, 2);
        bomb.set_word_f32(kBombBounceEnd, 1), bomb.set_word_f32(kBombBounceEnd + 1, 1);
        bomb.state = 1;
        // Lands within 15 ticks (t reaches 1 at 2 per second).
        ASSERT_TRUE(tick_until(f, [&] { return bomb.state == 2; }, 16));
        EXPECT_NEAR(bomb.matrix[14], 2.0f, 0.2f);
        // Three hops over a second: back on the platform at t = 1/3 and 2/3.
        int lows = 0;
        float previous = 1.0f;
        while (bomb.state == 2) {
            f.tick();
            const float above = bomb.matrix[13] - -20.0f;
            // Counts downward crossings of 0.05, so several low ticks in a row count once. The
            // limit on t leaves out the final landing, so three hops give two lows.
            if (bomb.state == 2 && bomb.word_f32(kBombT) < 0.95f && above < 0.05f && previous >= 0.05f) ++lows;
            previous = above;
            ASSERT_LE(above, 0.5001f);
        }
        EXPECT_EQ(lows, 2);
        EXPECT_NEAR(bomb.matrix[14], 1.0f, 0.02f);
        EXPECT_EQ(bomb.state, 3);
        // He is moved only once the hops are over, so the offset affects just the blast: 0 and 0.5
        // lie within 2 and cost a point, 3 does not.
        f.put_hero({1 + hero_x, -20, 1});
        f.tick(29);
        EXPECT_EQ(bomb.state, 3);
        EXPECT_FLOAT_EQ(bomb.matrix[13], -19.75f);
        ASSERT_TRUE(tick_until(f, [&] { return bomb.state == 4; }, 3));
        EXPECT_TRUE(f.heard(kSoundBombBlast));
        EXPECT_EQ(bomb.visible, 0);
        EXPECT_EQ(f.objects.explosions, 1u);
        EXPECT_EQ(f.world.health, hero_x < 2.0f ? f.world.max_health - 1 : f.world.max_health) << hero_x;
        f.tick(40);
        EXPECT_EQ(f.objects.explosions, 1u);
    }
}

TEST(ShaftLift, CarriesTheHeroToTheOtherEndAndWaitsForHimToStepOff) {
    for (const bool one_way : {false, true}) {
        SyntheticLevel f;
        declare_shaft_classes(f);
        const std::uint32_t path = f.add_path({{5, 10, 5}, {5, 0, 5}});  // upper point first
        const std::uint32_t uid = f.place_at("Lvl3Elevator", {5, 3, 5},
                                          {{"path", {path}},
                                           {"radius", {SyntheticLevel::f32(0.5f)}},  // raised to 1
                                           {"moveTime", {SyntheticLevel::f32(1.0f)}},
                                           {"oneWay", {one_way ? 1u : 0u}}});
        f.populate(shaft_tables());
        f.put_hero({50, 0, 50});
        f.tick();
        LevelObject& lift = f.object(uid);
        EXPECT_EQ(lift.state, 0);
        EXPECT_EQ(lift.visible, 0);
        EXPECT_FLOAT_EQ(lift.matrix[13], 0.0f);  // the lower point
        f.tick(10);
        EXPECT_EQ(lift.state, 0);  // idle until the shaft activates it

        lift.state = 2;
        // 0.9 from the centre is outside the given radius of 0.5 but inside the raised one of 1,
        // so boarding here proves the minimum.
        f.put_hero({5.9f, 0, 5});
        f.tick();
        EXPECT_EQ(lift.state, 3);
        f.tick(29);
        EXPECT_NEAR(f.world.position[1], lift.matrix[13], 1e-4f);
        ASSERT_TRUE(tick_until(f, [&] { return lift.state == 2; }, 2));
        EXPECT_FLOAT_EQ(lift.matrix[13], 10.0f);
        EXPECT_NEAR(f.world.position[1], 10.0f, 1e-4f);
        f.tick(20);
        EXPECT_EQ(lift.state, 2);  // he has not stepped off
        // Off it and below: a two-way lift comes down to him; a one-way lift stays up.
        f.put_hero({20, 0, 20});
        // Forty ticks cover the 30 of travel and leave 10 for the lift to notice he has left.
        f.tick(40);
        EXPECT_FLOAT_EQ(lift.matrix[13], one_way ? 10.0f : 0.0f) << one_way;
    }
}

TEST(ShaftHelpers, StandingTestAndSmoothstep) {
    ObjectWorld w;
    LevelObject platform;
    platform.matrix[12] = 1, platform.matrix[13] = 2, platform.matrix[14] = 3;
    struct Case {
        Float3 hero;
        bool on;
    };
    // The cases pin each limit from both sides for a platform at (1, 2, 3): above, 0.59 passes and
    // 0.61 fails; below, 0.34 passes and 0.35 fails; sideways, 2.19 passes and 2.21 fails against
    // 2.2. A height of NaN counts as not standing.
    const Case cases[] = {{{1, 2, 3}, true},      {{1, 2.59f, 3}, true},   {{1, 2.61f, 3}, false},
                          {{1, 1.66f, 3}, true},  {{1, 1.65f, 3}, false},  {{3.19f, 2, 3}, true},
                          {{3.21f, 2, 3}, false},  {{1, NAN, 3}, false}};
    for (const Case& c : cases) {
        w.hero_position = c.hero;
        EXPECT_EQ(hero_on_platform(w, platform, 2.2f, 0.0f), c.on) << c.hero[0] << " " << c.hero[1];
    }
    // Near the ends the result snaps to exactly 0 or 1, where the plain curve would give about
    // 3e-8 and 0.999997; NaN yields 0.
    EXPECT_EQ(level3_smoothstep(0.0001f), 0.0f);
    EXPECT_EQ(level3_smoothstep(NAN), 0.0f);
    EXPECT_EQ(level3_smoothstep(0.999f), 1.0f);
    EXPECT_FLOAT_EQ(level3_smoothstep(0.5f), 0.5f);
    // Matches t squared times (3 - 2t): 0.0625 times 2.5 is 0.15625.
    EXPECT_FLOAT_EQ(level3_smoothstep(0.25f), 0.15625f);
}

}  // namespace
