/*
 * Drives the robot squad, its controller, houses and ports through counted ticks of a level 2
 * fixture and compares their states, words and sounds with worked-out values. Control starts at
 * the controller: it wakes near the hero in robot mode, turns pad buttons into a command with a
 * rising serial, and robots in range obey when the serial is new to them. The hero's trail, held
 * in the object world, is what following robots walk along. Tests wake the controller first, then
 * release robots where they need them; those that want no trail reset it after waking, because
 * waking records a point.
 */
#include <cmath>

#include "authoring/demo_extra_level.h"
#include "authoring/demo_level.h"
#include "formats/col.h"
#include "tests/objects/level02_fixture.h"
#include "world/sound_ids.h"

namespace pel::test {
namespace {

namespace au = authoring;

TEST(GorbuBotTables, SquadEverywhereLevelTwoMechanismsOnlyOnLevelTwo) {
    const HandlerTable squad = gorbubot_class_handlers();
    // An ASSERT, since the loop below reads five rows and a shorter table would be overrun.
    ASSERT_EQ(squad.count, 5u);
    const char* names[5] = {"GorbuBotController", "GorbuBot", "GorbuBotHouse", "GorbuBotPort", "BotFlinger"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(squad.rows[i].name, names[i]);
        EXPECT_EQ(squad.rows[i].flag, i == 0 ? 0u : 1u);
    }
    const HandlerTable l02 = level02_class_handlers();
    ASSERT_EQ(l02.count, 8u);
    EXPECT_STREQ(l02.rows[2].name, "Level02WallCutscene");
    EXPECT_EQ(l02.rows[2].init, nullptr);
    EXPECT_EQ(l02.rows[5].init, l02.rows[3].init);  // the column starts as a door
    EXPECT_EQ(l02.rows[7].flag, 0u);                // the statue is a controller
    for (std::uint32_t level = 1; level <= 5; ++level) {
        bool has_squad = false, has_level02 = false;
        for (const HandlerTable& table : gather_handler_tables(level)) {
            // Tables are matched by the address of their rows, not by content, so this holds as
            // long as repeated calls return the same array.
            has_squad |= table.rows == squad.rows;
            has_level02 |= table.rows == l02.rows;
        }
        EXPECT_TRUE(has_squad) << level;
        EXPECT_EQ(has_level02, level == 2) << level;
    }

    // The tables alone don't show that objects get their handlers, so a loaded level is asked for
    // one object of each class.
    Temple t;
    for (const char* cls : {"GorbuBotController", "GorbuBot", "GorbuBotPort", "BotFlinger", "Level02Button",
                            "Level02Column", "Level02TriggeredDoor", "Level02ExpandableBridge", "Level02Statue",
                            "Level02WallPiece", "Level02WallCutscene"})
        EXPECT_NE(t.nth(cls).handler, nullptr) << cls;
}

TEST(HeroTrail, RecordsSpacedGroundedStepsWithTheirPathLength) {
    Temple t;
    const World& w = t.world;
    HeroTrail& trail = t.objects.hero_trail;
    t.put_hero(0, 30, 0);
    // The first point is recorded at path length 0.
    record_hero_trail(t.objects, w);
    t.put_hero(0.2f, 30, 0.1f);  // too close to the last point
    record_hero_trail(t.objects, w);
    t.put_hero(0.2f, 30.3f, 0.1f);  // but a step up counts
    // Kept for its 0.3 rise, though it lies just 0.224 from the first point across the ground. Its
    // path length grows by that 0.224 alone: height isn't counted.
    record_hero_trail(t.objects, w);
    // A step of 3 in x and 4 in z, so the length grows by exactly 5.
    t.put_hero(3.2f, 30.3f, 4.1f);
    record_hero_trail(t.objects, w);
    t.world.grounded = 0;
    t.put_hero(9, 30, 9);
    record_hero_trail(t.objects, w);  // airborne: nothing
    ASSERT_EQ(trail.size(), 3u);
    ASSERT_EQ(trail.distances.size(), 3u);
    EXPECT_FLOAT_EQ(trail.distances[0], 0.0f);
    EXPECT_NEAR(trail.distances[1], std::hypot(0.2f, 0.1f), 1e-6f);
    EXPECT_NEAR(trail.distances[2], trail.distances[1] + 5.0f, 1e-5f);
}

TEST(HeroTrail, DropsTheOldestTwoThousandPastEightThousandAndShiftsTheBots) {
    Temple t;
    HeroTrail& trail = t.objects.hero_trail;
    LevelObject& far = t.bot(0);
    LevelObject& near = t.bot(1);
    LevelObject& none = t.bot(2);
    // Points 0.5 apart along x, so point i lies at x = i / 2 and has the same number as its path
    // length.
    for (int i = 0; i < 8000; ++i) {
        t.put_hero(static_cast<float>(i) * 0.5f, 30, 0);
        record_hero_trail(t.objects, t.world);
    }
    // A trail of exactly 8000 is left whole; it is the next point that cuts it.
    ASSERT_EQ(trail.size(), 8000u);
    // One robot past the cut at 2000, one before it and one without a place on the trail. Indices
    // are kept as floats in the robot's words.
    far.set_word_f32(kBotTrailIndex, 2500);
    near.set_word_f32(kBotTrailIndex, 1500);
    none.set_word_f32(kBotTrailIndex, -1);
    t.put_hero(4000.0f, 30, 0);
    record_hero_trail(t.objects, t.world);
    // 8001 points less the oldest 2000. The new front is old point 2000, at x = 1000, and the
    // lengths still span 4000 - 1000 = 3000.
    ASSERT_EQ(trail.size(), 6001u);
    EXPECT_FLOAT_EQ(trail.points.front()[0], 1000.0f);
    EXPECT_FLOAT_EQ(trail.distances.back() - trail.distances.front(), 3000.0f);
    // An index moves down with the points, 2500 to 500. One whose point was dropped, 1500, stops
    // at 0, and -1 stays -1 because it means no place on the trail.
    EXPECT_EQ(far.word_f32(kBotTrailIndex), 500.0f);
    EXPECT_EQ(near.word_f32(kBotTrailIndex), 0.0f);
    EXPECT_EQ(none.word_f32(kBotTrailIndex), -1.0f);
}

// The trail belongs to the running level's object world: a new level or a
// second world starts without one, and a controller empties its own on init.
TEST(HeroTrail, BelongsToItsObjectWorld) {
    Temple first;
    first.wake();
    for (int i = 0; i < 5; ++i) {
        first.put_hero(static_cast<float>(i), 30, 0);
        first.tick();
    }
    EXPECT_GE(first.objects.hero_trail.size(), 4u);
    Temple second;
    EXPECT_TRUE(second.objects.hero_trail.empty());
    // A point is put in by hand, so there is something for the controller's init to empty.
    record_hero_trail(second.objects, second.world);
    second.world.gorbu_mode = 0;  // records nothing more
    second.tick();                // the controller's init empties it
    EXPECT_TRUE(second.objects.hero_trail.empty());
    EXPECT_GE(first.objects.hero_trail.size(), 4u);
}

TEST(GorbuBotController, WakesInItsAreaOnlyInRobotModeAndCountsItsSquad) {
    Temple t;
    // Robot mode is off before waking, so being in the area isn't enough: the controller stays in
    // state 0 and no trail is recorded.
    t.world.gorbu_mode = 0;
    t.wake();
    EXPECT_EQ(t.controller().state, 0);
    EXPECT_TRUE(t.objects.hero_trail.empty());
    t.world.gorbu_mode = 1;
    t.tick();
    LevelObject& c = t.controller();
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.word_i32(kControllerCommand), kCommandFollow);
    // Waking itself gives the first order, Follow, with serial 1. A later order is told apart by
    // its higher serial.
    EXPECT_EQ(c.word_i32(kControllerSerial), 1);
    EXPECT_EQ(c.word_i32(kControllerSquadSize), 4);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(t.bot(i).word_i32(kBotSquadIndex), static_cast<std::int32_t>(i));
    EXPECT_EQ(t.objects.hero_trail.size(), 1u);
    t.world.health = 0;
    // The move is about 7 units, far enough for a new point, so the unchanged size is due to the
    // zero health.
    t.put_hero(5, 30, 5);
    t.tick();
    EXPECT_EQ(t.objects.hero_trail.size(), 1u);  // a dead player leaves no trail
}

TEST(GorbuBotController, CommandsFromTheDpadLastRowWins) {
    Temple t;
    t.wake();
    LevelObject& c = t.controller();
    // The buttons held, the command left standing, the message shown and the number of rows that
    // matched, each of which plays a sound.
    struct Case {
        std::uint32_t buttons;
        std::int32_t command;
        const char* message;
        std::size_t sounds;
    };
    const Case cases[] = {
        {0x40, kCommandWait, "Zuzidozir: Wait", 1},
        {0x80, kCommandEnter, "Zuzidozir: Enter", 1},
        {0x20, kCommandAttack, "Zuzidozir: Attack", 1},
        {0x10, kCommandFollow, "Zuzidozir: Follow", 1},
        {0x10 | 0x40, kCommandWait, "Zuzidozir: Wait", 2},  // Follow's row, then Wait's
        {0x20 | 0x80, kCommandAttack, "Zuzidozir: Attack", 2},
    };
    for (const Case& k : cases) {
        // The cases run on one controller and its serial keeps rising, so it is read again before
        // each press.
        const std::int32_t serial = c.word_i32(kControllerSerial);
        t.press(k.buttons);
        t.tick();
        EXPECT_EQ(c.word_i32(kControllerCommand), k.command) << k.buttons;
        // Each matching row raises the serial, not just the one that wins: Follow with Wait adds
        // 2.
        EXPECT_EQ(c.word_i32(kControllerSerial), serial + static_cast<std::int32_t>(k.sounds));
        EXPECT_EQ(t.objects.message, k.message);
        EXPECT_EQ(t.heard(kSoundCommand), k.sounds);
        EXPECT_EQ(t.world.audio_events.back().parameter, k.command);
    }
}

TEST(GorbuBot, CommandsReachBotsWithinTwentyUnitsAndAttackChangesNothing) {
    Temple t;
    t.wake();
    t.put_hero(0, 30, 4);
    LevelObject& near = t.bot(1);
    LevelObject& far = t.bot(2);
    // At (2, 2) this robot is about 2.8 from the hero at (0, 4), well inside the range of 20.
    t.release(near, 2, 2);
    t.release(far, 0, -17);  // 21 from the hero
    t.command(0x40);
    EXPECT_EQ(near.state, kBotWaiting);
    EXPECT_NE(far.state, kBotWaiting);
    t.command(0x20);  // Attack: shown, but the waiting bot keeps waiting
    EXPECT_EQ(near.state, kBotWaiting);
    // Wait is given again so that it is the latest order. Otherwise the far robot would come into
    // range with Attack pending, which changes nothing.
    t.command(0x40);
    EXPECT_NE(far.state, kBotWaiting);
    t.put_hero(0, 30, -5);  // the far bot comes within 20 and obeys the latest order once
    t.tick();
    EXPECT_EQ(far.state, kBotWaiting);
    // Storing the serial marks the order as obeyed, which keeps a robot from acting on it again
    // each tick.
    EXPECT_EQ(far.word_i32(kBotSeenSerial), t.controller().word_i32(kControllerSerial));
    t.command(0x10);
    EXPECT_NE(near.state, kBotWaiting);
    EXPECT_NE(far.state, kBotWaiting);
}

// The hero walks a path; the squad walks it behind him, each robot at its own
// following distance 0.55 x index + 0.8, and comes to rest close to him.
TEST(GorbuBot, SquadFollowsTheTrailAndKeepsItsSpacing) {
    Temple t;
    t.wake();
    for (std::size_t i = 0; i < 4; ++i) t.release(t.bot(i), -1.0f - 0.5f * static_cast<float>(i), 0.5f);
    // Out along +x, then a turn toward -z.
    std::vector<Float3> path;
    // Two legs of 8 units in steps of 0.2, one step per tick, ending at (8, -8).
    for (int i = 0; i <= 40; ++i) path.push_back({0.2f * static_cast<float>(i), 30.0f, 0.0f});
    for (int i = 1; i <= 40; ++i) path.push_back({8.0f, 30.0f, -0.2f * static_cast<float>(i)});
    bool walked_the_trail = false;
    for (const Float3& p : path) {
        t.world.position = p;
        t.tick();
        // Sampled every tick, because the robots have stopped walking by the time the final checks
        // run.
        for (std::size_t i = 0; i < 4; ++i) walked_the_trail |= t.bot(i).state == kBotWalking;
    }
    EXPECT_TRUE(walked_the_trail);
    t.tick(150);  // the hero stands still
    const Float3 hero = t.world.position;
    const HeroTrail& trail = t.objects.hero_trail;
    float previous = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        const LevelObject& b = t.bot(i);
        EXPECT_EQ(b.state, kBotClose) << i;
        // On the trail's last leg (x = 8), behind the hero by about its following distance.
        const Float3 p = b.position();
        EXPECT_NEAR(p[0], 8.0f, 0.25f) << i;
        EXPECT_NEAR(p[1], 30.0f, 1e-3f) << i;
        // The index has a fraction, which the cast drops to get the trail point at or just before
        // the robot.
        const auto k = static_cast<std::size_t>(b.word_f32(kBotTrailIndex));
        // The distance behind is measured along the path: from the robot to its trail point, then
        // from there to the trail's end. A straight line would cut the corner.
        const float behind = horizontal_distance(p, trail.points[k]) + trail.distances.back() - trail.distances[k];
        // The four distances are 0.8, 1.35, 1.9 and 2.45; the check allows 1.5 more for where a
        // robot settles.
        const float offset = 0.55f * static_cast<float>(i) + 0.8f;
        EXPECT_LE(behind, offset + 1.5f) << i;
        // The hero walked toward -z, so a larger z is farther behind. Starting from 0, this also
        // demands that the first robot is behind the hero.
        EXPECT_GT(p[2] - hero[2], previous) << i;  // each farther behind than the one before
        previous = p[2] - hero[2];
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(horizontal_distance(p, t.bot(j).position()), 0.3f) << i << " " << j;
    }
}

