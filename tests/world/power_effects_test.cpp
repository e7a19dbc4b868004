// The effects the armour powers leave: their life, damage and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "levels/object_catalog.h"
#include "math/vector.h"
#include "scene/draw_list.h"
#include "tests/world/armor_power_fixture.h"
#include "world/power_effects.h"

namespace pel {
namespace {

using test::kPowerTick;
using test::PowerWorld;

// Steps a copy of the effect until it reports finished; the ticks taken (at most limit + 1).
int ticks_to_finish(World& world, Shot& shot, int limit) {
    // The shot is taken by reference and aged in place, so tests can read its final age, radius or
    // position afterwards. A result of limit + 1 means it never finished, which keeps it apart
    // from finishing on the last permitted tick.
    for (int i = 1; i <= limit; ++i)
        if (world.update_power_effect(shot, kPowerTick)) return i;
    return limit + 1;
}

TEST(PowerEffects, MakersFillTheRecord) {
    PowerWorld w;
    // Kind 9 covers the effects made here, and state selects which one: 1 pool, 2 spike, 3 bubble,
    // 4 frost patch, 5 mine, 6 totem, and 7, 8 and 9 the fire, poison and shock rings. The
    // travelling wave is kind 8.
    Shot& s = w.world.add_power_effect(4, 0x702127e9, Float3{1, 2, 3}, 2.0f);
    EXPECT_EQ(s.kind, 9);
    EXPECT_EQ(s.state, 4);
    EXPECT_EQ(s.previous, (Float3{1, 2, 3}));
    EXPECT_FLOAT_EQ(s.life, 2.0f);
    // The yaw may be anything within one full turn, so only its range can be checked.
    EXPECT_GE(s.yaw, 0.0f);
    EXPECT_LT(s.yaw, 6.2831855f);
    EXPECT_EQ(s.target, -1);
    EXPECT_EQ(s.radius + s.damage + s.growth + s.max_radius + s.spin + s.delay, 0.0f);

    EXPECT_EQ(w.world.add_ground_wave(Float3{0, 0, 0}, 1), 2u);
    // Fetched anew from the list, because the append may have moved the shots and left the
    // reference s dangling.
    const Shot& pool = w.world.shots.back();
    EXPECT_EQ(pool.state, 1);
    EXPECT_FLOAT_EQ(pool.life, 4.0f);
    EXPECT_FLOAT_EQ(pool.damage, 0.2f);
    EXPECT_GE(pool.radius, 2.0f);
    EXPECT_LT(pool.radius, 2.2f);
    EXPECT_EQ(pool.model_hash, 0u);
}

TEST(PowerEffects, ADelayedSpikeWaitsWithoutAgeingGrowingOrHurting) {
    PowerWorld w;
    const std::size_t e = w.add_enemy(0.0f, 0.0f);
    // A copy, so the test steps this spike alone and the one in the world's list stays as it was
    // made.
    Shot spike = w.world.add_power_effect(2, 0x3fdd057b, Float3{0, 0, 0}, 0.8333334f);
    spike.delay = 0.2f;
    spike.damage = 1.4f;
    spike.radius = 0.1f;
    spike.growth = 9.0f;
    spike.max_radius = 2.0f;
    spike.yaw = 0.0f;
    PlayerAssets player;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(w.world.update_power_effect(spike, kPowerTick));
        DrawList list;
        // A waiting spike must not be drawn either, so each of the five ticks also checks for an
        // empty draw list.
        draw_power_effect(w.world, player, spike, spike.position, Float3{0, 1, -5}, list);
        EXPECT_TRUE(list.commands.empty());
    }
    EXPECT_FLOAT_EQ(spike.age, 0.0f);
    EXPECT_FLOAT_EQ(spike.radius, 0.1f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].health, 1000.0f);
    int waited = 5;
    // The first nonzero age marks the end of the delay. The bound of 20 stops the loop if the
    // spike never starts.
    while (spike.age == 0.0f && waited < 20) {
        w.world.update_power_effect(spike, kPowerTick);
        ++waited;
    }
    EXPECT_NEAR(waited, 7, 1);  // 0.2 s of delay, then the first tick of age
    EXPECT_GT(spike.radius, 0.1f);
    // Upright spike of radius about 0.4: its points at 0.05 and 0.22 sit inside the body.
    EXPECT_LT(w.world.enemies[e].health, 1000.0f);

