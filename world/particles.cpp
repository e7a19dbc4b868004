/*
 * Keeps a capped pool of particles that fly on fixed arcs, and draws them together with the
 * projectile tracers. The burst and spawn methods write a start point, a velocity and a life;
 * update then changes age alone and removes the expired, while draw works out each place through
 * path_point. As no position is stepped from tick to tick, drawing at a fraction of a tick needs
 * no second copy of the pool. Both burst methods draw from one shared rng, so the sparks of one
 * call shift the numbers the next one gets.
 */
#include "world/particles.h"

#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "scene/vector3.h"

namespace pel {
namespace {

// The sum is 64-bit so that a huge count cannot wrap round and seem to fit.
bool fits(const std::vector<Particle>& particles, std::uint64_t more) {
    return std::uint64_t{particles.size()} + more <= kMaxParticles;
}

// Reserves the whole pool at once, so appends within the cap do not reallocate.
void ensure_capacity(std::vector<Particle>& particles) {
    if (particles.capacity() < kMaxParticles) particles.reserve(kMaxParticles);
}

Float3 path_point(const Particle& p, float g) {
    return {p.position[0] + p.velocity[0] * g, p.position[1] + p.velocity[1] * g - 0.5f * p.gravity * g * g,
            p.position[2] + p.velocity[2] * g};
}

}  // namespace

// A state of 0 would stay 0, so the seed must be nonzero. The 24 bits kept fit a float exactly,
// which holds the result below 1.
float ParticleBuffer::random() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return float(rng >> 8) * (1.0f / 16777216.0f);
}

void ParticleBuffer::burst(const Float3& centre, float size, std::uint32_t colour, std::uint32_t count,
                           float start_age) {
    // The 2 are the flashes pushed ahead of the sparks.
    if (!fits(particles, std::uint64_t{count} + 2)) return;
    ensure_capacity(particles);
    Particle flash;
    flash.position = centre;
    flash.age = start_age;
    flash.life = 0.28f;
    flash.size = size;
    flash.colour = colour;
    flash.flash = 1;
    particles.push_back(flash);
    flash.life = 0.12f;
    flash.size = 0.55f * size;
    flash.colour = 0xFFFFFFFFu;
    particles.push_back(flash);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each spark takes five draws in this order; changing the order or number changes the
        // sparks that follow.
        const float u1 = random(), u2 = random(), u3 = random(), u4 = random(), u5 = random();
        const float d = 2.0f * u1 - 1.0f, h = kTwoPi * u2, l = std::sqrt(std::max(0.0f, 1.0f - d * d));
        const float speed = (3.5f * u3 + 2.5f) * size;
        Particle p;
        p.position = centre;
        // The vertical part uses |d|, so no spark starts downward: d = -0.5 gives 0.6 of the speed
        // upward.
        p.velocity = {speed * (std::cos(h) * l), speed * (std::fabs(d) * 0.8f + 0.2f), speed * (std::sin(h) * l)};
        p.age = start_age;
        p.life = 0.35f * u4 + 0.25f;
        p.size = 0.6f * u5 + 0.5f;
        p.gravity = 9.0f;
        p.colour = colour;
        p.flash = 0;
        particles.push_back(p);
    }
}

void ParticleBuffer::impact_burst(const WeaponEffectTable& table, const Float3& point, Float3& normal,
                                  std::uint8_t alt_colour, float start_age) {
    // The caller's normal is normalised even when the burst is then refused for lack of room.
    const Float3 n = normalize(normal);
    normal = n;
    const Float3 s = make_basis(n, {0, 1, 0});
    const Float3 t = cross(n, s);
    if (!fits(particles, 28)) return;
    ensure_capacity(particles);
    for (const ParticleTemplate& tp : table.templates) {
        // Room is tested again for each particle because the table's counts may add up to more
        // than the 28 checked above.
        for (std::uint32_t i = 0; i < tp.count && fits(particles, 1); ++i) {
            const float u1 = random(), u2 = random(), u3 = random(), u4 = random(), u5 = random();
            // c is the cosine to the normal, from 0.15 to 1, so the spray leaves the surface and
            // does not graze it.
            const float c = 0.85f * u1 + 0.15f, r = std::sqrt(1.0f - c * c), a = kTwoPi * u2;
            const Float3 dir = add(add(scale(t, std::sin(a) * r), scale(s, std::cos(a) * r)), scale(n, c));
            Particle p;
            // The table counts in ticks of 1/30 s: speeds are multiplied by 30, lives divided by
            // 30, and gravity multiplied by 30 squared.
            p.velocity = scale(scale(dir, tp.speed_min + u3 * (tp.speed_max - tp.speed_min)), 30.0f);
            p.life = (tp.life_min + u4 * (tp.life_max - tp.life_min)) / 30.0f;
            p.size = tp.size_min + u5 * (tp.size_max - tp.size_min);
            p.gravity = tp.gravity * 900.0f;
            p.position = add(point, scale(n, 0.025f));
            p.age = start_age;
            p.flash = 0;
            p.colour = alt_colour ? 0xFF5040FFu : tp.colour;
            particles.push_back(p);
        }
    }
    if (!fits(particles, 1)) return;
    Particle f;
    f.position = add(point, scale(n, 0.04f));
    f.age = start_age;
    f.life = 0.12f;
    f.size = table.flash_size;
    f.colour = alt_colour ? 0xC85040FFu : table.glow_colour;
    f.flash = 1;
    particles.push_back(f);
}