TEST(GorbuBot, WithoutATrailWalksStraightToANearbyHero) {
    Temple t;
    t.wake();
    // Done after waking, which has recorded a point; the cleared grounded flag then keeps new ones
    // from being added.
    t.objects.hero_trail.reset();
    t.world.grounded = 0;  // no trail is recorded
    LevelObject& b = t.bot(3);
    t.release(b, 6, 6);
    t.put_hero(0, 30, 0);
    const float before = horizontal_distance(b.position(), t.world.position);
    // At 2 units per second, 30 ticks are one second and bring the robot 2 closer.
    t.tick(30);
    const float after = horizontal_distance(b.position(), t.world.position);
    EXPECT_NEAR(before - after, 2.0f, 0.1f);  // 2 units per second
    EXPECT_EQ(b.state, kBotAboutToFollow);
    t.tick(150);  // stops at its following distance plus 0.4
    // For squad index 3 this is 1.65 + 0.8 + 0.4 = 2.85. The start is about 8.5 away, so 180 ticks
    // are ample to get there.
    EXPECT_NEAR(horizontal_distance(b.position(), t.world.position), 0.55f * 3 + 0.8f + 0.4f, 0.1f);
}

TEST(GorbuBotHouse, ABlowReleasesItsBotToFollowOrWait) {
    for (const bool wait : {false, true}) {
        Temple t;
        t.wake();
        // The order is given while the robot is still hidden in its house, to show that a released
        // robot takes up the standing command.
        if (wait) t.command(0x40);
        LevelObject& house = t.nth("GorbuBotHouse");
        LevelObject& b = t.bot(0);
        EXPECT_EQ(house.solid, 1);
        EXPECT_EQ(house.targetable, 1);
        EXPECT_EQ(b.visible, 0);
        t.world.object_hits.push_back({house.uid, 0});
        t.tick();
        EXPECT_EQ(t.heard(kSoundHouseBroken), 1u);
        EXPECT_EQ(house.active, 0);
        EXPECT_EQ(b.visible, 1);
        EXPECT_EQ(b.state, wait ? kBotWaiting : kBotAboutToFollow) << wait;
        // The released robot counts the standing order as seen, so it won't act on it a second
        // time in the next tick.
        EXPECT_EQ(b.word_i32(kBotSeenSerial), t.controller().word_i32(kControllerSerial));
        EXPECT_FALSE(t.world.particles.particles.empty());
    }
}