    // A life of 0.8333334 s is 25 ticks, and one was used when the spike first aged, so about 24
    // remain.
    const int left = ticks_to_finish(w.world, spike, 40);
    EXPECT_NEAR(left, 24, 1);
    // Growth of 9 per second covers the 1.9 units from 0.1 in about 7 ticks. The radius is then
    // held at the maximum, so the exact comparison works.
    EXPECT_EQ(spike.radius, 2.0f);
}

TEST(PowerEffects, AWaveInTheOpenExplodesAfterASecondTwelveUnitsOn) {
    PowerWorld w(false);
    w.wear(8);
    w.world.armor_combo_effects(2, 0.38f, 0.43f);
    ASSERT_EQ(w.world.shots.size(), 1u);
    Shot wave = w.world.shots[0];
    // Drops the sounds made by the launch, so the one checked below must come from the flight or
    // the blast.
    w.world.audio_events.clear();
    const int ticks = ticks_to_finish(w.world, wave, 40);
    EXPECT_EQ(ticks, 30);
    // The wave covers 0.4 units a tick, and 30 ticks make the full second and 12 units.
    EXPECT_NEAR(wave.position[2], 12.0f, 1e-3f);
    EXPECT_EQ(w.world.explosions, 1u);
    EXPECT_EQ(w.world.impacts, 1u);
    EXPECT_TRUE(w.sounded(0xe5bb22e4));
}

TEST(PowerEffects, AWaveNearAnEnemyGoesOffSoonAndOneHitBlowsUp) {
    PowerWorld w(false);
    const std::size_t beside = w.add_enemy(1.0f, 8.0f);  // its body passes 0.5 from the path
    w.world.enemies[beside].position[1] = 0.4f;          // centre at the wave's height
    Shot wave;
    wave.kind = 8;
    wave.position = wave.previous = {0.0f, 0.9f, 0.0f};
    wave.velocity = {0.0f, 0.0f, 12.0f};
    wave.life = 1.0f;
    wave.damage = 200.0f;
    wave.radius = 0.84f;
    const int ticks = ticks_to_finish(w.world, wave, 40);
    // Within 1.34 of the centre from z 7.1 (tick 18): five more ticks to the blast.
    EXPECT_GE(ticks, 22);
    EXPECT_LE(ticks, 24);
    // Passing by sets the wave off but costs this enemy no health. The 200 damage is taken in the
    // direct hit below.
    EXPECT_FLOAT_EQ(w.world.enemies[beside].health, 1000.0f);

    PowerWorld h(false);
    const std::size_t target = h.add_enemy(0.0f, 6.0f);
    h.world.enemies[target].position[1] = 0.4f;
    Shot straight = wave;
    // wave has already flown and blown up, so its copy needs its position, age and life set back
    // before a second flight.
    straight.position = straight.previous = {0.0f, 0.9f, 0.0f};
    straight.age = 0.0f;
    straight.life = 1.0f;
    // At 0.4 units a tick the wave would stand at 5.6 after 14 ticks. It is stopped at the contact
    // point 5.5, which the position check confirms.
    EXPECT_EQ(ticks_to_finish(h.world, straight, 40), 14);  // the sphere's front at 5.5
    EXPECT_NEAR(straight.position[2], 5.5f, 1e-3f);
    EXPECT_FLOAT_EQ(h.world.enemies[target].health, 800.0f);
}

