// The bot flinger: the player steps in, aims, loads a squad robot in front of
// him and flings it along the previewed flight onto the marked landing point.
#include <algorithm>
#include <cmath>

#include "formats/name_hash.h"
#include "input/pad_state.h"
#include "objects/handlers/gorbubot.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr std::uint32_t kLoadButtons = kPadA | kPadB;  // jump or fire

constexpr std::uint8_t kFlingerIdle = 0;
constexpr std::uint8_t kAiming = 2;
constexpr std::uint8_t kLoaded = 4;
constexpr std::uint8_t kCountdown = 5;

// About 9.8 units per second squared at the 30 ticks per second used below: 0.01088889 x 30 x 30.
// The flight is worked out in ticks and turned into units per second only when it is handed to the
// bot.
constexpr float kGravityPerTick = 0.01088889f;  // units per tick squared
// Cosine of about 22 degrees, the half-angle of the cone ahead of the flinger in which a bot can
// be picked.
constexpr float kLoadCosine = 0.92718f;

constexpr std::uint32_t kBeamColour = 0xc0ffe060u;
constexpr std::uint32_t kLandingColour = 0xc060e0ffu;


Float3 add(const Float3& a, float x, float y, float z) { return {a[0] + x, a[1] + y, a[2] + z}; }

Float3 landing_of(const LevelObject& o) {
    return {o.word_f32(kFlingerLanding), o.word_f32(kFlingerLanding + 1), o.word_f32(kFlingerLanding + 2)};
}

bool aiming(std::uint8_t state) { return state == kAiming || state == kLoaded || state == kCountdown; }

// A bot in state 0 or in kBotFlying is refused. One already in kBotLoaded is accepted, so a bot
// left in that state can be picked up again.
bool loadable(const LevelObject& bot) {
    const std::uint8_t s = bot.state;
    return (s >= 1 && s <= 14) || s == kBotLoaded || s > kBotFlying;
}

// The loadable bot in front of the flinger, nearest first.
LevelObject* candidate(ObjectWorld& objects, const Float3& f, float s, float c) {
    LevelObject* best = nullptr;
    float best_d2 = 0.0f;
    for (LevelObject& bot : objects.objects) {
        if (bot.class_id != kBotClass || !bot.active || !loadable(bot)) continue;
        const Float3 p = bot.position();
        const float dx = p[0] - f[0], dz = p[2] - f[2];
        const float dot = dx * s + dz * c;
        const float d2 = dx * dx + dz * dz;
        // Distances run from 0.1 to 15 units, compared as squares (0.01 and 225). The lower bound
        // also keeps the division by the square root away from zero, and the negated comparisons
        // throw out a NaN position, which would pass the plain opposite tests.
        if (!(dot >= 0.0f) || !(d2 >= 0.01f && d2 <= 225.0f) || dot / std::sqrt(d2) < kLoadCosine) continue;
        // The strict comparison lets the earlier object in the list win when two bots are equally
        // far.
        if (!best || d2 < best_d2) {
            best = &bot;
            best_d2 = d2;
        }
    }
    return best;
}

struct Flight {
    float h = 0;  // horizontal units per tick
    float v = 0;  // vertical units per tick
};

Flight flight_of(const LevelObject& o) {
    const float k = o.properties.get_float("flingStrength") / 30.0f;
    const float force = o.word_f32(kFlingerForce);
    return {k * force * 0.6f, o.properties.get_float("upScale") * force * k};
}

// Follows the flight from S: first to the apex, then ten times as long down.
void preview(ObjectWorld& objects, LevelObject& o, World& world, const Float3& start, float s, float c) {
    const Flight fl = flight_of(o);
    // Ticks until gravity has used up the upward speed. With v = 0.4 that is about 36.7 ticks, and
    // the apex lies about 7.35 units above the start.
    const float n = fl.v / kGravityPerTick;
    const Float3 apex = add(start, fl.h * s * n, n * fl.v - n * n * kGravityPerTick / 2.0f, fl.h * c * n);
    std::uint32_t aim = 0;
    // Each leg is tested as one straight line, not along the curve, so the marker is an
    // approximation. The word kFlingerAim records the result: 3 for a hit on the way up, 1 for a
    // hit on the way down, 0 for none. fling() reads bit 2 of it to choose between the two flight
    // times.
    RayHit hit = world.collision.ray_cast(start, apex);
    if (hit.hit) {
        aim = 3;
    } else {
        // Ten times the climbing time gives a hundred times the climbing height as the drop,
        // enough to reach ground far below the flinger.
        const float m = 10.0f * n;
        const Float3 end = add(apex, fl.h * s * m, -m * m * kGravityPerTick / 2.0f, fl.h * c * m);
        hit = world.collision.ray_cast(apex, end);
        if (hit.hit) aim = 1;
    }
    o.words[kFlingerAim] = aim;
    // Without a hit the landing words keep their old values, so they may be read only while
    // kFlingerAim is not 0.
    if (aim != 0) {
        for (std::size_t k = 0; k < 3; ++k) o.set_word_f32(kFlingerLanding + k, hit.point[k]);
        objects.effects.push_back({1, add(hit.point, 0, 0.06f, 0), {}, 0.6f, kLandingColour});
        objects.effects.push_back({0, add(hit.point, 0, 0.3f, 0), {}, 0.3f, kLandingColour});
    }
}