TEST(GorbuBotPort, TakesOneBotAtATimeCountsAndRaisesItsTarget) {
    Temple t;
    t.wake();
    LevelObject& port = t.nth("GorbuBotPort", 0);  // needs one, drives the statue
    LevelObject& statue = t.nth("Level02Statue");
    EXPECT_EQ(port.word_i32(kPortBotsNeeded), 1);
    t.put_hero(au::kL02PortA[0] + 3, 30, au::kL02PortA[2] + 3);
    LevelObject& first = t.bot(1);
    LevelObject& second = t.bot(2);
    // Both robots are put within reach of the port, 1.5 and about 2.2 away, so the lock is what
    // keeps the second one out.
    t.release(first, au::kL02PortA[0] + 1.5f, au::kL02PortA[2]);
    t.release(second, au::kL02PortA[0] + 2.0f, au::kL02PortA[2] + 1.0f);
    t.tick();
    ASSERT_FALSE(t.objects.effects.empty());
    EXPECT_EQ(t.objects.effects.back().kind, 0);
    EXPECT_EQ(t.objects.effects.back().colour, 0xa0ffb040u);
    t.command(0x80);  // Enter
    EXPECT_EQ(first.state, kBotEnteringPort);
    // The lock is taken: the second follows on.
    EXPECT_TRUE(second.state == kBotWalking || second.state == kBotClose) << int{second.state};
    // The lock holds the uid of the robot on its way in, and 0 when the port is free.
    EXPECT_EQ(t.controller().words[kControllerPortLock], first.uid);
    bool in = false;
    for (int i = 0; i < 90 && !in; ++i) {
        t.tick();
        in = t.heard(kSoundIntoPort) > 0;
    }
    ASSERT_TRUE(in);
    // In the tick of the sound the robot is hidden with fate 1, the port's need drops from 1 to 0
    // and the lock is released. The statue's counter is still 0, as the port raises it in the next
    // tick.
    EXPECT_EQ(first.state, kBotHidden);
    EXPECT_EQ(first.visible, 0);
    EXPECT_EQ(first.word_i32(kBotFate), 1);
    EXPECT_EQ(port.word_i32(kPortBotsNeeded), 0);
    EXPECT_EQ(t.controller().words[kControllerPortLock], 0u);
    EXPECT_FLOAT_EQ(statue.word_f32(kWordTriggerCounter), 0.0f);
    t.tick();
    EXPECT_EQ(port.state, 1);
    EXPECT_FLOAT_EQ(statue.word_f32(kWordTriggerCounter), 1.0f);
    // Five more ticks show that the finished port doesn't add to the counter again.
    t.tick(5);
    EXPECT_FLOAT_EQ(statue.word_f32(kWordTriggerCounter), 1.0f);  // once
    t.command(0x80);
    t.tick(30);
    EXPECT_NE(second.state, kBotEnteringPort);  // a full port takes no more
    EXPECT_EQ(second.visible, 1);
}