TEST(PowerEffects, ABubbleSwallowsThreeShotsATickAndPopsOnTheHero) {
    PowerWorld w;
    // Keeps the hero well away, so that the rule for a hero inside the bubble does not end it
    // during the first part.
    w.world.position = {0.0f, 0.0f, -10.0f};
    Shot bubble = w.world.add_power_effect(3, 0x850fa0b4, Float3{0, 0, 0}, 15.000001f);
    bubble.radius = 0.1f;
    bubble.growth = 15.0f;
    bubble.max_radius = 2.5f;
    for (int i = 0; i < 4; ++i) {
        Projectile p;
        p.position = {0.5f * static_cast<float>(i) - 0.5f, 0.5f, 0.0f};
        p.life = 2.0f;
        p.hostile = 1;
        w.world.projectiles.push_back(p);
    }
    Projectile friendly;
    friendly.position = {0.0f, 0.2f, 0.0f};
    friendly.life = 2.0f;
    w.world.projectiles.push_back(friendly);
    EXPECT_FALSE(w.world.update_power_effect(bubble, kPowerTick));
    // powers counts each swallowed shot: three after the first update and four after the second.
    // Swallowing sets a projectile's life to 0 and leaves it in the list, so the indices used
    // below stay valid. The friendly one at index 4 keeps its life.
    EXPECT_EQ(w.world.powers, 3u);
    EXPECT_GT(w.world.projectiles[3].life, 0.0f);
    EXPECT_FALSE(w.world.update_power_effect(bubble, kPowerTick));
    EXPECT_EQ(w.world.powers, 4u);
    EXPECT_FLOAT_EQ(w.world.projectiles[3].life, 0.0f);
    EXPECT_FLOAT_EQ(w.world.projectiles[4].life, 2.0f);

    w.world.position = {0.0f, 0.0f, 0.0f};  // the hero inside: it holds for half a second
    w.world.audio_events.clear();
    ticks_to_finish(w.world, bubble, 30);
    // The bubble was already two ticks old when the hero moved in, yet it ends just past an age of
    // 0.5. The limit is therefore on the bubble's age and not on the time the hero has spent
    // inside.
    EXPECT_GT(bubble.age, 0.5f);
    EXPECT_LE(bubble.age, 0.5f + kPowerTick);
    EXPECT_TRUE(w.sounded(0x3886ec47));

    PowerWorld e;
    e.add_enemy(0.0f, 0.6f);
    Shot touched = e.world.add_power_effect(3, 0, Float3{0, 0, 0}, 15.000001f);
    touched.radius = 1.0f;
    EXPECT_TRUE(e.world.update_power_effect(touched, kPowerTick));  // the enemy is within 0.25
}

TEST(PowerEffects, AFrostPatchFreezesOnceForItsLifeAndBreaksUnderfoot) {
    PowerWorld w;
    w.world.position = {0.0f, 0.0f, -10.0f};
    const std::size_t e = w.add_enemy(0.0f, 3.0f);
    Shot patch = w.world.add_power_effect(4, 0x702127e9, Float3{0, 0, 3}, 3.5000002f);
    patch.radius = 0.1f;
    patch.growth = 1.0f;
    patch.max_radius = 0.45f;
    w.world.update_power_effect(patch, kPowerTick);
    // The freeze lasts as long as the patch still has to live: 3.5000002 s less the tick just
    // taken.
    EXPECT_NEAR(w.world.enemies[e].frozen, 3.5000002f - kPowerTick, 1e-5f);
    EXPECT_EQ(w.world.powers, 1u);
    // Shortened by hand to a value that a second freeze would visibly replace, since about 3.43 s
    // of the patch remain.
    w.world.enemies[e].frozen = 0.5f;
    w.world.update_power_effect(patch, kPowerTick);
    EXPECT_FLOAT_EQ(w.world.enemies[e].frozen, 0.5f);  // still frozen: no refreeze
    EXPECT_EQ(w.world.powers, 1u);

    // Near the end the freeze lasts at least one tick.
    w.world.enemies[e].frozen = 0.0f;
    // Half a tick before the end, the update takes the age past the life and the time left turns
    // negative. The freeze is then raised to one tick, and it is applied even in the update that
    // reports the patch finished.
    patch.age = 3.5f - kPowerTick * 0.5f;
    EXPECT_TRUE(w.world.update_power_effect(patch, kPowerTick));
    EXPECT_FLOAT_EQ(w.world.enemies[e].frozen, 0.033333335f);

    PowerWorld h;
    Shot under = h.world.add_power_effect(4, 0, Float3{0, 0, 0}, 3.5000002f);
    ticks_to_finish(h.world, under, 30);
    EXPECT_GT(under.age, 0.5f);  // the hero on it breaks it after half a second
    EXPECT_LE(under.age, 0.5f + kPowerTick);
}