// Tuned so that the bot's flight from S comes down on the landing point.
void fling(LevelObject& o, LevelObject& bot, World& world, const Float3& start, float s, float c) {
    Flight fl = flight_of(o);
    float dx = s, dz = c;
    const std::uint32_t aim = o.words[kFlingerAim];
    // With no landing point the bot leaves along the facing at the speeds of flight_of().
    if (aim != 0) {
        const Float3 landing = landing_of(o);
        // Solves v*t - g*t*t/2 = height difference for t; 0.02177778 is twice the gravity. A
        // landing point above the apex would make the root negative, so it is held at 0 and t
        // becomes the time to the apex.
        const float r = std::sqrt(std::max(0.0f, fl.v * fl.v - (landing[1] - start[1]) * 0.02177778f));
        // The minus root is the passage on the way up, the plus root the one on the way down. For
        // a landing level with the start and v = 0.4, the later time is about 73.5 ticks, so a
        // point 15 units away needs h of about 0.204.
        const float t = ((aim & 2u) ? fl.v - r : fl.v + r) / kGravityPerTick;
        const float lx = landing[0] - start[0], lz = landing[2] - start[2];
        const float length = std::hypot(lx, lz);
        // Only the horizontal speed is adjusted to hit the point; the vertical speed stays as
        // previewed. A time near zero keeps the previewed speed rather than dividing by it.
        if (t > 0.001f) fl.h = length / t;
        if (length > 0.0001f) {
            dx = lx / length;
            dz = lz / length;
        }
    }
    bot.state = kBotFlying;
    for (std::size_t k = 0; k < 3; ++k) {
        const float v[3] = {dx * fl.h * 30.0f, fl.v * 30.0f, dz * fl.h * 30.0f};
        bot.set_word_f32(kBotVelocity + k, v[k]);
    }
    bot.set_word_f32(kBotTimer, 0.0f);
    world.push_sound(kSoundFling);
    o.words[kFlingerLoadedBot] = 0;
    ++o.words[kFlingerThrows];
    // Back to aiming, not idle: the player stays in the flinger and can load the next bot,
    // starting again from force 2.
    o.state = kAiming;
    o.set_word_f32(kFlingerForce, 2.0f);
}

void idle(ObjectWorld& objects, LevelObject& o, World& world, const Float3& f) {
    if (!world.gorbu_mode || world.health == 0) return;
    if (world.move_state == kMoveScripted || world.move_state == kMoveScriptedUse) return;
    const Float3& p = world.position;
    const float dx = p[0] - f[0], dy = p[1] - f[1], dz = p[2] - f[2];
    // Within 1.5 units in all three dimensions; the squares save a root.
    if (!(dx * dx + dy * dy + dz * dz < 2.25f)) return;
    objects.prompt = "Enter the BotFlinger";
    if (!objects.action_pressed) return;
    o.state = kAiming;
    o.set_word_f32(kFlingerForce, 2.0f);
    o.words[kFlingerLoadedBot] = 0;
    // bot_flinger_update() lets the player go as soon as move_state is neither of the two scripted
    // states, so this call has to accompany the change to kAiming.
    world.start_scripted_animation(kMoveScriptedUse, 0);
    world.push_sound(kSoundStepIn);
}

// The stick turns the flinger and sets its strength; the player stands
// behind it and the camera turns with it.
void aim(ObjectWorld& objects, LevelObject& o, World& world, const Float3& f, float dt) {
    const float facing = o.word_f32(kFlingerFacing) - objects.stick_x * 1.8f * dt;
    o.set_word_f32(kFlingerFacing, facing);
    const float force_max = o.properties.get_float("forceMax");
    const float x = o.word_f32(kFlingerForce) + objects.stick_y * 0.08f * dt * 30.0f;
    // The force stays between 1 and forceMax. At a stick value of 1 it changes by 2.4 per second,
    // so it takes about 0.4 seconds to go from 2 to 3.
    o.set_word_f32(kFlingerForce, x > force_max ? force_max : std::max(x, 1.0f));
    face_yaw(o, facing, f);
    const float s = std::sin(facing), c = std::cos(facing);
    // A facing of 0 looks along +z, so the player then stands at z - 0.9. His position is written
    // on every aimed update and overrides other movement.
    world.position = {f[0] - 0.9f * s, f[1], f[2] - 0.9f * c};
    world.heading = facing;
    objects.camera_turn = 1;
    objects.camera_turn_yaw = facing;
}