TEST(GorbuBot, LostInFlightItReappearsAtTheRespawnPointOnTheTrail) {
    for (const bool on_trail : {true, false}) {
        Temple t;
        t.wake();
        // With the hero 1 unit from the respawn point, the trail passes close to it and the robot
        // returns there. Without that step it returns to where it was first placed.
        if (on_trail) {
            t.put_hero(au::kL02RespawnPoint[0] + 1, 30, au::kL02RespawnPoint[2]);
            t.tick();
        }
        LevelObject& b = t.bot(2);
        t.release(b, 0, 5, kBotFlying);
        t.put(b, 0, 200, 5);  // high above everything, climbing
        // A climb of 200 from a height of 200 keeps it off the ground, so it is given up as lost
        // instead of landing.
        b.set_word_f32(kBotVelocity + 1, 200.0f);
        bool lost = false;
        for (int i = 0; i < 301 && !lost; ++i) {
            t.tick();
            lost = t.heard(kSoundLost) > 0;
        }
        ASSERT_TRUE(lost);
        EXPECT_EQ(b.state, kBotHidden);
        EXPECT_EQ(b.word_i32(kBotFate), 2);
        // The robot stays hidden for 150 ticks after being lost and comes back in the next one;
        // one tick more or less fails the checks on either side.
        t.tick(150);
        EXPECT_EQ(b.visible, 0);
        t.tick();
        EXPECT_EQ(t.heard(kSoundReappears), 1u);
        EXPECT_EQ(b.visible, 1);
        EXPECT_EQ(b.state, kBotAboutToFollow);
        EXPECT_EQ(b.word_i32(kBotFate), 0);
        const Float3 expected =
            on_trail ? Float3{au::kL02RespawnPoint[0], au::kL02RespawnPoint[1], au::kL02RespawnPoint[2]}
                     : Float3{b.spawn_matrix[12], b.spawn_matrix[13], b.spawn_matrix[14]};
        for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(b.position()[k], expected[k]) << on_trail << k;
    }
}