TEST(PowerEffects, TheTotemPulsesShockFirePoisonAndItsRingsLandMidWalk) {
    PowerWorld w;
    w.world.position = {0.0f, 0.0f, -20.0f};
    const std::size_t near = w.add_enemy(2.0f, 0.0f);
    w.wear(11);
    w.world.heading = 0.0f;
    // The totem is placed 2.2 units ahead of the hero, which at heading 0 is along positive z.
    // Once it stands, the hero is moved away so that he plays no part in the pulses.
    w.world.position = {0.0f, 0.0f, -2.2f};  // the totem goes up at the origin
    w.world.trigger_armor_power();
    ASSERT_EQ(w.count(9, 6), 1u);
    w.world.position = {0.0f, 0.0f, -20.0f};
    // With no spare capacity, an append reallocates the list. An update that held a reference to
    // the totem across that append would go on with freed memory.
    w.world.shots.shrink_to_fit();  // the first ring's append must move the list mid-walk

    std::vector<std::pair<float, std::uint8_t>> pulses;
    // The last pulse comes at tick 23 + 46 * 5 = 253. The remaining 32 ticks let the final ring
    // run out before the list is checked for being empty.
    for (int tick = 1; tick <= 285; ++tick) {
        w.update_shots();
        // A ring still has age 0 at the end of the tick that made it and is older after the next,
        // so each one is recorded exactly once.
        for (const Shot& s : w.world.shots)
            if (s.kind == 9 && s.state >= 7 && s.age == 0.0f) pulses.push_back({tick * kPowerTick, s.state});
    }
    // 0.75000006 s is 23 ticks; 1.5000001 s is just over 45 ticks of 0.033333335, so 46.
    const std::uint8_t expect_type[6] = {9, 7, 8, 9, 7, 8};
    ASSERT_EQ(pulses.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(pulses[i].first, static_cast<float>(23 + 46 * i) * kPowerTick, 1e-4f) << i;
        EXPECT_EQ(pulses[i].second, expect_type[i]) << i;
    }
    EXPECT_EQ(w.world.shots.size(), 0u);  // the totem and every ring have run out
    // One use for raising the totem and one for each of the six rings.
    EXPECT_EQ(w.world.powers, 1u + 6u);
    // Two shock pulses of 64; the fire and poison rings burned and poisoned it on the way.
    EXPECT_LT(w.world.enemies[near].health, 1000.0f - 128.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[near].burn_rate, 39.999f);
    EXPECT_FLOAT_EQ(w.world.enemies[near].poison_rate, 12.0f);
}