// Offers, loads, previews and flings a robot along the current facing.
void load_and_fling(ObjectWorld& objects, LevelObject& o, World& world, const Float3& f, float dt) {
    const float facing = o.word_f32(kFlingerFacing);
    const float s = std::sin(facing), c = std::cos(facing);
    const std::uint32_t load = objects.pad_buttons & kLoadButtons;
    const Float3 beam_from = add(f, 0, 0.9f, 0);
    // The candidate is sought afresh on each update, so the beam can jump to another bot until a
    // load button fixes the choice by uid.
    if (o.state == kAiming) {
        LevelObject* bot = candidate(objects, f, s, c);
        if (!bot) return;
        const Float3 over = add(bot->position(), 0, 0.3f, 0);
        objects.effects.push_back({2, beam_from, over, 0.04f, kBeamColour});
        objects.effects.push_back({0, over, {}, 0.45f, 0xa0ffe060u});
        if (load == 0) return;
        bot->state = kBotLoaded;
        o.words[kFlingerLoadedBot] = bot->uid;
        o.state = kLoaded;
        world.push_sound(kSoundLoad);
        return;
    }

    LevelObject* bot = objects.find_object(o.words[kFlingerLoadedBot]);
    // The bot may have vanished or been put into another state since it was loaded. The flinger
    // then forgets it and returns to aiming without a throw.
    if (!bot || bot->state != kBotLoaded) {
        o.words[kFlingerLoadedBot] = 0;
        o.state = kAiming;
        return;
    }
    const Float3 start = add(f, 1.1f * s, 0.9f, 1.1f * c);
    bot->set_word_f32(kBotHeading, facing);
    face_yaw(*bot, facing, start);
    objects.loop_clip(*bot, "IDLE1");
    // Must come before fling(), which takes kFlingerAim and the landing point from this same
    // update's preview.
    preview(objects, o, world, start, s, c);
    objects.effects.push_back({2, beam_from, start, 0.04f, kBeamColour});

    if (o.state == kLoaded) {
        if (load != 0) {
            o.state = kCountdown;
            o.set_word_f32(kFlingerTimer, 0.0f);
        }
        return;
    }
    const float timer = o.word_f32(kFlingerTimer) + dt * 30.0f;
    o.set_word_f32(kFlingerTimer, timer);
    // The bot leaves 4 ticks after the second press, about 0.13 seconds, and the player can still
    // turn and change the force meanwhile. At 30 updates per second that takes four countdown
    // updates.
    if (timer >= 4.0f) fling(o, *bot, world, start, s, c);
}

}  // namespace

void bot_flinger_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = kFlingerIdle;
    // Takes the facing from the z axis of the spawn matrix, matching the sine for x and cosine for
    // z used elsewhere.
    o.set_word_f32(kFlingerFacing, std::atan2(o.spawn_matrix[8], o.spawn_matrix[10]));
    o.set_word_f32(kFlingerForce, 2.0f);
    o.words[kFlingerLoadedBot] = 0;
    o.words[kFlingerAim] = 0;
    o.words[kFlingerThrows] = 0;
}

// Idle, it only waits for the player to step in. Aiming, it follows the stick
// until the player presses the action button again (aimed on that tick too),
// leaves the scripted state or loses his health; then it lets him go.
void bot_flinger_update(ObjectWorld& objects, LevelObject& o, World& world, float dt) {
    const Float3 f = o.position();
    if (!aiming(o.state)) {
        idle(objects, o, world, f);
        return;
    }
    const bool in_use = world.health != 0 && (world.move_state == kMoveScripted || world.move_state == kMoveScriptedUse);
    if (in_use) {
        aim(objects, o, world, f, dt);
        if (!objects.action_pressed) {
            load_and_fling(objects, o, world, f, dt);
            return;
        }
    }
    // Reached on the action button, on death and on losing the scripted state, so each way out
    // frees a loaded bot and ends the animation.
    flinger_launch(objects, o, world);
}

// The class name is checked as well because the same state numbers mean other things in other
// classes.
bool bot_flinger_in_use(const ObjectWorld& objects) {
    for (const LevelObject& o : objects.objects)
        if (aiming(o.state) && o.class_name == "BotFlinger") return true;
    return false;
}

void flinger_launch(ObjectWorld& objects, LevelObject& o, World& world) {
    if (LevelObject* bot = objects.find_object(o.words[kFlingerLoadedBot]); bot && bot->state == kBotLoaded) {
        const float facing = o.word_f32(kFlingerFacing);
        const float s = std::sin(facing), c = std::cos(facing);
        // A bot still loaded when the player leaves is pushed out backwards at 3 units per second,
        // with no upward speed. It doesn't count in kFlingerThrows.
        bot->state = kBotFlying;
        bot->set_word_f32(kBotVelocity, -3.0f * s);
        bot->set_word_f32(kBotVelocity + 1, 0.0f);
        bot->set_word_f32(kBotVelocity + 2, -3.0f * c);
        bot->set_word_f32(kBotTimer, 0.0f);
    }
    o.words[kFlingerLoadedBot] = 0;
    o.state = kFlingerIdle;
    world.end_scripted_animation({0.0f, 0.0f, 0.0f});
    world.push_sound(kSoundStepOut);
}

}  // namespace pel