TEST(GorbuBot, LandingSpreadsFromOtherBotsAndPicksItsPlace) {
    Temple t;
    t.wake();
    LevelObject& standing = t.bot(0);
    LevelObject& lander = t.bot(1);
    t.release(standing, -4, -4, kBotWaiting);
    t.release(lander, -4, -4, kBotFlying);
    // The target is the exact spot of the standing robot, so the lander has to be moved aside. It
    // takes over the waiting state as well.
    gorbubot_pick_target(t.objects, t.world, lander, standing.position());
    EXPECT_EQ(lander.state, kBotWaiting);
    // Squad index 1 gives an angle of 1 radian. At a distance of 0.5 that moves the lander by
    // about 0.42 in x and 0.27 in z, to (-3.58, -3.73).
    const float angle = 0.0f * 0.7853982f + 1.0f;  // squad index 1
    EXPECT_NEAR(lander.position()[0], -4 + 0.5f * std::sin(angle), 1e-4f);
    EXPECT_NEAR(lander.position()[2], -4 + 0.5f * std::cos(angle), 1e-4f);
    EXPECT_NEAR(lander.position()[1], 30.0f, 1e-4f);

    // On the ledge by port B: it walks into the port; in the sad place it follows.
    t.release(lander, 0, 0, kBotFlying);
    gorbubot_pick_target(t.objects, t.world, lander, {22, 30, 0});
    EXPECT_EQ(lander.state, kBotEnteringPort);
    EXPECT_EQ(lander.words[kBotTargetPort], t.nth("GorbuBotPort", 1).uid);
    t.release(lander, 0, 0, kBotFlying);
    // A valid index is stored first, so the -1 afterwards shows that landing cleared it and the
    // robot must find the trail anew.
    lander.set_word_f32(kBotTrailIndex, 3);
    gorbubot_pick_target(t.objects, t.world, lander, {au::kL02SadArea[0], 30, au::kL02SadArea[2]});
    EXPECT_EQ(lander.state, kBotAboutToFollow);
    EXPECT_EQ(lander.word_f32(kBotTrailIndex), -1.0f);
}