TEST(PowerEffects, APoolPoisonsASecondATickUpToTheCap) {
    PowerWorld w;
    // Health of a million keeps the enemy alive through all 72 updates.
    const std::size_t e = w.add_enemy(0.0f, 0.5f, 1.0e6f);
    Shot pool;
    w.world.add_ground_wave(Float3{0, 0, 0}, 0);
    pool = w.world.shots[0];
    // Extends the pool's own 4 seconds, so its expiry cannot affect the result.
    pool.life = 100.0f;
    w.world.update_power_effect(pool, kPowerTick);
    // The first contact gives 4 seconds and every further tick adds one. From 5, the cap is
    // reached after 55 more updates, so the 70 below would overshoot to 75 without it.
    EXPECT_FLOAT_EQ(w.world.enemies[e].poisoned, 4.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poison_rate, 3.9999f);
    // One tick takes the pool's damage 0.2 * 30 * 0.033333335, about 0.2. Floats near a million
    // are 0.0625 apart, hence the wide tolerance.
    EXPECT_NEAR(w.world.enemies[e].health, 1.0e6f - kPowerTick * 0.2f * 30.0f, 0.1f);
    w.world.update_power_effect(pool, kPowerTick);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poisoned, 5.0f);
    for (int i = 0; i < 70; ++i) w.world.update_power_effect(pool, kPowerTick);
    EXPECT_FLOAT_EQ(w.world.enemies[e].poisoned, 60.000004f);
}

TEST(PowerEffects, TheMineBurnsAndPoisonsOnlyAtItsEnd) {
    PowerWorld w;
    const std::size_t in = w.add_enemy(0.0f, 2.5f);
    const std::size_t out = w.add_enemy(0.0f, 4.0f);
    // Starts one second below the cap, so whatever the blast adds has to be cut off at 60.000004.
    w.world.enemies[in].poisoned = 59.0f;
    Shot mine = w.world.add_power_effect(5, 0x3448a16b, Float3{0, 0, 0}, 1.5000001f);
    mine.radius = 0.1f;
    mine.growth = 0.5f;
    mine.max_radius = 0.85f;
    EXPECT_EQ(ticks_to_finish(w.world, mine, 60), 46);  // 1.5000001 s: just over 45 ticks
    // Growing by 0.5 a second from 0.1, the radius reaches its maximum of 0.85 only about when the
    // mine goes off.
    EXPECT_FLOAT_EQ(mine.radius, 0.85f);
    EXPECT_EQ(w.world.explosions, 1u);
    EXPECT_FLOAT_EQ(w.world.enemies[in].burning, 1.5000001f);
    EXPECT_FLOAT_EQ(w.world.enemies[in].poisoned, 60.000004f);
    EXPECT_FLOAT_EQ(w.world.enemies[out].burning, 0.0f);
}

TEST(PowerEffects, RingsTouchOnlyTheirBandAndNearTheirHeight) {
    PowerWorld w;
    const std::size_t band = w.add_enemy(2.5f, 0.0f);
    const std::size_t inside = w.add_enemy(0.5f, 0.0f);
    const std::size_t above = w.add_enemy(0.0f, 2.5f);
    // This enemy is as far from the centre as the one in the band, 2.5 units, so only its height
    // can spare it.
    w.world.enemies[above].position[1] = 0.9f;
    Shot fire;
    fire.kind = 9;
    fire.state = 7;
    fire.position = {0.0f, 0.2f, 0.0f};
    fire.radius = 3.0f;
    fire.life = 0.375f;
    w.world.update_power_effect(fire, kPowerTick);
    EXPECT_FLOAT_EQ(w.world.enemies[band].burning, 1.5000001f);
    EXPECT_FLOAT_EQ(w.world.enemies[inside].burning, 0.0f);
    EXPECT_FLOAT_EQ(w.world.enemies[above].burning, 0.0f);
    // Copied after the fire update, so it is already one tick old, which still leaves most of its
    // 0.375 s. The radius is unchanged because no growth was set.
    Shot poison = fire;
    poison.state = 8;
    w.world.update_power_effect(poison, kPowerTick);
    EXPECT_FLOAT_EQ(w.world.enemies[band].poisoned, 6.0000005f);
}

