// The wrench's armour powers, the set 5 charge and the enemies' status timers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "math/vector.h"
#include "tests/world/armor_power_fixture.h"

namespace pel {
namespace {

using test::kPowerTick;
using test::PowerWorld;

// Fires each set's power once in a fresh world, so the counts start at zero, and compares what is
// left: one power and one sound for a set with a slam power, neither for sets 5 to 8 and 13.
TEST(ArmorSlam, EachSetLeavesItsEffectSoundAndCount) {
    struct Case {
        std::uint32_t set;
        std::uint32_t sound;  // 0: no power
        std::uint8_t subtype;
        std::size_t effects;  // kind-9 shots of that subtype
    };
    const Case cases[] = {
        {1, 0xe5bb22e4, 0, 0}, {2, 0x238758cf, 1, 1}, {3, 0xf6e29637, 2, 8}, {4, 0xb3ce430f, 9, 1},
        {5, 0, 0, 0},          {6, 0, 0, 0},          {7, 0, 0, 0},          {8, 0, 0, 0},
        {9, 0xd087e5ed, 3, 1}, {10, 0x238758cf, 5, 1}, {11, 0x2aa7a6d0, 6, 1}, {12, 0xf6e29637, 4, 8},
        {13, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PowerWorld w;
        w.wear(c.set);
        ASSERT_EQ(w.world.armor_set(), c.set);
        w.world.trigger_armor_power();
        EXPECT_EQ(w.world.powers, c.sound != 0 ? 1u : 0u) << c.set;
        EXPECT_EQ(w.world.audio_events.size(), c.sound != 0 ? 1u : 0u) << c.set;
        if (c.sound != 0) {
            EXPECT_TRUE(w.sounded(c.sound)) << c.set;
        }
        if (c.effects != 0) {
            EXPECT_EQ(w.count(9, c.subtype), c.effects) << c.set;
        }
        const std::size_t extra = c.set == 10 ? 1 : 0;  // the mine also leaves a pool
        EXPECT_EQ(w.world.shots.size(), c.effects + extra) << c.set;
    }
}

TEST(ArmorSlam, EffectsSitOnTheGroundAheadWithTheirSizes) {
    PowerWorld w;
    w.wear(9);
    w.world.position = {0.0f, 0.3f, 0.0f};  // a little above the floor: the probe finds it
    w.world.trigger_armor_power();
    ASSERT_EQ(w.world.shots.size(), 1u);
    const Shot& bubble = w.world.shots[0];
    // The power lands 2.2 ahead of the hero, along +z at heading 0. A y of 0 shows that the effect
    // was put on the floor and not at the hero's 0.3.
    EXPECT_NEAR(bubble.position[2], 2.2f, 1e-5f);
    EXPECT_NEAR(bubble.position[1], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(bubble.life, 15.000001f);
    EXPECT_GE(bubble.max_radius, 2.5f);
    EXPECT_LT(bubble.max_radius, 3.0f);
    EXPECT_EQ(bubble.model_hash, 0x850fa0b4u);
    EXPECT_EQ(bubble.target, -1);

    PowerWorld t;
    t.wear(11);
    t.world.trigger_armor_power();
    ASSERT_EQ(t.world.shots.size(), 1u);
    EXPECT_FLOAT_EQ(t.world.shots[0].spin, 0.75000006f);
    EXPECT_FLOAT_EQ(t.world.shots[0].radius, 1.0f);

    PowerWorld s;
    s.wear(3);
    s.world.trigger_armor_power();
    for (const Shot& spike : s.world.shots) {
        // The spikes stand in a ring of radius 0.75 around the point 2.2 ahead, each turned
        // outwards: its yaw is the direction from the ring's centre to the spike.
        const float d = std::hypot(spike.position[0], spike.position[2] - 2.2f);
        EXPECT_NEAR(d, 0.75f, 1e-4f);
        EXPECT_NEAR(spike.yaw, std::atan2(spike.position[0], spike.position[2] - 2.2f), 1e-4f);
        EXPECT_FLOAT_EQ(spike.velocity[0], 3.5f);
        EXPECT_GE(spike.life, 0.9f - 1e-6f);
        EXPECT_LT(spike.life, 32.0f / 30.0f);
    }
}

TEST(ArmorSlam, GroundSetsDoNothingOverADropAndOthersStillCount) {
    // Without a floor the power of these four sets fails as a whole, with no count and no sound.
    // For sets 3 and 12 below it counts as fired and only the shots are missing.
    for (const std::uint32_t set : {2u, 9u, 10u, 11u}) {
        PowerWorld w(false);
        w.wear(set);
        w.world.trigger_armor_power();
        EXPECT_EQ(w.world.powers, 0u) << set;
        EXPECT_TRUE(w.world.shots.empty()) << set;
        EXPECT_TRUE(w.world.audio_events.empty()) << set;
    }
    for (const std::uint32_t set : {3u, 12u}) {  // no spikes or patches, but the power fired
        PowerWorld w(false);
        w.wear(set);
        w.world.trigger_armor_power();
        EXPECT_EQ(w.world.powers, 1u) << set;
        EXPECT_TRUE(w.world.shots.empty()) << set;
    }
}

TEST(ArmorSlam, BlowsDamageEnemiesInReach) {
    PowerWorld w;
    w.wear(1);
    const std::size_t near = w.add_enemy(0.0f, 2.2f);
    const std::size_t far = w.add_enemy(0.0f, 4.0f);
    // The blow lands at z 2.2. The first enemy stands right there and loses 8; the second is 1.8
    // further on and keeps its 1000.
    w.world.trigger_armor_power();
    EXPECT_FLOAT_EQ(w.world.enemies[near].health, 992.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[far].health, 1000.0f);

    PowerWorld s;
    s.wear(4);
    const std::size_t in = s.add_enemy(5.0f, 2.2f);    // 5 from the blow: within 4.75 + 0.5
    const std::size_t out = s.add_enemy(-6.0f, 2.2f);  // 6 from it
    // Set 4 takes 96 in a wide circle: 4.75 plus the enemy's radius of 0.5 gives 5.25, which takes
    // in the enemy at 5 and leaves out the one at 6.
    s.world.trigger_armor_power();
    EXPECT_FLOAT_EQ(s.world.enemies[in].health, 904.0f);
    EXPECT_FLOAT_EQ(s.world.enemies[out].health, 1000.0f);
}

TEST(ArmorSlam, FrostPatchesBlockTheNextSlamUntilTheyAreGone) {
    PowerWorld w;
    w.wear(12);
    w.world.trigger_armor_power();
    const std::size_t patches = w.count(9, 4);
    ASSERT_EQ(patches, 8u);
    for (const Shot& p : w.world.shots) {
        EXPECT_GE(p.max_radius, 0.4f);
        EXPECT_LT(p.max_radius, 0.5f);
        EXPECT_GE(p.growth, 0.6f - 1e-5f);
        EXPECT_LT(p.growth, 3.6f);
    }
    // Cleared so that a sound from the second slam would show. While patches remain, that slam
    // leaves no count, no new patch and no sound.
    w.world.audio_events.clear();
    w.world.trigger_armor_power();
    EXPECT_EQ(w.world.powers, 1u);
    EXPECT_EQ(w.count(9, 4), patches);
    EXPECT_TRUE(w.world.audio_events.empty());

    w.update_shots(106);  // 3.5 s and one tick: every patch has run out
    EXPECT_EQ(w.count(9, 4), 0u);
    w.world.trigger_armor_power();
    EXPECT_EQ(w.world.powers, 2u);
    EXPECT_EQ(w.count(9, 4), 8u);
}

TEST(ArmorSlam, AWallBetweenHeroAndPatchKeepsThePatchAway) {
    PowerWorld w;
    // A wall across +z at 1.0: every arc point lies behind it.
    w.world.collision.build_from_terrain(authoring::make_col_model(
        {{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}, {50, 0, 50}, {-10, -5, 1}, {10, -5, 1}, {-10, 10, 1}, {10, 10, 1}},
        {{0, 1, 2, 1}, {2, 1, 3, 1}, {4, 5, 6, 2}, {6, 5, 7, 2}}));
    w.wear(12);
    // The wall stops the patches but not the power: as over a drop, set 12 still counts as fired.
    w.world.trigger_armor_power();
    EXPECT_EQ(w.count(9, 4), 0u);
    EXPECT_EQ(w.world.powers, 1u);
}

TEST(ArmorSlam, TheDebugVariablePrintsTheBlowAndTheEnemiesNearTheHero) {
    PowerWorld w;
    w.wear(4);
    w.add_enemy(0.0f, 3.0f);
    w.add_enemy(0.0f, 13.0f);  // beyond 12
    // A dead enemy close to the hero, to show that the print leaves it out like the one beyond 12.
    w.world.enemies[w.add_enemy(1.0f, 1.0f)].state = EnemyState::dead;
    w.world.debug.hero = true;
    testing::internal::CaptureStdout();
    w.world.trigger_armor_power();
    const std::string out = testing::internal::GetCapturedStdout();
    // The blow is at height 0.20 and z 2.20, the enemy at 0 and 3.00, so the distance is the root
    // of 0.2 squared plus 0.8 squared, 0.82.
    EXPECT_EQ(out,
              "armor hyper: set=4 hero=0.00,0.00,0.00 heading=0.00 at=0.00,0.20,2.20 ground=1 0.00\n"
              "  enemy at 0.00,0.00,3.00 (0.82 from the blow)\n");

    PowerWorld quiet;
    quiet.wear(4);
    testing::internal::CaptureStdout();
    quiet.world.trigger_armor_power();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The result is the damage left for the direct hit. Sets 1 and 6 pass it on and count a power, set
// 13 turns it to 0 and works through its timers, and sets 2, 5 (uncharged here) and 7 pass it on
// without a count.
TEST(ArmorHit, BurnFreezePoisonAndPlainSets) {
    struct Case {
        std::uint32_t set;
        float result;
        std::uint32_t powers;
    };
    for (const Case c : {Case{1, 1.0f, 1}, Case{6, 1.0f, 1}, Case{13, 0.0f, 1}, Case{2, 1.0f, 0}, Case{5, 1.0f, 0},
                         Case{7, 1.0f, 0}}) {
        PowerWorld w;
        w.wear(c.set);
        const std::size_t e = w.add_enemy(0.0f, 1.0f);
        EXPECT_FLOAT_EQ(w.world.armor_hit_effect(e, 1.0f), c.result) << c.set;
        EXPECT_EQ(w.world.powers, c.powers) << c.set;
    }
    PowerWorld w;
    EXPECT_FLOAT_EQ(w.world.armor_hit_effect(7, 2.5f), 2.5f);  // no such enemy

    PowerWorld fire;
    fire.wear(1);
    const std::size_t e = fire.add_enemy(0.0f, 1.0f);
    fire.world.armor_hit_effect(e, 1.0f);
    EXPECT_FLOAT_EQ(fire.world.enemies[e].burning, 1.5000001f);
    EXPECT_FLOAT_EQ(fire.world.enemies[e].burn_rate, 3.9999f);
    // The timer is shortened by hand so that a renewal to 1.5 would be seen.
    fire.world.enemies[e].burning = 0.5f;
    fire.world.armor_hit_effect(e, 1.0f);  // already burning: no renewal, no count
    EXPECT_FLOAT_EQ(fire.world.enemies[e].burning, 0.5f);
    EXPECT_EQ(fire.world.powers, 1u);

    PowerWorld ice;
    ice.wear(6);
    const std::size_t f = ice.add_enemy(0.0f, 1.0f);
    // Frost differs from fire: a new hit sets the timer to 1.5 even when 5 were left, so a hit can
    // shorten it.
    ice.world.enemies[f].frozen = 5.0f;
    ice.world.armor_hit_effect(f, 1.0f);
    EXPECT_FLOAT_EQ(ice.world.enemies[f].frozen, 1.5000001f);  // replaced, not kept
}

TEST(ArmorHit, SetThirteenStacksPoisonUpToItsCap) {
    PowerWorld w;
    w.wear(13);
    const std::size_t e = w.add_enemy(0.0f, 1.0f);
    w.world.armor_hit_effect(e, 1.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poisoned, 6.0000005f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poison_rate, 120.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].burn_rate, 39.999f);
    // Each hit adds 6 seconds, so the cap of 60 is reached at the tenth. The other 51 leave the
    // timer there but still count, hence 61 powers.
    for (int i = 0; i < 60; ++i) w.world.armor_hit_effect(e, 1.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poisoned, 60.000004f);
    EXPECT_EQ(w.world.powers, 61u);
}

TEST(ArmorCharge, BlockedDamageArmsPulsesBleedAndAHitDischarges) {
    PowerWorld w;
    w.wear(5);
    // The charge must go above 15 to arm the set: 10 does not, 10 + 6 = 16 does. Both calls return
    // 5, the set worn.
    EXPECT_EQ(w.world.charge_armor_power(10.0f), 5u);
    EXPECT_EQ(w.world.charged, 0);
    EXPECT_EQ(w.world.charge_armor_power(6.0f), 5u);  // 16 > 15
    EXPECT_EQ(w.world.charged, 1);
    EXPECT_FLOAT_EQ(w.world.pulse_timer, 0.0f);
    w.world.charge_armor_power(5.0f);  // armed: no more charge
    EXPECT_FLOAT_EQ(w.world.charge, 16.0f);

    // With the pulse timer at 0 the first update pulses at once: the charge drops from 16 to 15
    // and the timer starts at nine ticks, 0.3 s.
    w.world.update_status_effects(kPowerTick);
    EXPECT_FLOAT_EQ(w.world.charge, 15.0f);
    EXPECT_FLOAT_EQ(w.world.pulse_timer, 9.0f * 0.033333335f);
    int wait = 0;
    // The bound of 60 ends the loop when no pulse comes, so the test fails at the check below
    // instead of hanging.
    while (w.world.charge == 15.0f && wait < 60) {
        w.world.update_status_effects(kPowerTick);
        ++wait;
    }
    EXPECT_NEAR(wait, 9, 1);  // nine ticks of 0.033333335, give or take the float sum
    EXPECT_FLOAT_EQ(w.world.charge, 14.0f);

    const std::size_t hit = w.add_enemy(0.0f, 1.0f);
    const std::size_t beside = w.add_enemy(1.5f, 1.0f);
    const std::size_t away = w.add_enemy(10.0f, 1.0f);
    const std::uint32_t powers = w.world.powers;
    // The discharge adds 100 to the returned damage, 1 + 100 = 101, and its explosion takes 60
    // from each enemy in reach. The struck enemy has 940 left because the 101 is only returned,
    // not dealt here.
    EXPECT_FLOAT_EQ(w.world.armor_hit_effect(hit, 1.0f), 101.0f);
    EXPECT_EQ(w.world.powers, powers + 1);
    EXPECT_EQ(w.world.charged, 0);
    EXPECT_FLOAT_EQ(w.world.charge, 0.0f);
    EXPECT_EQ(w.world.explosions, 1u);
    EXPECT_TRUE(w.sounded(0x1e7ccc7c));
    EXPECT_FLOAT_EQ(w.world.enemies[hit].health, 940.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[beside].health, 940.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[away].health, 1000.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[hit].burn_rate, 39.999f);
    EXPECT_FLOAT_EQ(w.world.armor_hit_effect(hit, 1.0f), 1.0f);  // spent
}

TEST(ArmorCharge, ChangingSetsLosesTheChargeAndTheHeroDamageCharges) {
    PowerWorld w;
    w.wear(5);
    w.world.charge_armor_power(16.0f);
    w.wear(4);
    // The charge belongs to set 5: with set 4 on, it is gone after this update.
    w.world.update_status_effects(kPowerTick);
    EXPECT_EQ(w.world.charged, 0);
    EXPECT_FLOAT_EQ(w.world.charge, 0.0f);

    // Four pieces of 0.1 each: 40 damage blocks 16 and arms the set.
    PowerWorld h;
    h.wear(5);
    h.world.health = 100;
    h.world.max_health = 100;
    // Of the 40, 0.4 is blocked, so the hero loses 24 and has 76 left; the blocked 16 goes into
    // the charge and is above 15.
    h.world.damage_hero(40, Float3{}, false);
    EXPECT_EQ(h.world.health, 76u);
    EXPECT_EQ(h.world.charged, 1);
    EXPECT_NEAR(h.world.charge, 16.0f, 1e-4f);
}

TEST(StatusEffects, TimersDrainRunDownAndStopAtDeath) {
    PowerWorld w;
    const std::size_t e = w.add_enemy(0.0f, 5.0f, 100.0f);
    w.world.enemies[e].burning = 0.5f;
    w.world.enemies[e].burn_rate = 30.0f;
    w.world.enemies[e].poisoned = 1.0f;
    w.world.enemies[e].poison_rate = 6.0f;
    w.world.update_status_effects(kPowerTick);
    // One tick drains a thirtieth of each rate: 30 gives 1 and 6 gives 0.2, both in the same
    // update.
    EXPECT_NEAR(w.world.enemies[e].health, 100.0f - 1.0f - 0.2f, 1e-4f);
    EXPECT_NEAR(w.world.enemies[e].burning, 0.5f - kPowerTick, 1e-6f);
    // Forty more ticks, 1.33 s, outlast both timers. The drains expected below lie half a tick
    // above 15 and 6, and the tolerance of 0.65 covers either none or one whole extra tick of
    // each, 0.6 off in total.
    for (int i = 0; i < 40; ++i) w.world.update_status_effects(kPowerTick);
    EXPECT_FLOAT_EQ(w.world.enemies[e].burning, 0.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poisoned, 0.0f);
    // 0.5 s of burning at 30 and 1 s of poison at 6: each timer's last sliver drains a whole tick.
    EXPECT_NEAR(w.world.enemies[e].health, 100.0f - 15.5f - 6.1f, 0.65f);
    EXPECT_EQ(w.world.enemies[e].state, EnemyState::alert);  // drained awake, without a flinch

    // Burning to death: the timers go, the frost stays, no more burning particles.
    PowerWorld d;
    const std::size_t k = d.add_enemy(0.0f, 5.0f, 1.0f);
    d.world.enemies[k].burning = 1.5f;
    // A rate of 60 takes 2 in one tick, more than the 1 health left, so the first update kills.
    d.world.enemies[k].burn_rate = 60.0f;
    d.world.enemies[k].poisoned = 3.0f;
    d.world.enemies[k].frozen = 2.0f;
    d.world.update_status_effects(kPowerTick);
    ASSERT_EQ(d.world.enemies[k].state, EnemyState::dead);
    EXPECT_EQ(d.world.defeated, 1u);
    // The timers are read after one more update on the dead enemy, and the particle count taken
    // then must not change over ten others.
    d.world.update_status_effects(kPowerTick);
    EXPECT_FLOAT_EQ(d.world.enemies[k].burning, 0.0f);
    EXPECT_FLOAT_EQ(d.world.enemies[k].poisoned, 0.0f);
    EXPECT_FLOAT_EQ(d.world.enemies[k].frozen, 2.0f);
    const std::size_t particles = d.world.particles.particles.size();
    for (int i = 0; i < 10; ++i) d.world.update_status_effects(kPowerTick);
    EXPECT_EQ(d.world.particles.particles.size(), particles);
}

TEST(StatusEffects, TheTrailShowsACloakedHeroWhereHeWas) {
    PowerWorld w;
    w.wear(7);
    // The updates see the hero at z 0 to 39. While he moves, he is perceived at the oldest of the
    // last thirty places, 10 to 39; once his velocity is zero, at his real one.
    for (int i = 0; i < 40; ++i) {
        w.world.position = {0.0f, 0.0f, static_cast<float>(i)};
        w.world.update_status_effects(kPowerTick);
    }
    w.world.velocity = {0.0f, 0.0f, 5.0f};
    ASSERT_TRUE(w.world.is_cloaked());
    EXPECT_FLOAT_EQ(w.world.perceived_hero_position()[2], 10.0f);  // 30 updates back from 39
    w.world.velocity = {};
    EXPECT_FLOAT_EQ(w.world.perceived_hero_position()[2], 39.0f);
}

TEST(ArmorCombo, SparksFollowTheSetAndTheStepWindow) {
    struct Case {
        std::uint32_t set;
        std::uint32_t step;
        float t0;
        std::size_t particles;
    };
    for (const Case c : {Case{2, 1, 0.25f, 1}, Case{2, 1, 0.47f, 0}, Case{2, 1, 0.2f, 0}, Case{13, 1, 0.35f, 2},
                         Case{1, 0, 0.0f, 1}, Case{6, 2, 0.0f, 1}, Case{12, 1, 0.0f, 1}, Case{4, 1, 0.35f, 0}}) {
        PowerWorld w;
        w.wear(c.set);
        // The window is 1.6 ticks long, about 0.053 s. For set 2 on step 1 the one from 0.25 to
        // 0.303 gives a spark, while those from 0.2 and 0.47 give none: the time within the step
        // matters as well as the set.
        w.world.armor_combo_effects(c.step, c.t0, c.t0 + 1.6f * kPowerTick);
        EXPECT_EQ(w.world.particles.particles.size(), c.particles) << c.set << " " << c.t0;
        EXPECT_EQ(w.world.powers, 0u);
    }
    // No set is worn here, so even a window over 0.4 on the third step leaves nothing.
    PowerWorld none;
    none.world.armor_combo_effects(2, 0.38f, 0.43f);
    EXPECT_TRUE(none.world.particles.particles.empty());
}

TEST(ArmorCombo, TheThirdStepRaisesTheSpikeArcOrSendsTheWave) {
    PowerWorld w;
    w.wear(3);
    w.world.armor_combo_effects(2, 0.3f, 0.35f);  // before 0.4: nothing yet
    EXPECT_TRUE(w.world.shots.empty());
    // Steps count from 0, so 2 is the third. The power fires in the window that contains 0.4: 0.38
    // to 0.43 does, 0.3 to 0.35 ends before it and 0.43 to 0.48 starts after it.
    w.world.armor_combo_effects(2, 0.38f, 0.43f);
    ASSERT_EQ(w.count(9, 2), 8u);
    EXPECT_EQ(w.world.powers, 1u);
    for (std::size_t u = 0; u < 8; ++u) {
        const Shot& s = w.world.shots[u];
        // The spikes come up one after another, two ticks apart: the first at once, the eighth
        // after 14 / 30 s.
        EXPECT_FLOAT_EQ(s.delay, 2.0f * static_cast<float>(u) / 30.0f);
        EXPECT_FLOAT_EQ(s.growth, 9.0f);
        // For these spikes velocity[0] equals the distance from the hero at the origin, and the
        // yaw points away from him.
        EXPECT_NEAR(s.velocity[0], std::hypot(s.position[0], s.position[2]), 1e-5f);
        EXPECT_NEAR(s.yaw, std::atan2(s.position[0], s.position[2]), 1e-5f);
    }
    EXPECT_LT(w.world.shots[0].position[0], -1.0f);  // entry 7 (lateral +1.481) first: -x at heading 0
    w.world.armor_combo_effects(2, 0.43f, 0.48f);  // once per step
    EXPECT_EQ(w.world.shots.size(), 8u);

    PowerWorld v;
    v.wear(8);
    // A quarter turn faces +x, so the wave's speed of 12 shows up in velocity[0].
    v.world.heading = 1.5707964f;
    v.world.armor_combo_effects(2, 0.38f, 0.43f);
    ASSERT_EQ(v.world.shots.size(), 1u);
    const Shot& wave = v.world.shots[0];
    EXPECT_EQ(wave.kind, 8);
    EXPECT_NEAR(wave.velocity[0], 12.0f, 1e-4f);
    EXPECT_NEAR(wave.position[1], 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(wave.damage, 200.0f);
    EXPECT_TRUE(v.sounded(0xcfaf66d4));
    EXPECT_EQ(v.world.powers, 1u);
}

TEST(ArmorThrow, EveryThirdTickOfASetTwoThrowDropsAPool) {
    PowerWorld w;
    w.wear(2);
    w.world.wrench_position = {0.0f, 1.0f, 3.0f};
    // Six calls give two pools, and each pool counts as a power. The first lies on the floor at y
    // 0, not at the wrench's height of 1.
    for (int i = 0; i < 6; ++i) w.world.armor_throw_effect();
    EXPECT_EQ(w.count(9, 1), 2u);
    EXPECT_EQ(w.world.powers, 2u);
    EXPECT_NEAR(w.world.shots[0].position[1], 0.0f, 1e-5f);
    EXPECT_GE(w.world.shots[0].radius, 1.0f);  // level 0
    EXPECT_LT(w.world.shots[0].radius, 1.2f);

    PowerWorld other;
    other.wear(1);
    // A throw with another set does not even advance the counter.
    other.world.armor_throw_effect();
    EXPECT_EQ(other.world.throw_effect_count, 0u);
}

TEST(ArmorWrench, SwingHitsGoThroughTheHitEffect) {
    // A set-13 slam blow poisons and burns without direct damage.
    PowerWorld w;
    w.wear(13);
    const std::size_t e = w.add_enemy(0.0f, 0.9f, 100.0f);
    // The landed slam is set by hand, so that one call to resolve_wrench_hits strikes the enemy
    // 0.9 ahead. The hit effect returns 0 for set 13, which is why the health stays at 100.
    w.world.slam_phase = SlamPhase::landed;
    w.world.resolve_wrench_hits();
    EXPECT_FLOAT_EQ(w.world.enemies[e].health, 100.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poisoned, 6.0000005f);
    EXPECT_EQ(w.world.powers, 1u);
}

TEST(AreaDamage, ReachCountsTheBodyAndTheTotalIsPerEnemy) {
    PowerWorld w;
    const std::size_t a = w.add_enemy(0.0f, 1.4f);  // centre 1.4 + up 0.5: within 0.5 + 1.0
    const std::size_t b = w.add_enemy(0.0f, -1.4f);
    const std::size_t c = w.add_enemy(0.0f, 2.0f);
    EXPECT_TRUE(w.world.enemy_in_reach(a, Float3{0.0f, 0.5f, 0.0f}, 1.0f));
    EXPECT_FALSE(w.world.enemy_in_reach(c, Float3{0.0f, 0.5f, 0.0f}, 1.0f));
    // An index without an enemy gives false, even with a radius of 100.
    EXPECT_FALSE(w.world.enemy_in_reach(99, Float3{}, 100.0f));
    // Enemies a and b, 1.4 to either side, are in reach and c at 2.0 is not, so the total is twice
    // 7.
    EXPECT_FLOAT_EQ(w.world.damage_enemies_in_radius(Float3{0.0f, 0.5f, 0.0f}, 1.0f, 7.0f), 14.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[b].health, 993.0f);
    w.world.enemies[a].inactive = 1;
    EXPECT_FALSE(w.world.enemy_in_reach(a, Float3{0.0f, 0.5f, 0.0f}, 1.0f));

    // Without the assets there is no enemy type to take a radius from, and nothing is hit even
    // with a radius of 10.
    w.world.actor_assets = nullptr;
    EXPECT_FLOAT_EQ(w.world.damage_enemies_in_radius(Float3{}, 10.0f, 7.0f), 0.0f);
}

}  // namespace
}  // namespace pel
