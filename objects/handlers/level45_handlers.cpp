// Level 4: the start as Gorbu, the growth pads and the giant crane; level 5: the portals.
#include "objects/handlers/level45_handlers.h"

#include <algorithm>
#include <cmath>

#include "input/pad_state.h"
#include "math/vector.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
namespace {

// Runs scripted level objects as small state machines kept in each object's state and handler
// words. In level 4 a one-shot start object switches the hero to Gorbu mode and arms the growth
// pads, which then offer a prompt and answer the button with a movie and a travel request, while
// the crane swings a hero standing on its hook between two yaws. In level 5 a portal waits, then
// carries the hero to its target. Movies and level changes are left as requests in ObjectWorld,
// but hero moves go straight to World.
constexpr std::uint32_t kOpeningMovieLetter = 1;  // 'B'

}  // namespace

// Level 4 -----------------------------------------------------------------------

void Level04StartMoby::update(ObjectWorld& objects, LevelObject& start, World& world, float) {
    // The class has no init, so this guard relies on the state starting at 0. Leaving it at 1
    // keeps the teleport and the movie request from repeating.
    if (start.state != 0) return;
    start.state = 1;
    if (const LevelObject* marker = objects.find_object(start.properties.get_int("gorbuPlayer"))) {
        // Without a vandrel object this stays false and the hero is moved to the marker. If the
        // last one listed is more than 3 units away, the hero stays where he is but still changes
        // mode.
        bool far = false;
        for (const LevelObject& o : objects.objects)
            if (o.class_name == "vandrel") far = horizontal_distance(o.position(), objects.hero_position) > 3.0f;
        if (!far) {
            const Float3 p = marker->position();
            world.teleport_hero({p[0], p[1] + 0.05f, p[2]});
            world.heading = std::atan2(marker->matrix[8], marker->matrix[10]);
        }
        // Taken after the possible teleport, so the respawn follows the new place and heading.
        world.respawn_point = world.position;
        world.respawn_heading = world.heading;
        world.gorbu_mode = 1;
    }
    objects.movie_request = level_movie_path(objects, kOpeningMovieLetter);
    for (LevelObject& o : objects.objects)
        if (o.class_name == "GiantGorbuGrowthPad") o.words[GiantGorbuGrowthPad::kArmed] = 1;
}

void GiantGorbuGrowthPad::update(ObjectWorld& objects, LevelObject& pad, World& world, float) {
    const bool usable = pad.words[kArmed] != 0 || (pad.properties.get_u32_at(12) >> 16) == 0xFFFFu;
    if (!usable || world.health == 0 || !world.gorbu_mode) return;
    const Float3 p = pad.position();
    const Float3& h = objects.hero_position;
    // The reach is a cylinder of radius 1.6, 2 units up and down. The negated tests also turn away
    // a NaN distance.
    if (!(horizontal_distance(h, p) <= 1.6f) || !(std::fabs(h[1] - p[1]) <= 2.0f)) return;
    objects.prompt = "Grow";
    if (!(objects.pad_buttons & kPadY)) return;
    objects.movie_request = level_movie_path(objects, pad.properties.get_int("growMovie"));
    objects.travel_request = static_cast<std::int32_t>(pad.properties.get_int("giantGorbuLevel"));
}

float crane_swing_angle(float v) {
    // The pieces meet in both value and slope: at v = 15 the square gives 0.0872665, the constant
    // of the next line, and its slope 2 * 0.000387851 * 15 is the steady 0.01163553. Change one
    // constant and the crane jerks.
    if (v < 15.0f) return 0.000387851f * v * v;
    if (v < 115.83751f) return (v - 15.0f) * 0.01163553f + 0.087266475f;
    if (v < kCraneSwingTicks) {
        const float r = kCraneSwingTicks - v;
        return kCraneSwingAngle - 0.000387851f * r * r;
    }
    return kCraneSwingAngle;
}

void Level04Crane::set_yaw(LevelObject& crane, float yaw) {
    // The first row's length serves as a uniform scale, and the position comes from the spawn
    // matrix, so repeated calls build up no rounding drift. Any tilt in the spawn matrix is
    // dropped.
    const Mat4& sp = crane.spawn_matrix;
    const float s = std::sqrt(sp[0] * sp[0] + sp[1] * sp[1] + sp[2] * sp[2]);
    const float c = std::cos(yaw), n = std::sin(yaw);
    crane.matrix = {s * c, 0, -s * n, 0, 0, s, 0, 0, s * n, 0, s * c, 0, sp[12], sp[13], sp[14], 1};
    crane.set_word_f32(kYaw, yaw);
}

