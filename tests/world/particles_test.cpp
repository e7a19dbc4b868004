/*
 * Follows effect particles from the random draws through emission and ageing to the quads put in a
 * DrawList. The emitters append to one capped vector and take their variation from the buffer's
 * own generator, so the order of draws is part of the result and can be replayed from a fresh
 * buffer. Updating advances ages and removes what has expired, while drawing works out each
 * position from age, velocity and gravity at a moment between two ticks. Projectiles are passed to
 * the same draw call and come out as tracers.
 */
#include "world/particles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pel {
namespace {

// The values differ so that a result shows which entry it came from: texture 13, for example, is
// slot 3. Colours keep alpha in the top byte and the first vertex channel in the lowest, so
// 0xC8102030 draws with alpha 0xC8 and color[0] 0x30. Each template ends with its particle count;
// 20 and 7 plus one flash make an impact burst of 28.
WeaponEffectTable table() {
    WeaponEffectTable t;
    t.textures = {10, 11, 12, 13, 14, 15};
    t.glow_colour = 0xC8102030u;
    t.trail_colour = 0xFF405060u;
    t.flash_size = 0.4f;
    t.trail_width = 0.1f;
    t.templates[0] = {0.1f, 0.2f, 6, 12, 0.05f, 0.1f, 0.01f, 0x80FFC040u, 20};
    t.templates[1] = {0.05f, 0.1f, 3, 6, 0.02f, 0.04f, 0.01f, 0x80FFE080u, 7};
    return t;
}

// Brings a buffer close to its cap of 2048 without taking the emitters' whole-burst check.
void fill(ParticleBuffer& b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) b.spawn({}, {}, 1, 1, 0);
}

