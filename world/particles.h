#pragma once
// The world's pool of short-lived effect particles. Particles keep their start
// point and velocity; the tick only ages them, and drawing places each on its
// ballistic path at the drawn moment.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/pose_math.h"
#include "scene/draw_list.h"
#include "world/projectile.h"
#include "world/weapon_effects.h"

namespace pel {

inline constexpr std::size_t kMaxParticles = 2048;
inline constexpr std::uint32_t kParticleSeed = 0x53A917C1u;

struct Particle {
    Float3 position{};   // start position
    Float3 velocity{};   // start velocity, units per second
    float age = 0;       // seconds since birth; negative delays it
    float life = 0;      // seconds until it disappears
    float size = 0;
    float gravity = 0;   // downward, units per second squared
    std::uint32_t colour = 0;
    std::uint8_t flash = 0;  // 1 glow sprite, 0 spark streak
};

struct ParticleBuffer {
    std::vector<Particle> particles;  // never more than kMaxParticles
    std::uint32_t rng = kParticleSeed;

    // Two flashes and `count` rising sparks; refused whole when they do not fit.
    void burst(const Float3& centre, float size, std::uint32_t colour, std::uint32_t count, float start_age);
    // Sprays from the table's two templates about the normal (normalised in
    // place) and one flash; refused whole when 28 more do not fit.
    void impact_burst(const WeaponEffectTable& table, const Float3& point, Float3& normal, std::uint8_t alt_colour,
                      float start_age);
    // One flash particle.
    void spawn(const Float3& position, const Float3& velocity, float size, float life, std::uint32_t colour);
    // Ages every particle and drops the expired; only for a finite dt in (0, 0.05].
    void update(float dt);
    // Projectile tracers, then the particles, at the fraction alpha between the last two ticks.
    void draw(const WeaponEffectTable& table, std::span<const Projectile> projectiles, float alpha, const Float3& eye,
              DrawList& list) const;

    // One xorshift step; (state >> 8) x 2^-24.
    float random();
};

}  // namespace pel