void ParticleBuffer::spawn(const Float3& position, const Float3& velocity, float size, float life,
                           std::uint32_t colour) {
    if (!fits(particles, 1)) return;
    ensure_capacity(particles);
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.life = life;
    p.colour = colour;
    p.flash = 1;
    particles.push_back(p);
}

void ParticleBuffer::update(float dt) {
    // Written as a negated range so that NaN is refused too.
    if (!(std::isfinite(dt) && dt > 0.0f && dt <= 0.05f)) return;
    for (Particle& p : particles) p.age += dt;
    // Expired particles stay one tick longer because draw looks up to 1/30 s back: with life 0.28
    // and age 0.30, alpha 0 still shows the particle at 0.267.
    std::erase_if(particles, [](const Particle& p) { return p.age > p.life + 0.033333335f; });
}

void ParticleBuffer::draw(const WeaponEffectTable& table, std::span<const Projectile> projectiles, float alpha,
                          const Float3& eye, DrawList& list) const {
    const float a = std::clamp(alpha, 0.0f, 1.0f);  // NaN stays NaN and draws nothing below
    const float o = (a - 1.0f) / 30.0f;
    const auto& tex = table.textures;

    for (const Projectile& pr : projectiles) {
        // A spent projectile is still drawn until alpha reaches the point in the tick where it
        // hit.
        if (!(pr.life > 0.0f || a < pr.hit_fraction)) continue;
        const float g = std::max(0.0f, o + pr.age);
        // Position is reached at hit_fraction, not at the end of the tick: alpha 0.2 with a hit at
        // 0.4 puts the head halfway.
        const float f = pr.hit_fraction <= 0.0f ? 1.0f : std::min(a / pr.hit_fraction, 1.0f);
        const Float3 head = add(pr.previous_position, scale(sub(pr.position, pr.previous_position), f));
        const Float3 dir = normalize(pr.velocity);
        const Float3 back = sub(head, pr.launch_position);
        // The tail is at most 3 long and does not reach back past the launch point.
        const Float3 tail = sub(head, scale(dir, std::min(length(back), 3.0f)));
        const std::uint32_t k = pr.hostile ? 0xFF5040FFu : table.trail_colour;
        list.add_beam(tex[kEffectOuterBeam], head, tail, eye, table.trail_width, scale_alpha(k, 0.65f),
                      std::fmod(6.0f * g, 1.0f), 1);
        list.add_beam(tex[kEffectBeamCore], head, tail, eye, 0.22f * table.trail_width, k, 0.0f, 0);
        list.add_sprite(tex[kEffectGlow], head, eye, table.flash_size, pr.hostile ? 0xC85040FFu : table.glow_colour,
                        30.0f * g);
        list.add_sprite(tex[kEffectFlashCore], head, eye, 0.4f * table.flash_size, 0xD8FFFFFFu, 30.0f * g);
    }

    for (const Particle& p : particles) {
        const float g = p.age + o;
        // A negative age keeps a delayed particle hidden until it is due.
        if (!(g >= 0.0f && g < p.life)) continue;
        const Float3 at = path_point(p, g);
        const float u = g / p.life;
        const float fade = std::clamp((1.0f - u) * (1.0f - u), 0.0f, 1.0f);
        const std::uint32_t colour = scale_alpha(p.colour, fade);
        if (p.flash) {
            list.add_sprite(tex[kEffectGlow], at, eye, (u + 1.0f) * p.size, colour, 0.0f);
        } else {
            // The streak ends where the spark was 0.025 s earlier, so it follows the arc; the
            // clamp keeps it from starting before birth.
            const Float3 tail = path_point(p, std::max(g - 0.025f, 0.0f));
            list.add_beam(tex[kEffectSpark], at, tail, eye, 0.07f * p.size, colour, 0.0f, 0);
            list.add_sprite(tex[kEffectSpark], at, eye, 0.1f * p.size, colour, 0.0f);
        }
    }
}

}  // namespace pel