void Level04Crane::init(ObjectWorld&, LevelObject& crane, World&) {
    crane.state = kAtArena;
    crane.set_word_f32(kSwingTicks, 0.0f);
    crane.words[kInShip] = crane.words[kInArena] = crane.words[kOnCount] = 0;
    set_yaw(crane, kCraneArenaYaw);
    crane.previous_matrix = crane.matrix;
    if (crane.own_collision) crane.solid = 1;
}

void Level04Crane::update(ObjectWorld& objects, LevelObject& crane, World& world, float) {
    const Float3& h = objects.hero_position;
    const Float3 origin = crane.position();
    const float yaw = crane.word_f32(kYaw);
    // The hook lies 27.1 units out, 0.069 radians past the yaw, and is computed from the yaw
    // before this tick's swing, where the hero still stands.
    const Float3 hook{origin[0] + 27.1f * std::sin(yaw + 0.069f), origin[1], origin[2] + 27.1f * std::cos(yaw + 0.069f)};
    const bool on = world.health > 0 && world.grounded && horizontal_distance(h, hook) < 2.2f &&
                    std::fabs(h[1] - (origin[1] + 1.81f)) < 0.8f;
    const bool ship = objects.point_in_area(crane.properties.get_int("shipArea"), h);
    const bool arena = objects.point_in_area(crane.properties.get_int("arenaArea"), h);
    const std::int32_t count = crane.word_i32(kOnCount);
    // Counts ticks in a row, positive on the hook and negative off it. A change of side restarts
    // at 1 or -1, so 5 followed by a tick off gives -1. The clamps stop the counter from
    // overflowing.
    const std::int32_t next = on ? (count < 0 ? 1 : std::min(count, 0x7FFFFFFE) + 1)
                                 : (count < 1 ? std::max(count, -0x7FFFFFFE) - 1 : -1);
    crane.words[kOnCount] = static_cast<std::uint32_t>(next);

    switch (crane.state) {
        case kAtShip:
            // Entering the far area calls the crane over, and ten ticks in a row on the hook send
            // it off. Standing in the area doesn't call it again, since the flag from the last
            // tick must be clear.
            if ((arena && !crane.words[kInArena]) || next > 9) {
                crane.state = kToArena;
                crane.set_word_f32(kSwingTicks, 0.0f);
            }
            break;
        case kAtArena:
            if ((ship && !crane.words[kInShip]) || next > 9) {
                crane.state = kToShip;
                crane.set_word_f32(kSwingTicks, 0.0f);
            }
            break;
        case kToShip:
        case kToArena: {
            // Counts calls and not seconds, so a swing takes 131 updates, the first count past
            // 130.83751.
            const float v = crane.word_f32(kSwingTicks) + 1.0f;
            crane.set_word_f32(kSwingTicks, v);
            const float w = crane_swing_angle(v);
            const float new_yaw = crane.state == kToShip ? kCraneArenaYaw - w : kCraneShipYaw + w;
            set_yaw(crane, new_yaw);
            if (on) {
                // Rotates the hero's offset from the crane's axis by this tick's yaw change and
                // passes on just the difference. The height is left alone.
                const float dx = h[0] - origin[0], dz = h[2] - origin[2];
                const float d = new_yaw - yaw;
                const float c = std::cos(d), s = std::sin(d);
                world.carry_hero({dx * c + dz * s - dx, 0.0f, dz * c - dx * s - dz});
            }
            if (v >= kCraneSwingTicks) crane.state = crane.state == kToShip ? kArrivedShip : kArrivedArena;
            break;
        }
        // The hero must be off the hook for ten ticks before the crane can be used again.
        // Otherwise a rider, whose count is already above 9, would be swung straight back.
        case kArrivedShip:
            if (next < -9) crane.state = kAtShip;
            break;
        case kArrivedArena:
            if (next < -9) crane.state = kAtArena;
            break;
        default: break;
    }
    // Stored in each state, so an area entered during a swing doesn't count as a fresh entry
    // afterwards.
    crane.words[kInShip] = ship ? 1 : 0;
    crane.words[kInArena] = arena ? 1 : 0;
}

// Level 5 -----------------------------------------------------------------------

void Lvl05Portal::init(ObjectWorld&, LevelObject& portal, World&) {
    portal.state = 0;
    portal.set_word_f32(kTimer, 0.0f);
    portal.words[kCarrying] = 0;
    portal.words[kRespawnerDone] = 0;
    if (portal.properties.get_byte("levelChanger") != 0) {
        portal.visible = 0;
        portal.active = 0;
    }
}