TEST(ParticleBuffer, XorshiftDrawsFromTheFixedSeed) {
    ParticleBuffer b;
    EXPECT_EQ(b.rng, 0x53A917C1u);
    std::uint32_t x = 0x53A917C1u;
    for (int i = 0; i < 3; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The top 24 bits divided by 2 to the 24th fit a float exactly, so the largest draw is
        // 16777215 / 16777216 and rounding cannot bring it to 1.
        const float u = b.random();
        EXPECT_EQ(b.rng, x);
        EXPECT_EQ(u, float(x >> 8) / 16777216.0f);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

TEST(ParticleBuffer, BurstIsTwoFlashesAndRisingSparks) {
    ParticleBuffer b;
    // Five sparks and two flashes make seven particles. The negative age is a delay before they
    // are shown.
    b.burst({1, 2, 3}, 2.0f, 0xFF0000FFu, 5, -0.1f);
    ASSERT_EQ(b.particles.size(), 7u);
    const Particle& f0 = b.particles[0];
    EXPECT_EQ(f0.flash, 1);
    EXPECT_EQ(f0.life, 0.28f);
    EXPECT_EQ(f0.size, 2.0f);
    EXPECT_EQ(f0.colour, 0xFF0000FFu);
    EXPECT_EQ(f0.age, -0.1f);
    const Particle& f1 = b.particles[1];
    EXPECT_EQ(f1.life, 0.12f);
    // The second flash is 0.55 of the burst size, 1.1 for 2, and white although the burst is red.
    EXPECT_EQ(f1.size, 1.1f);
    EXPECT_EQ(f1.colour, 0xFFFFFFFFu);
    for (std::size_t i = 2; i < 7; ++i) {
        const Particle& s = b.particles[i];
        EXPECT_EQ(s.flash, 0);
        EXPECT_EQ(s.gravity, 9.0f);
        EXPECT_GT(s.velocity[1], 0.0f);
        EXPECT_GE(s.life, 0.25f);
        EXPECT_LT(s.life, 0.6f);
        EXPECT_GE(s.size, 0.5f);  // not scaled by the burst size
        EXPECT_LT(s.size, 1.1f);
        const float speed = std::sqrt(s.velocity[0] * s.velocity[0] + s.velocity[1] * s.velocity[1] +
                                      s.velocity[2] * s.velocity[2]);
        // The upward part alone is at least 0.2 of the lowest speed, 2.5 times the burst size of
        // 2, which gives 1.0; the sideways part can only add to that.
        EXPECT_GE(speed, 0.2f * 2.5f * 2.0f);
        EXPECT_EQ(s.position, (Float3{1, 2, 3}));
    }
    // The same draws replayed give the first spark exactly.
    ParticleBuffer r;
    // Each spark takes five draws in this order: slope, heading, speed, life, size. The flashes
    // come first but use none, so a fresh buffer's first five draws belong to the first spark.
    const float u1 = r.random(), u2 = r.random(), u3 = r.random(), u4 = r.random(), u5 = r.random();
    const float d = 2 * u1 - 1, h = 6.2831855f * u2, l = std::sqrt(std::max(0.0f, 1 - d * d));
    const float speed = (3.5f * u3 + 2.5f) * 2.0f;
    // The comparison is exact, so the formula has to keep the same grouping as the emitter;
    // another order of multiplication could round differently.
    EXPECT_EQ(b.particles[2].velocity[0], speed * (std::cos(h) * l));
    EXPECT_EQ(b.particles[2].velocity[1], speed * (std::fabs(d) * 0.8f + 0.2f));
    EXPECT_EQ(b.particles[2].life, 0.35f * u4 + 0.25f);
    EXPECT_EQ(b.particles[2].size, 0.6f * u5 + 0.5f);
}

TEST(ParticleBuffer, EmittersRefuseWholeBurstsAtTheCap) {
    ParticleBuffer b;
    fill(b, 2040);
    // The two flashes count too: 2040 + 7 + 2 is 2049, one over the cap, so nothing is added. With
    // 6 sparks the total is exactly 2048 and the burst goes in.
    b.burst({}, 1, 0, 7, 0);
    EXPECT_EQ(b.particles.size(), 2040u);
    b.burst({}, 1, 0, 6, 0);
    EXPECT_EQ(b.particles.size(), 2048u);
    b.spawn({}, {}, 1, 1, 0);
    EXPECT_EQ(b.particles.size(), 2048u);

    // A count near the top of u32 must not wrap past the check.
    ParticleBuffer c;
    // In 32 bits these counts plus the two flashes would wrap to 1 and 0 and seem to fit.
    c.burst({}, 1, 0, 0xFFFFFFFFu, 0);
    c.burst({}, 1, 0, 0xFFFFFFFEu, 0);
    EXPECT_TRUE(c.particles.empty());

    ParticleBuffer d;
    // An impact burst needs 28 places: 2021 + 28 is one too many, and removing one particle makes
    // it fit exactly.
    fill(d, 2021);
    // The normal is passed by reference and written back; one of zero length becomes straight up.
    Float3 n{0, 0, 0};
    d.impact_burst(table(), {}, n, 0, 0);
    EXPECT_EQ(d.particles.size(), 2021u);
    EXPECT_EQ(n, (Float3{0, 1, 0}));  // normalised even when refused
    d.particles.pop_back();
    d.impact_burst(table(), {}, n, 0, 0);
    EXPECT_EQ(d.particles.size(), 2048u);
}

TEST(ParticleBuffer, ImpactBurstSpraysAboutTheNormal) {
    const WeaponEffectTable t = table();
    for (std::uint8_t alt : {0, 1}) {
        ParticleBuffer b;
        // A normal of length 2 shows that it is made unit length before use: the sparks start
        // 0.025 along it and the flash 0.04, not twice as far.
        Float3 n{0, 0, 2};
        b.impact_burst(t, {1, 1, 1}, n, alt, 0.01f);
        EXPECT_EQ(n, (Float3{0, 0, 1}));
        ASSERT_EQ(b.particles.size(), 28u);
        for (std::size_t i = 0; i < 27; ++i) {
            const Particle& p = b.particles[i];
            const ParticleTemplate& tp = t.templates[i < 20 ? 0 : 1];
            EXPECT_EQ(p.flash, 0);
            EXPECT_EQ(p.position, (Float3{1, 1, 1.025f}));
            EXPECT_EQ(p.age, 0.01f);
            // Templates count time in ticks of 1/30 s. Lives are divided by 30 and gravity is
            // multiplied by 30 squared, so 0.01 becomes 9.
            EXPECT_EQ(p.gravity, tp.gravity * 900.0f);
            EXPECT_GE(p.life, tp.life_min / 30.0f - 1e-7f);
            EXPECT_LE(p.life, tp.life_max / 30.0f + 1e-7f);
            EXPECT_GE(p.size, tp.size_min);
            EXPECT_LE(p.size, tp.size_max);
            EXPECT_GT(p.velocity[2], 0.0f);  // within the cone about n
            // The alternate colour replaces the template's colour, alpha included, whereas the
            // flash has alpha 0xC8 either way.
            EXPECT_EQ(p.colour, alt ? 0xFF5040FFu : tp.colour);
        }
        const Particle& f = b.particles[27];
        EXPECT_EQ(f.flash, 1);
        EXPECT_EQ(f.position, (Float3{1, 1, 1.04f}));
        EXPECT_EQ(f.life, 0.12f);
        EXPECT_EQ(f.size, 0.4f);
        EXPECT_EQ(f.colour, alt ? 0xC85040FFu : 0xC8102030u);
    }
}

TEST(ParticleBuffer, UpdateAgesAndExpiresOneTickLate) {
    ParticleBuffer b;
    b.spawn({}, {}, 1, 0.12f, 1);
    b.spawn({}, {}, 1, 1.0f, 2);
    // None of these steps changes an age. Besides zero, negative and non-finite values, 0.06 is
    // refused as too long.
    for (float dt : {0.0f, 0.06f, -0.01f, NAN, INFINITY}) b.update(dt);
    EXPECT_EQ(b.particles[0].age, 0.0f);

    b.particles[0].age = 0.153f;
    // The extra 1/30 s keeps a particle in the buffer while drawing can still show it up to a tick
    // back.
    b.update(0.0003f);  // 0.1533, not yet past 0.12 + 1/30
    ASSERT_EQ(b.particles.size(), 2u);
    b.update(0.0005f);
    ASSERT_EQ(b.particles.size(), 1u);
    EXPECT_EQ(b.particles[0].colour, 2u);  // order kept
    // The sum of the two accepted steps, 0.0003 and 0.0005.
    EXPECT_FLOAT_EQ(b.particles[0].age, 0.0008f);
}

TEST(ParticleBuffer, DrawsTheBallisticPointAtTheFraction) {
    const WeaponEffectTable t = table();
    ParticleBuffer b;
    Particle spark;
    spark.velocity = {3, 6, 0};
    spark.gravity = 9;
    spark.life = 1.0f;
    spark.size = 1.0f;
    spark.colour = 0xFFFFFFFFu;
    spark.age = 0.5f;
    b.particles.push_back(spark);
    DrawList list;
    b.draw(t, {}, 0.25f, {0, 0, 50}, list);
    ASSERT_EQ(list.commands.size(), 2u);
    // The drawn age steps back from the tick by the part not yet reached: 0.5 - 0.75 / 30 is
    // 0.475. That puts the spark at about (1.425, 1.835, 0), where 4.5 is half the gravity of 9.
    const float g = 0.5f + (0.25f - 1.0f) / 30.0f;
    const Float3 p = {3 * g, 6 * g - 4.5f * g * g, 0};
    EXPECT_NEAR(list.commands[1].centre[0], p[0], 1e-5f);  // the sprite sits on P
    EXPECT_NEAR(list.commands[1].centre[1], p[1], 1e-5f);
    EXPECT_EQ(list.commands[0].texture, 14);
    EXPECT_EQ(list.commands[1].texture, 14);
    // At age 0.475 of a life of 1 the fade is 0.525 squared, about 0.276, and the cast cuts 70.3
    // down to alpha 70.
    const float fade = (1 - g) * (1 - g);
    EXPECT_EQ(list.vertices[0].color[3], std::uint8_t(255.0f * fade));
    EXPECT_EQ(list.vertices[3].color[3], 0);  // the streak fades toward its tail
    // Half-size 0.1 x size.
    const Float3& v4 = list.vertices[4].position;
    const Float3& v5 = list.vertices[5].position;
    EXPECT_NEAR(std::hypot(v5[0] - v4[0], v5[1] - v4[1], v5[2] - v4[2]), 0.2f, 1e-5f);
}

TEST(ParticleBuffer, DrawsOnlyWithinLifeAndDelay) {
    const WeaponEffectTable t = table();
    ParticleBuffer b;
    b.spawn({0, 0, 0}, {}, 1.0f, 0.12f, 0xFFFFFFFFu);
    // The drawn age is age + (alpha - 1) / 30 and must lie from 0 up to, but not including, the
    // life of 0.12. Age 0.13 at alpha 0 is drawn at 0.097, while 0.01 at alpha 0 falls at -0.023.
    // A flash makes one command, so the count is 1 or 0.
    const auto drawn = [&](float age, float alpha) {
        b.particles[0].age = age;
        DrawList list;
        b.draw(t, {}, alpha, {0, 0, 5}, list);
        return list.commands.size();
    };
    EXPECT_EQ(drawn(0.0f, 1.0f), 1u);
    EXPECT_EQ(drawn(0.1199f, 1.0f), 1u);
    EXPECT_EQ(drawn(0.12f, 1.0f), 0u);
    EXPECT_EQ(drawn(0.13f, 0.0f), 1u);    // drawn a tick back
    EXPECT_EQ(drawn(-0.01f, 1.0f), 0u);   // still delayed
    EXPECT_EQ(drawn(0.01f, 0.0f), 0u);    // before its birth at the drawn moment
    EXPECT_EQ(drawn(0.05f, NAN), 0u);

    // A flash grows as it fades: half-size (u + 1) x size.
    b.particles[0].age = 0.06f;
    DrawList list;
    b.draw(t, {}, 1.0f, {0, 0, 5}, list);
    // At half its life u is 0.5, so the half-size is 1.5 and the quad is 3 wide.
    EXPECT_NEAR(list.vertices[1].position[0] - list.vertices[0].position[0], 3.0f, 1e-5f);
    EXPECT_EQ(list.commands[0].texture, 10);
}

TEST(ParticleBuffer, SparkTailStaysAtTheStartEarly) {
    ParticleBuffer b;
    Particle s;
    s.position = {1, 1, 1};
    s.velocity = {0, 10, 0};
    s.life = 1;
    s.size = 1;
    s.colour = 0xFFFFFFFFu;
    // The spark is so young that a full streak would begin before its birth, so the tail is held
    // at the start point. The eight vertices are the streak's four, then the sprite's four.
    s.age = 0.01f;
    b.particles.push_back(s);
    DrawList list;
    b.draw(table(), {}, 1.0f, {0, 0, 50}, list);
    ASSERT_EQ(list.vertices.size(), 8u);
    EXPECT_NEAR(list.vertices[2].position[1], 1.0f, 1e-6f);  // tail corners at the start point
    EXPECT_NEAR(list.vertices[3].position[1], 1.0f, 1e-6f);
}

TEST(ParticleBuffer, TracersRunFromTheHeadBackToTheLaunch) {
    const WeaponEffectTable t = table();
    ParticleBuffer b;
    Projectile pr;
    // The head lies between the previous and current position: at alpha 0.5 that is z 9, so a tail
    // 3 behind puts the centre of the first quad at 7.5.
    pr.position = {0, 0, 10};
    pr.previous_position = {0, 0, 8};
    pr.launch_position = {0, 0, 0};
    pr.velocity = {0, 0, 60};
    pr.life = 1;
    pr.age = 0.2f;
    DrawList list;
    b.draw(t, std::span<const Projectile>(&pr, 1), 0.5f, {5, 0, 5}, list);
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_EQ(list.commands[0].texture, 13);
    EXPECT_EQ(list.commands[1].texture, 11);
    EXPECT_EQ(list.commands[2].texture, 10);
    EXPECT_EQ(list.commands[3].texture, 12);
    // Head at the full step (hit fraction 1 -> f = 0.5 / 1), tail 3 behind it.
    EXPECT_NEAR(list.commands[0].centre[2], 9.0f - 1.5f, 1e-5f);
    EXPECT_EQ(list.commands[2].centre, (Float3{0, 0, 9}));
    EXPECT_EQ(list.vertices[0].color[3], std::uint8_t(255 * 0.65f));
    EXPECT_EQ(list.vertices[0].color[0], 0x60);
    const float g = 0.2f + (0.5f - 1.0f) / 30.0f;
    // The texture scrolls by 6 per second and keeps the fraction: a drawn age of 0.1833 gives 1.1,
    // which wraps to 0.1.
    EXPECT_EQ(list.commands[0].uv_offset[1], std::fmod(6 * g, 1.0f));
    EXPECT_EQ(list.vertices[8].color[0], 0x30);  // the glow colour

    // A hostile bolt is red whatever the table says; a spent one is drawn only
    // before its stopping fraction.
    pr.hostile = 1;
    pr.life = 0;
    pr.hit_fraction = 0.5f;
    list.reset();
    // Alpha 0.75 is past the stop at 0.5, so nothing is added and the list needs no second reset
    // before the next draw.
    b.draw(t, std::span<const Projectile>(&pr, 1), 0.75f, {5, 0, 5}, list);
    EXPECT_TRUE(list.commands.empty());
    // Alpha is measured against the stopping fraction: 0.25 / 0.5 is halfway from z 8 to the
    // stopping point at 10, so the head is at 9.
    b.draw(t, std::span<const Projectile>(&pr, 1), 0.25f, {5, 0, 5}, list);
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_EQ(list.vertices[4].color[0], 0xFF);
    EXPECT_EQ(list.vertices[4].color[1], 0x40);
    EXPECT_EQ(list.vertices[8].color[3], 0xC8);
    EXPECT_EQ(list.commands[2].centre, (Float3{0, 0, 9}));  // f = 0.25 / 0.5
}

}  // namespace
}  // namespace pel
