// Damage, knock-back, death and the two respawns.
#include <gtest/gtest.h>

#include "tests/world/world_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;

// Counts by repeated subtraction in float instead of dividing: 1/30 has no exact binary value, so
// 1.8 s may take 54 or 55 ticks. Zero or less gives 0.
std::uint32_t ticks_of(float seconds) {
    // The timer runs down by the f32 tick until it is at or below 0.
    std::uint32_t n = 0;
    for (float t = seconds; t > 0.0f; t -= kTick) ++n;
    return n;
}

TEST(HeroDamage, HitKnocksBackThenInvulnerabilityIgnoresHits) {
    PlacedWorld p;
    World& w = p.world;
    w.position = {8, 0.005f, -3};
    p.tick();
    // Both are running so that the hit can be seen to cancel them: the combo goes to -1 and the
    // firing pose to 0.
    w.combo_time = 0.3f;
    w.firing_pose_time = 0.2f;
    const Float3 source{w.position[0] - 2.0f, w.position[1], w.position[2]};
    w.damage_hero(3, source, true);
    EXPECT_EQ(w.health, 7u);
    EXPECT_EQ(w.damage_taken, 3u);
    EXPECT_FLOAT_EQ(w.invulnerable_time, 1.1f);
    EXPECT_FLOAT_EQ(w.knock_time, 0.3f);
    // The source stands 2 to the -x side at the same height, so the push of 3 points along +x
    // alone.
    EXPECT_FLOAT_EQ(w.knock_velocity[0], 3.0f);
    EXPECT_EQ(w.knock_velocity[2], 0.0f);
    EXPECT_EQ(w.combo_time, -1.0f);
    EXPECT_EQ(w.firing_pose_time, 0.0f);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundHurt);

    // The push fades with the knock timer, which runs down before the controller reads it.
    p.tick();
    EXPECT_EQ(w.move_state, kMoveHit);
    // One tick leaves 0.267 of the 0.3 s, so the speed is 3 * 0.889 = 2.67.
    EXPECT_NEAR(w.velocity[0], (0.3f - kTick) / 0.3f * 3.0f, 1e-4);
    w.audio_events.clear();
    w.damage_hero(5, source, true);
    EXPECT_EQ(w.health, 7u);
    EXPECT_TRUE(w.audio_events.empty());
    // With the tick above this makes ten, 0.33 s, which outlasts the knock timer of 0.3 s.
    p.ticks(9);
    EXPECT_NE(w.move_state, kMoveHit);

    // A source at the hero's own feet pushes straight up, which the controller ignores.
    w.invulnerable_time = 0;
    w.damage_hero(0, w.position, true);
    EXPECT_EQ(w.knock_velocity, (Float3{0, 3, 0}));
    // A hit of 0 costs no health, yet it still pushes and starts the invulnerability.
    EXPECT_EQ(w.health, 7u);
    EXPECT_FLOAT_EQ(w.invulnerable_time, 1.1f);
}

TEST(HeroDamage, ShieldIgnoresHitsThatDoNotKill) {
    PlacedWorld p;
    World& w = p.world;
    w.health = 3;
    w.shield_time = 4;
    w.damage_hero(1, {}, false);
    w.damage_hero(2, {}, false);
    EXPECT_EQ(w.health, 3u);
    EXPECT_TRUE(w.audio_events.empty());
    // The hit equals the health left, so the shield lets it through. That it lands also shows that
    // the two ignored hits started no invulnerability.
    w.damage_hero(3, {}, false);
    EXPECT_EQ(w.health, 0u);
    EXPECT_EQ(w.move_state, kMoveDeath);
}

TEST(HeroDamage, ArmourAbsorptionCarriesTheFraction) {
    float carry = 0;
    const std::uint32_t taken[] = {0, 1, 0, 1};
    const std::uint32_t absorbed[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        // Each hit is worth half a point to the hero. The first half is too small to take and
        // stays in carry; the second makes it a whole point, so the hits alternate between 0 and
        // 1. taken and absorbed add up to the hit.
        const ArmorAbsorption a = absorb_armor_damage(1, 0.5f, carry);
        EXPECT_EQ(a.taken, taken[i]) << i;
        EXPECT_EQ(a.absorbed, absorbed[i]) << i;
    }
    EXPECT_EQ(carry, 0.0f);
    EXPECT_EQ(absorb_armor_damage(4, 0.25f, carry).taken, 3u);
    // A protection that is not a number leaves the whole hit.
    EXPECT_EQ(absorb_armor_damage(4, NAN, carry).taken, 4u);
    // A NaN kept in carry would spoil each later hit.
    EXPECT_EQ(carry, 0.0f);
}

