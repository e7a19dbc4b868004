/*
 * Runs enemies in a small test level and checks what they and the world look like after a number
 * of ticks. A test adds classes and placements, calls spawn(), then adjusts the enemy or the hero
 * directly before stepping time, since spawning is what turns placements into enemies. The
 * expected tick counts rest on 30 ticks per second. The tests go from spawning through sight,
 * chase, attack and patrol to damage, rewards and weapon experience.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/world/enemy_fixture.h"

namespace {

using pel::EnemyState;
using pel::test::EnemyLevel;
using pel::test::kEnemyTick;

// Three of the five placements are dropped, and the two that remain keep their order, so enemy(1)
// is the turned one.
TEST(EnemySpawn, PlacementsBecomeEnemiesOfTheirType) {
    EnemyLevel f;
    const std::uint32_t bot = f.add_class("TrainingBot");
    const std::uint32_t other = f.add_class("NotAnEnemy");
    f.place(bot, 3, 0, 4, 2.0f);
    f.place(bot, 0, 0, 0);    // at the origin: no enemy
    f.place(other, 1, 0, 1);  // no type
    f.place(99, 1, 0, 1).class_index = 99;  // a bad class index is skipped
    pel::LevelInstance& turned = f.place(bot, -2, 1, 5);
    // Elements 8 and 10 give the x and z of the facing direction, and heading is atan2(x, z): (1,
    // 0) gives a quarter turn.
    turned.transform[8] = 1.0f;  // facing +x
    turned.transform[10] = 0.0f;
    f.spawn();
    ASSERT_EQ(f.world.enemies.size(), 2u);
    const pel::Enemy& e = f.enemy(0);
    EXPECT_EQ(e.type, 0u);
    EXPECT_EQ(e.health, 4.0f);
    EXPECT_EQ(e.uid, 100u);
    EXPECT_EQ(e.position, (pel::Float3{3, 0, 4}));
    EXPECT_EQ(e.home, e.position);
    EXPECT_FLOAT_EQ(e.scale, 2.0f);
    EXPECT_EQ(e.alert_radius, 10.0f);
    EXPECT_FLOAT_EQ(f.enemy(1).heading, std::atan2(1.0f, 0.0f));
    EXPECT_EQ(f.world.actor_assets, &f.actors);
    EXPECT_EQ(f.world.level, &f.level);
}

// The float at byte 68 has two uses: for the torso it is the alert radius, for the crab a factor
// on the placement's scale.
TEST(EnemySpawn, TrainingKindsReadTheirPropertyBytes) {
    EnemyLevel f;
    const std::uint32_t torso = f.add_class("TMRobotTorsoB");
    const std::uint32_t crab = f.add_class("Crab");
    auto put_f32 = [](std::vector<std::uint8_t>& b, std::size_t at, float v) { std::memcpy(&b[at], &v, 4); };
    pel::LevelInstance& a = f.place(torso, 1, 0, 1);
    // 92 bytes is the least that still holds the inactive flag at byte 91.
    a.properties.assign(92, 0);
    put_f32(a.properties, 68, 6.5f);
    a.properties[91] = 1;
    pel::LevelInstance& b = f.place(torso, 2, 0, 2);
    // This block ends right after the float, so there is no byte 91 to read and inactive stays 0.
    b.properties.assign(72, 0);
    // A NaN radius is refused and the default of 10 stays.
    put_f32(b.properties, 68, std::nanf(""));
    pel::LevelInstance& c = f.place(crab, 3, 0, 3, 2.0f);
    c.properties.assign(72, 0);
    // Multiplies the placement's scale: 2 x 1.5 = 3.
    put_f32(c.properties, 68, 1.5f);
    f.spawn();
    ASSERT_EQ(f.world.enemies.size(), 3u);
    EXPECT_EQ(f.enemy(0).alert_radius, 6.5f);
    EXPECT_EQ(f.enemy(0).inactive, 1);
    EXPECT_EQ(f.enemy(1).alert_radius, 10.0f);
    EXPECT_EQ(f.enemy(1).inactive, 0);
    EXPECT_FLOAT_EQ(f.enemy(2).scale, 3.0f);
}

// The hero stands still 5 units away: the enemy wakes, walks in, strikes.
TEST(EnemyBehaviour, WakesChasesAndStrikesAStandingHero) {
    EnemyLevel f;
    f.place(f.add_class("TrainingBot"), 0, 0, 5);
    f.spawn();
    // The first tick just changes the state; the turn towards the hero shows after the second.
    f.update();
    EXPECT_EQ(f.enemy().state, EnemyState::alert);
    f.update();
    EXPECT_FLOAT_EQ(f.enemy().heading, std::atan2(0.0f, -5.0f));
    // With the tick before it this makes 15, which is 0.5 s at 30 ticks per second.
    f.update(14);  // the 0.5 s alert clip ends
    EXPECT_EQ(f.enemy().state, EnemyState::chase);
    int ticks = 0;
    // The limit of 100 makes an enemy that does not arrive fail the test instead of hanging it.
    while (f.enemy().state == EnemyState::chase && ticks < 100) {
        f.update();
        ++ticks;
    }
    EXPECT_EQ(f.enemy().state, EnemyState::attack);
    EXPECT_LE(std::fabs(f.enemy().position[2]), 1.6f + 1e-4f);
    // The enemy should halt near 85% of its 1.6 reach, 1.36, and 0.1 is allowed for overshoot, so
    // it ends between 1.26 and 1.6 from the hero.
    EXPECT_GT(f.enemy().position[2], 1.6f * 0.85f - 0.1f);
    f.update(16);  // strikes at half the 1 s clip
    EXPECT_EQ(f.world.health, 8u);
    // 36 ticks, or 1.2 s, outlast the 1 s clip. The cooldown still runs, so the damage stays at
    // the 2 of a single blow.
    f.update(20);
    EXPECT_EQ(f.enemy().state, EnemyState::chase);
    EXPECT_GT(f.enemy().cooldown, 0.0f);
    EXPECT_EQ(f.world.damage_taken, 2u);
}

// The first hero is 11 units away, past the alert radius of 10. The second is about 3.6 away, well
// inside it, so there it is the height of 3 that hides him.
TEST(EnemyBehaviour, AHeroOutOfRangeOrAboveStaysUnseen) {
    for (const pel::Float3 hero : {pel::Float3{0, 0, -6}, pel::Float3{0, 3, 3}}) {
        EnemyLevel f;
        f.place(f.add_class("TrainingBot"), 0, 0, 5);
        f.spawn();
        f.world.position = hero;
        f.update(60);
        EXPECT_EQ(f.enemy().state, EnemyState::idle);
        EXPECT_EQ(f.enemy().position, (pel::Float3{0, 0, 5}));
    }
}

TEST(EnemyBehaviour, ChaseGivesUpWhenTheHeroRunsOff) {
    EnemyLevel f;
    f.place(f.add_class("TrainingBot"), 0, 0, 5);
    f.spawn();
    // One tick to wake and 15 for the alert clip leave a few of the 20 for the chase.
    f.update(20);
    ASSERT_EQ(f.enemy().state, EnemyState::chase);
    f.world.position = {0, 0, 30};
    f.world.position = {0, 0, -20};  // 25 away: beyond 1.5 x the alert radius
    f.update();
    EXPECT_EQ(f.enemy().state, EnemyState::idle);
}

// Both stand equally far from the hero, so state_time tells them apart: it stays 0 for the living
// enemy and gains three ticks, 0.1 s, for the dead one.
TEST(EnemyBehaviour, FarEnemiesStandStillButTheDeadPlayOn) {
    EnemyLevel f;
    const std::uint32_t bot = f.add_class("TrainingBot");
    f.place(bot, 0, 0, 70.5f);
    f.place(bot, 0, 0, -70.5f);
    f.spawn();
    f.enemy(1).state = EnemyState::dead;
    f.enemy(1).health = 0;
    f.update(3);
    EXPECT_EQ(f.enemy(0).state_time, 0.0f);
    EXPECT_EQ(f.enemy(0).position, (pel::Float3{0, 0, 70.5f}));
    EXPECT_NEAR(f.enemy(1).state_time, 3 * kEnemyTick, 1e-6f);
}

// The hero is in plain sight throughout, so a state still idle with no time on its clock shows
// that freezing stops both sight and the state timer.
TEST(EnemyBehaviour, AFrozenEnemyWaitsOutItsTimer) {
    EnemyLevel f;
    f.place(f.add_class("TrainingBot"), 0, 0, 5);
    f.spawn();
    f.enemy().frozen = 0.5f;
    f.update(15);
    EXPECT_EQ(f.enemy().state, EnemyState::idle);
    EXPECT_EQ(f.enemy().state_time, 0.0f);
    f.update(2);  // 0.5 s of ticks may leave a rounding residue for one more tick
    EXPECT_EQ(f.enemy().state, EnemyState::alert);

    // The timer stops at 0 rather than running below it.
    f.enemy().frozen = 1.5000001f;
    // The timer lies just above the 1.5 s that 45 ticks make, so the last subtraction overshoots;
    // the exact comparison with 0 would catch a negative rest.
    f.update(50);
    EXPECT_EQ(f.enemy().frozen, 0.0f);
}

// Of four possible sounds one is expected: the event with id 0 is silent, and the enemy at 19 is
// too far away to be heard.
TEST(EnemyBehaviour, ClipSoundsPlayNearTheHero) {
    EnemyLevel f;
    f.actors.enemy_types[0].clips[0].events.push_back({"step", 0.05f, 0x1234});
    f.actors.enemy_types[0].clips[0].events.push_back({"quiet", 0.05f, 0});
    const std::uint32_t bot = f.add_class("TrainingBot");
    f.place(bot, 0, 0, 15);  // beyond the alert radius, within the sound range
    f.place(bot, 0, 0, 19);
    f.spawn();
    // Two ticks take the clip from 0 to about 0.067 s, past the events at 0.05 s.
    f.world.update_enemies(kEnemyTick);
    f.world.update_enemies(kEnemyTick);
    ASSERT_EQ(f.world.audio_events.size(), 1u);
    EXPECT_EQ(f.world.audio_events[0].sound_id, 0x1234u);
}

// The enemy stands 0.2 beyond its reach of 1.6 plus the margin of 0.25. The strike moment still
// sets hit_done, though the hero keeps his 10 health.
TEST(EnemyBehaviour, MeleeStrikeBeyondTheMarginIsSpent) {
    EnemyLevel f;
    f.place(f.add_class("TrainingBot"), 0, 0, 1.6f + 0.25f + 0.2f);
    f.spawn();
    f.enemy().state = EnemyState::attack;
    f.update(16);
    EXPECT_EQ(f.enemy().hit_done, 1);
    EXPECT_EQ(f.world.health, 10u);
}

TEST(EnemyBehaviour, TorsoFiresOnceOnItsFireEventAndHoldsTheAttack) {
    EnemyLevel f;
    f.place(f.add_class("TMRobotTorsoB"), 0, 0, 5);
    f.spawn();
    f.enemy().state = EnemyState::attack;
    int ticks = 0;
    // At 30 ticks per second the 0.7 s clip alone would end after 21 ticks, before the event at 24
    // could fire.
    while (f.enemy().state == EnemyState::attack && ticks < 60) {
        f.update();
        ++ticks;
    }
    // The 0.7 s clip is held to the 0.8 s event + one tick.
    EXPECT_EQ(ticks, 25);
    ASSERT_EQ(f.world.projectiles.size(), 1u);
    const pel::Projectile& p = f.world.projectiles[0];
    EXPECT_EQ(p.hostile, 1);
    EXPECT_EQ(p.life, 3.0f);
    EXPECT_FLOAT_EQ(p.position[1], 0.7f * 1.2f);
    const float speed = std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                                  p.velocity[2] * p.velocity[2]);
    EXPECT_NEAR(speed, 12.0f, 1e-4f);
    // The enemy is at z = 5 and the hero at 0, so a shot aimed at him has a negative z velocity.
    EXPECT_LT(p.velocity[2], 0.0f);
}

TEST(EnemyBehaviour, JunkEnemyStrikesOnlyWhenFacedOrProvoked) {
    EnemyLevel f;
    pel::LevelInstance& i = f.place(f.add_class("Junk"), 0, 0, 1);  // faces +z, away from the hero
    (void)i;
    f.spawn();
    f.enemy().junk = 1;
    // One second beside the hero does nothing, since he is behind it and it has not been provoked.
    f.update(30);
    EXPECT_EQ(f.enemy().state, EnemyState::idle);
    f.enemy().provoked = 1;
    f.update();
    EXPECT_EQ(f.enemy().state, EnemyState::attack);
    // Being provoked pays for one attack: the flag is cleared as that attack starts.
    EXPECT_EQ(f.enemy().provoked, 0);
    f.update(60);
    // After the attack it goes back to idle, where the training bot would chase.
    EXPECT_EQ(f.enemy().state, EnemyState::idle);
    EXPECT_EQ(f.world.health, 10u);  // it faces away: no blow lands
    // Half a turn points it along -z, where the hero stands, and now the attack starts without
    // being provoked.
    f.enemy().heading = 3.14159265f;  // now it faces the hero
    f.update();
    EXPECT_EQ(f.enemy().state, EnemyState::attack);
    f.update(20);
    EXPECT_EQ(f.world.health, 8u);
}

TEST(EnemyBehaviour, PatrolWaitsForItsTriggerThenWalksThePath) {
    EnemyLevel f;
    pel::LevelArea area;
    area.id = 77;
    // The matrix takes a world point into the box's own space, with the translation in elements 12
    // to 14: x = 20 becomes 0, while the hero's start at x = 0 becomes -20, outside.
    area.inverse = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -20, 0, 0, 1};  // unit box around (20, 0, 0)
    f.level.content.areas.push_back(area);
    // 40 units is well beyond the alert radius, so any movement comes from the path and not from
    // sight.
    f.place(f.add_class("TrainingBot"), 0, 0, 40);
    f.spawn();
    f.enemy().path = {{0, 0, 41}, {0, 0, 42}};
    f.enemy().path_trigger = 77;
    f.update(10);
    EXPECT_EQ(f.enemy().position, (pel::Float3{0, 0, 40}));
    f.world.position = {20, 0, 0};
    f.update();
    // The trigger is cleared once it has fired, so the walk goes on without another look at the
    // area.
    EXPECT_EQ(f.enemy().path_trigger, 0u);
    EXPECT_EQ(f.enemy().state, EnemyState::chase);
    // One tick covers 0.08, which is 2.4 units per second.
    EXPECT_NEAR(f.enemy().position[2], 40.08f, 1e-4f);
    // 40 more ticks cover up to 3.2 units, more than the 2 to the last point. The index then
    // equals the path's length, and the last point becomes the new home.
    f.update(40);
    EXPECT_EQ(f.enemy().path_index, 2u);
    EXPECT_EQ(f.enemy().home, (pel::Float3{0, 0, 42}));
}

TEST(EnemyBehaviour, OfTwoAreasWithOneIdPathTriggersTakeTheLastDetectAreasTheFirst) {
    // Two unit boxes with one id, around (20, 0, 0) and (30, 0, 0); the hero stands in one.
    struct Case {
        bool path;
        float hero_x;
        bool acts;
    };
    // In the first and third cases the hero stands in the box that counts, in the others in the
    // box that is passed over, so each rule is checked both ways.
    const Case cases[] = {{true, 30, true}, {true, 20, false}, {false, 20, true}, {false, 30, false}};
    for (const Case& c : cases) {
        EnemyLevel f;
        for (float x : {20.0f, 30.0f}) {
            pel::LevelArea area;
            area.id = 77;
            area.inverse = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, 0, 0, 1};
            f.level.content.areas.push_back(area);
        }
        f.place(f.add_class("TrainingBot"), 0, 0, 40);
        f.spawn();
        if (c.path) {
            f.enemy().path = {{0, 0, 41}, {0, 0, 42}};
            f.enemy().path_trigger = 77;
        } else {
            f.enemy().detect_area = 77;
        }
        // In either box the hero is over 40 units from the enemy, so sight cannot wake it.
        f.world.position = {c.hero_x, 0, 0};
        f.update(5);
        if (c.path) {
            // An ignored trigger must keep its id, ready for a later visit.
            EXPECT_EQ(f.enemy().path_trigger, c.acts ? 0u : 77u) << c.hero_x;
            EXPECT_EQ(f.enemy().position[2] > 40.0f, c.acts) << c.hero_x;
        } else {
            EXPECT_EQ(f.enemy().state != EnemyState::idle, c.acts) << c.hero_x;
        }
    }
}

TEST(EnemyBehaviour, DetectAreaReplacesSight) {
    EnemyLevel f;
    pel::LevelArea area;
    area.id = 5;
    // Checks by number: z = 10 gives 10 x 0.25 - 2.5 = 0, inside, and z = 0 gives -2.5, outside
    // the range of -1 to 1.
    area.inverse = {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, -2.5f, 1};  // half size 4 around z = 10
    f.level.content.areas.push_back(area);
    f.place(f.add_class("TrainingBot"), 0, 0, 5);
    f.spawn();
    f.enemy().detect_area = 5;
    f.update(30);  // in plain sight, 5 units off, outside the area
    EXPECT_EQ(f.enemy().state, EnemyState::idle);
    f.world.position = {0, 0, 10};
    f.update(20);
    EXPECT_EQ(f.enemy().state, EnemyState::chase);
    f.world.position = {0, 0, 0};
    // Leaving the area ends the chase within one tick, though the hero is still far closer than
    // the 15 units at which a sighted chase would give up.
    f.update();
    EXPECT_EQ(f.enemy().state, EnemyState::idle);
}

TEST(EnemyDamage, HurtDeathAndRewards) {
    for (const bool drops : {false, true}) {
        EnemyLevel f;
        f.place(f.add_class("TrainingBot"), 0, 0, 5, 2.0f);
        f.spawn();
        f.world.bolt_drops_enabled = drops ? 1 : 0;
        // A hit of zero still counts as a hit: the enemy flinches but loses no health.
        f.world.damage_enemy(0, 0.0f);
        EXPECT_EQ(f.enemy().state, EnemyState::hurt);
        EXPECT_EQ(f.enemy().health, 4.0f);
        f.update(10);  // the 0.3 s hurt clip ends
        // It goes straight to the chase, without the alert state that waking by sight passes
        // through.
        EXPECT_EQ(f.enemy().state, EnemyState::chase);
        // 5 damage against 4 health stops at 0 and does not go negative.
        f.world.damage_enemy(0, 5.0f);
        EXPECT_EQ(f.enemy().health, 0.0f);
        EXPECT_EQ(f.enemy().state, EnemyState::dead);
        // A blow to a dead enemy is ignored, so the defeat and its bolts are counted once.
        f.world.damage_enemy(0, 5.0f);
        EXPECT_EQ(f.world.defeated, 1u);
        if (drops) {
            EXPECT_EQ(f.world.bolts, 0u);
            ASSERT_EQ(f.world.bolt_drops.size(), 1u);
            EXPECT_EQ(f.world.bolt_drops[0].bolts, 5u);
            // The drop appears at the enemy's centre, 0.6 high at scale 1 and so 1.2 at scale 2.
            EXPECT_FLOAT_EQ(f.world.bolt_drops[0].position[1], 1.2f);
        } else {
            EXPECT_EQ(f.world.bolts, 5u);
            EXPECT_TRUE(f.world.bolt_drops.empty());
        }
    }
}

// There are two enemies, so 7 and the largest 64-bit value are both out of range. A negative
// amount must not heal, and a NaN must not reach the health.
TEST(EnemyDamage, BadIndexInactiveAndNonFiniteAmountsDoNothing) {
    EnemyLevel f;
    const std::uint32_t bot = f.add_class("TrainingBot");
    f.place(bot, 0, 0, 5);
    f.place(bot, 0, 0, 6);
    f.spawn();
    f.enemy(1).inactive = 1;
    f.world.damage_enemy(7, 10.0f);
    f.world.damage_enemy(~std::uint64_t{0}, 10.0f);
    f.world.damage_enemy(1, 10.0f);
    f.world.damage_enemy(0, std::nanf(""));
    f.world.damage_enemy(0, -3.0f);
    EXPECT_EQ(f.enemy(0).health, 4.0f);
    EXPECT_EQ(f.enemy(1).health, 4.0f);
    EXPECT_EQ(f.enemy(1).state, EnemyState::idle);
}

TEST(EnemyDamage, SphereReachesCentresWithinTheRadius) {
    EnemyLevel f;
    const std::uint32_t bot = f.add_class("TrainingBot");
    f.place(bot, 0, 0, 5);
    f.place(bot, 0, 0, 8);
    f.place(bot, 0, 0, 4);
    f.spawn();
    f.enemy(2).inactive = 1;
    // The first centre is at distance 0 and is hit. The second is 3 away, beyond the radius of 2.
    // The third is 1 away but inactive.
    f.world.damage_enemies_near({0, 0.6f, 5}, 2.0f, 1.0f);  // centres at y 0.6
    EXPECT_EQ(f.enemy(0).health, 3.0f);
    EXPECT_EQ(f.enemy(1).health, 4.0f);
    EXPECT_EQ(f.enemy(2).health, 4.0f);
}

TEST(EnemyDamage, KillCreditsCappedWeaponExperience) {
    EnemyLevel f;
    pel::WeaponTables tables;
    // The table gets an entry for each weapon, though the test fills in just the first.
    tables.defs.resize(pel::kWeaponCount);
    tables.defs[0].tiers.resize(3);
    tables.defs[0].tiers[0].next_tier_experience = 90;
    tables.defs[0].tiers[1].ammo_capacity = 55;
    f.world.weapon_tables = &tables;
    f.actors.enemy_types[0].experience = 40.0f;
    const std::uint32_t bot = f.add_class("TrainingBot");
    for (int i = 0; i < 4; ++i) f.place(bot, 0, 0, 5.0f + i);
    f.spawn();
    f.world.damage_enemy(0, 10.0f);
    // 90 x 0.333333 is a little under 30, so the floor gives 29, less than the type's 40.
    EXPECT_FLOAT_EQ(f.world.weapon_experience[0], 29.0f);  // min(floor(90 x 0.333333), 40)
    f.world.damage_enemy(1, 10.0f);
    f.world.damage_enemy(2, 10.0f);
    // Three kills make 87, still short of 90; the fourth makes 116, which raises the tier and
    // carries 26 over.
    f.world.damage_enemy(3, 10.0f);
    EXPECT_EQ(f.world.weapon_tier[0], 1);
    EXPECT_EQ(f.world.level_ups, 1u);
    EXPECT_FLOAT_EQ(f.world.weapon_experience[0], 116.0f - 90.0f);
    // The capacity now comes from the second tier, index 1.
    EXPECT_EQ(f.world.ammo_capacity, 55u);
}

TEST(EnemyTypes, StateClipsAndNames) {
    pel::EnemyType t;
    t.state_clips = {9, 1, 2, 3, 4, 5};
    // State 7 lies past the six entries and falls back to the clip of state 0.
    EXPECT_EQ(t.clip_for_state(7), 9u);
    EXPECT_EQ(t.clip_for_state(5), 5u);
    EXPECT_STREQ(pel::enemy_state_name(-1), "idle");
    EXPECT_STREQ(pel::enemy_state_name(3), "attack");
    EXPECT_STREQ(pel::enemy_state_name(5), "dead");
    // State 0 maps to clip 9, but this type has no clips, so the lookup gives null.
    EXPECT_EQ(t.state_clip(0), nullptr);
}

}  // namespace