// A flat unit square in the xz plane made of two triangles, white and opaque. Colours therefore
// show the fade directly, and vertex 3 at (1, 0, 1) shows scale and offset.
GdeModel quad() {
    GdeModel m;
    GdeMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    mesh.uvs = {0, 0, 1, 0, 0, 1, 1, 1};
    mesh.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    for (int v = 0; v < 4; ++v) mesh.colors.insert(mesh.colors.end(), {255, 255, 255, 255});
    mesh.indices = {0, 1, 2, 2, 1, 3};
    m.meshes.push_back(mesh);
    return m;
}

TEST(PowerEffects, DrawingUsesTheModelTableOrFallsBackToGlows) {
    PowerWorld w;
    PlayerAssets player;
    auto catalog = std::make_shared<ObjectCatalog>();
    catalog->models.emplace_back();
    catalog->models.back().static_model = quad();
    // Links the bubble's hash to model 0. The other hashes used below have no entry here and take
    // the glow path.
    catalog->class_models.push_back({0x850fa0b4, 0});
    player.actors.catalog = catalog;
    const Float3 eye{0, 1, -5};

    Shot bubble;
    bubble.kind = 9;
    bubble.state = 3;
    bubble.model_hash = 0x850fa0b4;
    bubble.radius = 2.0f;
    bubble.life = 1.0f;
    bubble.age = 0.875f;  // an eighth of a second left: half faded
    DrawList list;
    draw_power_effect(w.world, player, bubble, Float3{1, 0, 0}, eye, list);
    ASSERT_EQ(list.commands.size(), 1u);
    // Vertex 3 is (1, 0, 1) times the radius 2, plus the draw position (1, 0, 0).
    EXPECT_EQ(list.vertices[3].position, (Float3{3, 0, 2}));  // scaled by the radius
    // The fade runs over the last quarter of a second: 0.125 / 0.25 is one half, and 255 * 0.5 is
    // cut to 127.
    EXPECT_EQ(list.vertices[0].color[3], 127);

    Shot mine = bubble;  // a hash the table lacks: its glow sprite
    mine.state = 5;
    mine.model_hash = 0x3448a16b;
    list = DrawList{};
    draw_power_effect(w.world, player, mine, Float3{1, 0, 0}, eye, list);
    ASSERT_EQ(list.commands.size(), 1u);
    // The glow sits half a radius above the effect, and with radius 2 that is 1.0.
    EXPECT_NEAR(list.commands[0].centre[1], 1.0f, 1e-5f);  // 0.5 radius above

    Shot pool = bubble;  // ground glow faded with the effect
    pool.state = 1;
    pool.model_hash = 0;
    list = DrawList{};
    draw_power_effect(w.world, player, pool, Float3{}, eye, list);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.vertices[0].color[3], 88);
    // The pool's glow lies flat at 0.06 above the position it was given.
    EXPECT_NEAR(list.vertices[0].position[1], 0.06f, 1e-6f);

    Shot wave;
    wave.kind = 8;
    wave.life = 1.0f;
    wave.model_hash = 0x3795cb33;
    // Puts both kinds in one list, so draw_shots has to handle kind 8 and also pass kind 9 on to
    // its own drawing.
    w.world.shots = {wave, pool};
    list = DrawList{};
    w.world.draw_shots(player, 1.0f, eye, list);
    EXPECT_EQ(list.commands.size(), 2u);  // the wave's glow and the pool

    Shot ring = pool;
    ring.state = 9;
    // The values just outside the known states 1 to 9. An unknown state draws nothing at all, not
    // even a fallback glow.
    for (std::uint8_t unknown : {std::uint8_t{0}, std::uint8_t{10}}) {
        ring.state = unknown;
        list = DrawList{};
        draw_power_effect(w.world, player, ring, Float3{}, eye, list);
        EXPECT_TRUE(list.commands.empty());
    }
}

}  // namespace
}  // namespace pel