// A robot close to a wall's end, the hero beyond it: straight on is blocked,
// so it steps 55 degrees aside (the +1 side first), gets round the end and on.
TEST(GorbuBot, BlockedByAWallItStepsAsideAndGetsPast) {
    Temple t;
    // A bare floor and one wall take the place of the level's terrain. The wall stands at z = 3,
    // from x = -1.5 to 1, and is 2 high.
    std::vector<au::DemoQuad> quads = {au::demo_floor_quad(-20, -20, 20, 20, au::kL02Floor)};
    quads.push_back({{{-1.5f, 30, 3}, {-1.5f, 32, 3}, {1, 30, 3}, {1, 32, 3}}, 3});
    // The quads are encoded and read back, so the collision is built from a model that came
    // through the usual reader.
    const std::vector<std::uint8_t> bytes = au::demo_col(quads);
    ColModel col;
    ASSERT_TRUE(read_col(ByteSpan{bytes.data(), bytes.size()}, col));
    t.world.collision.build_from_terrain(col);
    t.wake();
    t.objects.hero_trail.reset();
    t.world.grounded = 0;  // no trail: it walks straight at the hero
    LevelObject& b = t.bot(3);
    // The robot starts 0.25 before the wall and 0.05 inside its end, so one step to the side is
    // enough to clear it.
    t.release(b, -1.45f, 2.75f);
    t.put_hero(-2.5f, 30, 9);
    t.tick();
    EXPECT_LT(b.position()[0], -1.45f - 0.05f);  // aside, not ahead
    // The side that worked is kept in the robot's words.
    EXPECT_EQ(b.word_f32(kBotSide), 1.0f);
    t.tick(180);
    EXPECT_GT(b.position()[2], 3.0f);  // past the wall
    // The following distance for index 3 is 2.45, with 0.5 allowed on top. Being this close means
    // it walked on to the hero after clearing the wall.
    EXPECT_LT(horizontal_distance(b.position(), t.world.position), 0.55f * 3 + 0.8f + 0.5f);
}

}  // namespace
}  // namespace pel::test