void Lvl05Portal::update(ObjectWorld& objects, LevelObject& portal, World& world, float dt) {
    const Float3& h = objects.hero_position;
    const Float3 p = portal.position();
    if (portal.state == 0) {
        const float dx = h[0] - p[0], dy = h[1] - p[1], dz = h[2] - p[2];
        // 900 is 30 units squared. Beyond that, or with a dead hero, the respawner timer below
        // stands still but keeps its value.
        if (!(dx * dx + dy * dy + dz * dz < 900.0f) || world.health == 0) return;
        const Mat4& m = portal.matrix;
        const float l = std::max(std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]), 1e-6f);
        // The entry point is half a unit back along the portal's third axis and half a unit down.
        // The 1.5 below is a squared distance, so the reach is about 1.22 units.
        const Float3 entry{p[0] - m[8] / l * 0.5f, p[1] - m[9] / l * 0.5f - 0.5f, p[2] - m[10] / l * 0.5f};
        const float ex = h[0] - entry[0], ey = h[1] - entry[1], ez = h[2] - entry[2];
        if (ex * ex + ey * ey + ez * ez <= 1.5f) {
            portal.state = 1;
            portal.words[kCarrying] = 0;
            portal.set_word_f32(kTimer, 0.0f);
            return;
        }
        const std::uint32_t respawner = portal.properties.get_int("respawner");
        if (respawner == 0 || portal.words[kRespawnerDone]) return;
        // In state 0 the timer adds up the time the hero spends near the portal. After 5 seconds
        // the respawner's word is set once, with kRespawnerDone blocking a repeat.
        portal.set_word_f32(kTimer, portal.word_f32(kTimer) + dt);
        if (portal.word_f32(kTimer) >= 5.0f) {
            portal.words[kRespawnerDone] = 1;
            if (LevelObject* r = objects.find_object(respawner)) r->words[kWordHookshotOff] = 1;
        }
        return;
    }
    if (portal.state != 1) return;
    // In state 1 the timer runs twice from 0 to 1: first as a one-second wait, then, with
    // kCarrying set, as the fraction of the way to the target.
    const float timer = std::min(portal.word_f32(kTimer) + dt, 1.0f);
    portal.set_word_f32(kTimer, timer);
    const LevelObject* target = objects.find_object(portal.properties.get_int("newPos"));
    if (!portal.words[kCarrying]) {
        if (timer < 1.0f) return;
        if (!target) {
            objects.travel_request = kPortalNoTargetDestination;
            portal.state = 0;
            portal.set_word_f32(kTimer, 0.0f);
            return;
        }
        // The start is frozen here because the hero's own position changes with each step of the
        // carry.
        for (std::size_t k = 0; k < 3; ++k) portal.set_word_f32(kStart + k, h[k]);
        portal.words[kCarrying] = 1;
        portal.set_word_f32(kTimer, 0.0f);
        return;
    }
    if (target) {
        const Float3 to = target->position();
        Float3 at{};
        for (std::size_t k = 0; k < 3; ++k) {
            const float s = portal.word_f32(kStart + k);
            at[k] = s + (to[k] - s) * timer;
        }
        world.teleport_hero(at);
        // The hero is placed anew each tick, but the trip counts as one teleport, at its end.
        if (timer >= 1.0f) ++objects.teleports;
    }
    if (timer >= 1.0f) {
        // kCarrying stays set here; the next entry clears it before the wait begins.
        portal.state = 0;
        portal.set_word_f32(kTimer, 0.0f);
    }
}

namespace {

constexpr ObjectClassHandler kLevel04Handlers[] = {
    {"Level04StartMoby", nullptr, Level04StartMoby::update, 0},
    {"Level04Crane", Level04Crane::init, Level04Crane::update, 1},
    {"GiantGorbuGrowthPad", nullptr, GiantGorbuGrowthPad::update, 1},
};

constexpr ObjectClassHandler kLevel05Handlers[] = {
    {"Lvl05Portal", Lvl05Portal::init, Lvl05Portal::update, 1},
};

}  // namespace

HandlerTable level04_class_handlers() { return {kLevel04Handlers, std::size(kLevel04Handlers)}; }
HandlerTable level05_class_handlers() { return {kLevel05Handlers, std::size(kLevel05Handlers)}; }

}  // namespace pel