TEST(HeroDamage, DeathLastsOnePointEightSecondsThenRespawns) {
    PlacedWorld p;
    World& w = p.world;
    // Less ammo than the capacity, a projectile and a particle give the respawn something to
    // reset.
    w.ammo_capacity = 40;
    w.ammo = 3;
    w.projectiles.push_back({});
    w.particles.spawn({0, 1, 0}, {}, 1, 5, 0xFFFFFFFF);
    const Float3 spawn = w.respawn_point;
    w.position = {5, 0.005f, -5};
    w.start_scripted_animation(19, 4);
    w.damage_hero(10, {0, 0, 0}, true);
    EXPECT_EQ(w.health, 0u);
    EXPECT_EQ(w.move_state, kMoveDeath);
    EXPECT_FLOAT_EQ(w.death_time, 1.8f);
    ASSERT_EQ(w.audio_events.size(), 2u);  // the scripted state is freed first
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundScripted);
    EXPECT_EQ(w.audio_events[0].release, 1);
    EXPECT_EQ(w.audio_events[1].sound_id, kSoundKilled);

    const std::uint32_t n = ticks_of(1.8f);
    EXPECT_GE(n, 54u);
    EXPECT_LE(n, 55u);
    // One tick short of the end, with the stick and buttons held: a dead hero ignores both input
    // and knock-back and stays in place.
    p.ticks(static_cast<int>(n) - 1, pad_of(0, 1, 0x4000, 0x4000));
    EXPECT_EQ(w.health, 0u);
    EXPECT_EQ(w.move_state, kMoveDeath);
    EXPECT_EQ(w.position, (Float3{5, 0.005f, -5}));
    // The last tick runs the timer out and respawns. The full 2.0 s of invulnerability are still
    // there afterwards, so this tick's countdown has not touched them.
    p.tick();
    EXPECT_EQ(w.health, 10u);
    EXPECT_EQ(w.ammo, 40u);
    EXPECT_EQ(w.respawns, 1u);
    EXPECT_FLOAT_EQ(w.invulnerable_time, 2.0f);
    EXPECT_EQ(w.position, spawn);
    EXPECT_EQ(w.heading, w.respawn_heading);
    EXPECT_EQ(w.move_state, kMoveIdle);
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_TRUE(w.particles.particles.empty());
}

TEST(HeroDamage, FallingBelowTheKillHeightRespawnsInTheSameTick) {
    PlacedWorld p;
    World& w = p.world;
    w.health = 4;
    w.ammo = 1;
    w.invulnerable_time = 0;
    w.position = {0, 0.005f, -19.5f};
    const Float3 spawn = w.respawn_point;
    int n = 0;
    while (w.respawns == 0 && n < 1000) {
        p.tick(pad_of(0, 1, 0x4000));  // running off the floor's edge, gliding
        ++n;
    }
    ASSERT_EQ(w.respawns, 1u);
    EXPECT_EQ(w.position, spawn);
    EXPECT_EQ(w.health, 10u);
    EXPECT_EQ(w.ammo, 40u);
    EXPECT_EQ(w.grounded, 1);
    EXPECT_EQ(w.invulnerable_time, 0.0f);  // only the respawn after death protects
    // The loop stops in the respawn's own tick, so its list still holds both sounds: the glide is
    // released before the respawn sounds.
    ASSERT_GE(w.audio_events.size(), 2u);
    const AudioEvent& last = w.audio_events.back();
    const AudioEvent& before = w.audio_events[w.audio_events.size() - 2];
    EXPECT_EQ(before.sound_id, kSoundGlide);
    EXPECT_EQ(before.release, 1);
    EXPECT_EQ(last.sound_id, kSoundRespawn);
    EXPECT_EQ(last.release, 0);
}

TEST(HeroDamage, TeleportClearsMotionButNotHeadingOrHealth) {
    PlacedWorld p;
    World& w = p.world;
    w.velocity = {1, 2, 3};
    w.jump_kind = 4;
    w.knock_time = 0.2f;
    w.health = 5;
    w.heading = 1.25f;
    w.pack_state = RotorpackState::open;
    w.teleport_hero({3, 4, 5});
    EXPECT_EQ(w.position, (Float3{3, 4, 5}));
    // Equal positions keep the jump across the level from counting as movement, for instance in
    // the run rate that the state clock takes from them.
    EXPECT_EQ(w.previous_position, w.position);
    EXPECT_EQ(w.velocity, (Float3{0, 0, 0}));
    EXPECT_EQ(w.jump_kind, 0u);
    EXPECT_EQ(w.knock_time, 0.0f);
    EXPECT_EQ(w.pack_state, RotorpackState::closed);
    EXPECT_EQ(w.health, 5u);
    EXPECT_EQ(w.heading, 1.25f);
    w.teleport_hero({NAN, 0, 0});  // a point that is not finite is refused
    EXPECT_EQ(w.position, (Float3{3, 4, 5}));
}

}  // namespace
