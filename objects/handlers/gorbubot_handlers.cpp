// The robot-helper squad: the controller and its commands, the robots that
// follow the player's trail, the houses that hold them and the ports they fill.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/name_hash.h"
#include "objects/handlers/gorbubot.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {

// Used only by fly, as a change of speed per second: a step with dt 0.1 takes about 0.98 off a
// bot's upward speed.
constexpr float kGravity = 9.800001f;
// A height, not a distance. A flying bot that would sink below it lands there even when the ray
// finds no ground, so a throw past the edge of the collision still ends in gorbubot_pick_target.
constexpr float kLowestLanding = 26.681f;
constexpr std::size_t kTrailSearch = 400;
// Cosine and sine of the 55 degree side step in gorbubot_walk_step. They must describe the same
// angle, or the rotated direction is no longer one unit long.
constexpr float kSideCos = 0.57357645f;
constexpr float kSideSin = 0.81915206f;

const std::uint32_t kPortClass = hash_name("GorbuBotPort");
const std::uint32_t kEnterCutsceneClass = hash_name("GBEnterCutscene");
const std::uint32_t kSadPlaceClass = hash_name("GBSadPlace");

// One row ties a bit of the pad buttons to the command it gives and the text shown for it. The
// command number is also passed along with the command sound.
struct Command {
    std::uint32_t pad_bit;
    std::int32_t command;
    const char* message;
};
// Row order matters when several bits are set in one update: each match overwrites the command, so
// the last row wins. With 0x10 and 0x80 together the squad is told to enter, not to follow.
constexpr Command kCommands[4] = {
    {0x10, kCommandFollow, "Zuzidozir: Follow"},
    {0x40, kCommandWait, "Zuzidozir: Wait"},
    {0x80, kCommandEnter, "Zuzidozir: Enter"},
    {0x20, kCommandAttack, "Zuzidozir: Attack"},
};

void bot_sound(World& world, std::uint32_t id, std::int32_t parameter = 0) {
    world.audio_events.push_back({id, 0, parameter});
}

float horizontal(const Float3& a, const Float3& b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

Float3 forward_row(const LevelObject& o) { return {o.matrix[8], o.matrix[9], o.matrix[10]}; }

Float3 velocity_of(const LevelObject& o) {
    return {o.word_f32(kBotVelocity), o.word_f32(kBotVelocity + 1), o.word_f32(kBotVelocity + 2)};
}

void set_velocity(LevelObject& o, const Float3& v) {
    for (std::size_t k = 0; k < 3; ++k) o.set_word_f32(kBotVelocity + k, v[k]);
}

bool in_scripted_state(const World& world) {
    return world.move_state == kMoveScripted || world.move_state == kMoveScriptedUse;
}

// The index is kept as a float word, so the range is tested before the cast; a NaN fails both
// comparisons and also gives -1. The result can still lie past the end of a shorter trail, so
// follow checks it against the trail's size as well.
std::int32_t trail_index(const LevelObject& bot) {
    const float i = bot.word_f32(kBotTrailIndex);
    // Only indices the trail can hold; anything else is none.
    return i >= 0.0f && i <= static_cast<float>(kHeroTrailMax) ? static_cast<std::int32_t>(i) : -1;
}

void set_trail_index(LevelObject& bot, std::int32_t i) { bot.set_word_f32(kBotTrailIndex, static_cast<float>(i)); }

// Releases the lock only if this bot holds it. A bot sent to a port by gorbubot_pick_target never
// took the lock, and must not free one that another bot is using.
void clear_port_lock(LevelObject& controller, const LevelObject& bot) {
    if (controller.words[kControllerPortLock] == bot.uid) controller.words[kControllerPortLock] = 0;
}

// A bot may walk one step toward the target at the speed; it moves and turns when it can.
bool gorbubot_probe_move(World& world, LevelObject& bot, const Float3& target, float speed, float dt) {
    const Float3 p = bot.position();
    const float d = horizontal(p, target);
    // Already at the target counts as success. The negated test also catches a NaN distance, and
    // it keeps the divisions below from dividing by zero.
    if (!(d >= 0.0001f)) return true;
    const float ux = (target[0] - p[0]) / d, uz = (target[2] - p[2]) / d;
    const float step = std::min(speed * dt, d);
    const Float3 n{p[0] + step * ux, p[1], p[2] + step * uz};

    // The wall ray runs 0.4 above the feet, so lower edges do not stop the bot, and reaches 0.2
    // past the step to keep it that far from walls ahead.
    const float probe_y = p[1] + 0.4f;
    const RayHit wall = world.collision.ray_cast({p[0], probe_y, p[2]}, {n[0] + 0.2f * ux, probe_y, n[2] + 0.2f * uz});
    if (wall.hit) {
        if (world.debug.bot)
            std::printf("  bot %x at %.2f %.2f %.2f to %.2f %.2f: wall at %.2f %.2f %.2f normal %.2f %.2f %.2f\n", bot.uid,
                        p[0], p[1], p[2], target[0], target[2], wall.point[0], wall.point[1], wall.point[2],
                        wall.normal[0], wall.normal[1], wall.normal[2]);
        return false;
    }
    // The ground is sought from 0.55 above to 0.8 below the present feet, which limits how far one
    // step can climb or drop. A bot at height 10 can step onto ground between 9.2 and 10.55. No
    // ground in that span means a ledge, and the step is refused.
    const RayHit ground = world.collision.ray_cast({n[0], p[1] + 0.55f, n[2]}, {n[0], p[1] - 0.8f, n[2]});
    // A normal with y of 0.5 or more means a slope of at most 60 degrees. Position and heading are
    // written only here, so a failed probe leaves the bot untouched and the caller can try another
    // direction.
    if (ground.hit && ground.normal[1] >= 0.5f) {
        const float heading = std::atan2(ux, uz);
        bot.set_word_f32(kBotHeading, heading);
        face_yaw(bot, heading, {n[0], ground.point[1], n[2]});
        return true;
    }
    if (world.debug.bot)
        std::printf("  bot %x at %.2f %.2f %.2f to %.2f %.2f: ground %d at %.2f normal %.2f\n", bot.uid, p[0], p[1], p[2],
                    target[0], target[2], ground.hit ? 1 : 0, ground.point[1], ground.normal[1]);
    return false;
}

// Straight on, else a side step 55 degrees off, the side that worked last first.
bool gorbubot_walk_step(World& world, LevelObject& bot, const Float3& target, float speed, float dt) {
    if (gorbubot_probe_move(world, bot, target, speed, dt)) return true;
    const Float3 p = bot.position();
    const float d = horizontal(p, target);
    if (!(d >= 0.0001f)) return false;
    const float ux = (target[0] - p[0]) / d, uz = (target[2] - p[2]) / d;
    // A word of zero counts as the positive side, so a bot that has never side-stepped tries that
    // one first. Remembering the side that worked keeps a bot from swinging left and right along
    // an obstacle.
    const float first = bot.word_f32(kBotSide) >= 0.0f ? 1.0f : -1.0f;
    for (const float side : {first, -first}) {
        // Rotates the unit direction by 55 degrees. Heading (0, 1) with side 1 becomes about
        // (-0.82, 0.57). The probe target is one unit away, so a side step is still limited by
        // speed times dt.
        const float dx = kSideCos * ux - side * kSideSin * uz;
        const float dz = side * kSideSin * ux + kSideCos * uz;
        if (gorbubot_probe_move(world, bot, {p[0] + dx, p[1], p[2] + dz}, speed, dt)) {
            bot.set_word_f32(kBotSide, side);
            return true;
        }
    }
    return false;
}

// Tells whether another bot stands within 0.4 horizontally and 0.5 in height of the point. Hidden
// and flying bots take up no place, and the asking bot is skipped so that it never blocks itself.
bool gorbubot_spot_taken(const ObjectWorld& objects, const LevelObject& asking, const Float3& point) {
    for (const LevelObject& o : objects.objects) {
        if (&o == &asking || o.class_id != kBotClass || !o.visible || o.state == kBotHidden || o.state == kBotFlying)
            continue;
        const Float3 q = o.position();
        if (horizontal(q, point) <= 0.4f && std::fabs(q[1] - point[1]) <= 0.5f) return true;
    }
    return false;
}

bool port_needs_bots(const LevelObject& port) { return port.word_i32(kPortBotsNeeded) >= 1; }

// Follow, wait or enter as the controller's command says; a bot farther than 20 keeps its orders.
void obey(const LevelObject& controller, LevelObject& bot, const Float3& p, const Float3& hero) {
    const std::int32_t serial = controller.word_i32(kControllerSerial);
    // Each command raises the controller's serial, so a bot acts once per command and then runs
    // its own states until the next one.
    if (bot.word_i32(kBotSeenSerial) == serial) return;
    const float dx = p[0] - hero[0], dy = p[1] - hero[1], dz = p[2] - hero[2];
    // Squared distance against 20 squared. The serial is not marked as seen here, so a bot out of
    // range takes up the latest command once the player comes near; commands given in between are
    // skipped.
    if (!(dx * dx + dy * dy + dz * dz < 400.0f)) return;
    bot.words[kBotSeenSerial] = static_cast<std::uint32_t>(serial);
    switch (controller.word_i32(kControllerCommand)) {
        case kCommandWait: bot.state = kBotWaiting; break;
        case kCommandFollow:
            bot.state = kBotAboutToFollow;
            set_trail_index(bot, -1);
            break;
        case kCommandEnter: bot.state = kBotPortSearch; break;
        // The attack command ends here: it is marked as seen, but the bot's state stays as it was.
        default: break;
    }
}

// True when the bot set off toward a port.
bool search_port(ObjectWorld& objects, LevelObject& controller, LevelObject& bot, const Float3& p) {
    LevelObject* best = nullptr;
    float best_d2 = 16.0f;
    for (LevelObject& port : objects.objects) {
        if (port.class_id != kPortClass || !port.active || !port_needs_bots(port)) continue;
        const Float3 q = port.position();
        if (!(std::fabs(q[1] - p[1]) <= 0.1f)) continue;
        const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best_d2) {
            best_d2 = d2;
            best = &port;
        }
    }
    const std::uint32_t lock = controller.words[kControllerPortLock];
    if (best && (lock == 0 || lock == bot.uid)) {
        controller.words[kControllerPortLock] = bot.uid;
        bot.words[kBotTargetPort] = best->uid;
        bot.state = kBotEnteringPort;
        return true;
    }
    bot.state = kBotAboutToFollow;
    set_trail_index(bot, -1);
    return false;
}

// Keeps the bot a set distance behind the player, measured along the recorded trail rather than
// straight across. It first finds a trail point to start from, then moves between the walking and
// close states by the distance left.
void follow(ObjectWorld& objects, World& world, LevelObject& bot, const Float3& p, const Float3& hero, float dt) {
    const HeroTrail& trail = objects.hero_trail;
    // Spaces the squad in a line by index: bot 0 stops 0.8 behind the player, bot 1 at 1.35, bot 2
    // at 1.9.
    const float offset = 0.55f * static_cast<float>(bot.word_i32(kBotSquadIndex)) + 0.8f;
    std::int32_t i = trail_index(bot);
    if (i < 0 || static_cast<std::size_t>(i) >= trail.size()) {
        i = -1;
        // Looks only at the newest 400 points, newest first. With 1000 points it visits 999 down
        // to 600. Taking the newest match lets the bot skip any loop the player made since passing
        // nearby.
        const std::size_t oldest = trail.size() > kTrailSearch ? trail.size() - kTrailSearch : 0;
        for (std::size_t k = trail.size(); k-- > oldest;) {
            const Float3& q = trail.points[k];
            if (std::fabs(q[1] - p[1]) < 0.6f && horizontal(q, p) < 2.5f) {
                i = static_cast<std::int32_t>(k);
                break;
            }
        }
        set_trail_index(bot, i);
        bot.set_word_f32(kBotStallTicks, 0.0f);
        // With no trail point near, the bot heads straight for the player, but only if he is
        // nearer than 15, at about the same height and not already close. The state stays
        // about-to-follow and the index -1, so the search runs again on the next update.
        if (i < 0) {
            const float w = horizontal(p, hero);
            const bool walk = w < 15.0f && std::fabs(p[1] - hero[1]) < 1.0f && w > offset + 0.4f;
            objects.loop_clip(bot, walk && gorbubot_walk_step(world, bot, hero, 2.0f, dt) ? "JOG2ms" : "IDLE1");
            bot.state = kBotAboutToFollow;
            return;
        }
    }

    const auto at = static_cast<std::size_t>(i);
    // Way left to the player: the distance to the bot's trail point plus the trail's length from
    // there to its newest point. The search above has returned if the trail was empty, so back()
    // has an element here.
    const float s = horizontal(p, trail.points[at]) + (trail.distances.back() - trail.distances[at]);
    if (bot.state == kBotAboutToFollow) bot.state = s <= offset ? kBotClose : kBotWalking;
    else if (bot.state == kBotClose && s > offset + 1.5f) bot.state = kBotWalking;

    if (bot.state == kBotWalking) {
        if (s <= offset) {
            bot.state = kBotClose;
        } else {
            // Skips points the bot has reached, within 0.15, but stops at the last one so that the
            // index stays inside the trail.
            std::size_t k = at;
            while (k + 1 < trail.size() && horizontal(p, trail.points[k]) < 0.15f) ++k;
            set_trail_index(bot, static_cast<std::int32_t>(k));
            // Within 3 of its place the bot jogs at 2 units a second, farther back it runs at 3.
            // The clip is chosen together with the speed so that the two match.
            const bool jog = s <= offset + 3.0f;
            const char* clip = jog ? "JOG2ms" : "RUN3ms";
            if (gorbubot_walk_step(world, bot, trail.points[k], jog ? 2.0f : 3.0f, dt)) {
                objects.loop_clip(bot, clip);
                bot.set_word_f32(kBotStallTicks, 0.0f);
            } else {
                objects.loop_clip(bot, "IDLE1");
                const float stall = bot.word_f32(kBotStallTicks) + dt * 30.0f;
                bot.set_word_f32(kBotStallTicks, stall);
                // Stall time counts in thirtieths of a second, so after 1.5 seconds without a step
                // the bot drops its trail point, and the next update searches for a new one.
                if (stall > 45.0f) set_trail_index(bot, -1);
            }
        }
    }
    if (bot.state == kBotClose) objects.loop_clip(bot, "IDLE1");
}

// A lost bot comes back at the respawn point whose trail match is newest, else at its spawn.
void reappear(ObjectWorld& objects, World& world, LevelObject& bot, const LevelObject& controller) {
    // The spawn position is the fallback when no respawn point lies near the trail.
    Float3 candidate{bot.spawn_matrix[12], bot.spawn_matrix[13], bot.spawn_matrix[14]};
    std::int64_t last_match = -1;
    const HeroTrail& trail = objects.hero_trail;
    const std::uint32_t count = std::min<std::uint32_t>(controller.properties.get_byte("validRespawnPoints"), 5);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Respawn points lie 16 bytes apart, and the first three floats of each are its position;
        // point 2 starts at 320. The count is capped at 5, so a larger property value cannot read
        // further.
        const std::uint64_t base = 288 + 16 * i;
        const Float3 r{controller.properties.get_f32_at(base), controller.properties.get_f32_at(base + 4),
                       controller.properties.get_f32_at(base + 8)};
        // Scanning stops at the best match so far, so a later point wins only if the player passed
        // it more recently. If point 0 matched trail entry 120, point 1 must match entry 121 or
        // newer.
        for (std::int64_t k = static_cast<std::int64_t>(trail.size()) - 1; k > last_match; --k) {
            const Float3& q = trail.points[static_cast<std::size_t>(k)];
            if (std::fabs(q[1] - r[1]) < 1.5f && horizontal(q, r) < 3.0f) {
                candidate = r;
                last_match = k;
                break;
            }
        }
    }
    bot_sound(world, kSoundReappears);
    bot.words[kBotFate] = 0;
    bot.set_word_f32(kBotTimer, 0.0f);
    bot.visible = 1;
    bot.state = kBotAboutToFollow;
    // Marks the current command as seen, so the bot comes back following even if the squad was
    // last told to wait; it obeys from the next command on.
    bot.words[kBotSeenSerial] = controller.words[kControllerSerial];
    face_yaw(bot, bot.word_f32(kBotHeading), candidate);
    set_trail_index(bot, -1);
}

void fly(ObjectWorld& objects, World& world, LevelObject& bot, const Float3& p, float dt) {
    objects.loop_clip(bot, "IDLE1");
    const float timer = bot.word_f32(kBotTimer) + dt * 30.0f;
    bot.set_word_f32(kBotTimer, timer);
    // After 10 seconds in the air the bot is lost. Fate 2 makes bot_update count on while it is
    // hidden, and the timer is cleared so that this wait starts from zero.
    if (timer > 300.0f) {
        bot.visible = 0;
        bot.state = kBotHidden;
        bot.words[kBotFate] = 2;
        bot.set_word_f32(kBotTimer, 0.0f);
        bot_sound(world, kSoundLost);
        return;
    }
    Float3 v = velocity_of(bot);
    // The position moves with the speed from before this step's gravity, while the landing test
    // below uses the speed after it.
    Float3 n{p[0] + v[0] * dt, p[1] + v[1] * dt, p[2] + v[2] * dt};
    v[1] -= kGravity * dt;
    // The ray starts 0.15 above the feet and ends 0.02 below the new position, so ground the bot
    // is just touching is still hit.
    const RayHit hit = world.collision.ray_cast({p[0], p[1] + 0.15f, p[2]}, {n[0], n[1] - 0.02f, n[2]});
    if (hit.hit) {
        // Only a falling bot on a surface less than 60 degrees from level lands. Any other hit is
        // treated as a wall or ceiling.
        if (hit.normal[1] > 0.5f && v[1] <= 0.0f) {
            gorbubot_pick_target(objects, world, bot, hit.point);
            return;
        }
        // Takes away sideways and upward speed so that the bot drops down along what it struck. It
        // is set 0.2 off the surface along the normal, then lowered by 0.15, the height by which
        // the ray's start was raised.
        v = {0.0f, std::min(v[1], 0.0f), 0.0f};
        for (std::size_t k = 0; k < 3; ++k) n[k] = hit.point[k] + 0.2f * hit.normal[k];
        n[1] -= 0.15f;
    }
    if (n[1] < kLowestLanding) {
        gorbubot_pick_target(objects, world, bot, {n[0], kLowestLanding, n[2]});
        return;
    }
    set_velocity(bot, v);
    face_yaw(bot, bot.word_f32(kBotHeading), n);
}

// Walks the bot in a straight line to a spot 0.8 behind the port, with no collision probes, at 2
// units a second. Commands are not read meanwhile. If the port is gone or another bot filled it
// first, the bot waits and releases the lock.
void enter_port(ObjectWorld& objects, World& world, LevelObject& bot, LevelObject& controller, const Float3& p,
                float dt) {
    LevelObject* port = objects.find_object(bot.words[kBotTargetPort]);
    if (!port || !port_needs_bots(*port)) {
        bot.state = kBotWaiting;
        clear_port_lock(controller, bot);
        return;
    }
    const Float3 q = port->position();
    const Float3 f = forward_row(*port);
    const Float3 goal{q[0] - 0.8f * f[0], q[1] - 0.8f * f[1], q[2] - 0.8f * f[2]};
    const Float3 to{goal[0] - p[0], goal[1] - p[1], goal[2] - p[2]};
    const float d = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    if (d < 0.15f) {
        bot_sound(world, kSoundIntoPort);
        // The count drops only on arrival, so several bots may be heading for one port.
        // port_update sees the count reach zero and fires the trigger.
        port->words[kPortBotsNeeded] = static_cast<std::uint32_t>(port->word_i32(kPortBotsNeeded) - 1);
        world.particles.burst(q, 0.8f, 0xffffb040u, 10, 0.0f);
        clear_port_lock(controller, bot);
        bot.visible = 0;
        bot.state = kBotHidden;
        bot.words[kBotFate] = 1;
        return;
    }
    const float heading = std::atan2(to[0], to[2]);
    bot.set_word_f32(kBotHeading, heading);
    // The share of the remaining way covered in this step, at most 1, so the bot cannot overshoot.
    // With d 0.5 and dt 0.05 it is 0.1 / 0.5, or 0.2. d is at least 0.15 here, so the division
    // holds.
    const float step = std::min(2.0f * dt, d) / d;
    face_yaw(bot, heading, {p[0] + to[0] * step, p[1] + to[1] * step, p[2] + to[2] * step});
    objects.loop_clip(bot, "JOG2ms");
}

// GorbuBotController -----------------------------------------------------------

void bot_controller_init(ObjectWorld& objects, LevelObject& o, World&) {
    o.state = 0;
    o.words[kControllerCommand] = kCommandFollow;
    o.words[kControllerSerial] = 0;
    o.words[kControllerSquadSize] = 0;
    o.words[kControllerPortLock] = 0;
    objects.hero_trail.reset();
    // Numbers this controller's bots 0, 1, 2 and so on in object order; follow turns the number
    // into a place in line. Respawnable bots and those of other controllers are left out.
    for (LevelObject& bot : objects.objects) {
        if (bot.class_id != kBotClass || bot.respawnable || bot.properties.get_int("botController") != o.uid) continue;
        bot.words[kBotSquadIndex] = o.words[kControllerSquadSize];
        ++o.words[kControllerSquadSize];
    }
}

void bot_controller_update(ObjectWorld& objects, LevelObject& o, World& world, float) {
    if (!world.gorbu_mode || world.health == 0) return;
    // Recording comes before the state check, so a trail already exists when the squad is first
    // called. Scripted moves are left out of it.
    if (!in_scripted_state(world)) record_hero_trail(objects, world);
    // Until the player enters the trigger area, pad commands are ignored. Entering it issues a
    // follow command by raising the serial, just as a button would.
    if (o.state == 0) {
        if (objects.point_in_area(o.properties.get_int("initTrigger"), world.position)) {
            o.state = 2;
            o.words[kControllerCommand] = kCommandFollow;
            ++o.words[kControllerSerial];
        }
        return;
    }
    for (const Command& c : kCommands) {
        if (!(objects.pad_buttons & c.pad_bit)) continue;
        o.words[kControllerCommand] = static_cast<std::uint32_t>(c.command);
        // Raised even when the command is the same as before, which lets the player repeat Enter
        // to send another bot to a port.
        ++o.words[kControllerSerial];
        objects.message = c.message;
        bot_sound(world, kSoundCommand, c.command);
    }
}

// GorbuBot ----------------------------------------------------------------------

void bot_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = kBotHidden;
    o.visible = 0;
    o.solid = 0;
    // Reads the yaw from the forward row of the spawn matrix, the inverse of what face_yaw writes.
    o.set_word_f32(kBotHeading, std::atan2(o.spawn_matrix[8], o.spawn_matrix[10]));
    set_trail_index(o, -1);
}

// Hidden, loaded, flying and port-entering bots return before obey, so a command given meanwhile
// stays unseen and is taken up later. The rest obey first, so a new command takes effect in the
// same update.
void bot_update(ObjectWorld& objects, LevelObject& o, World& world, float dt) {
    LevelObject* controller = objects.find_object(o.properties.get_int("botController"));
    if (!controller) return;
    const Float3 p = o.position();
    const Float3 hero = objects.hero_position;
    switch (o.state) {
        case kBotHidden:
            // Only a lost bot comes back, after 5 seconds (150 thirtieths). A bot still in its
            // house (fate 0) or inside a port (fate 1) stays hidden.
            if (o.words[kBotFate] != 2) return;
            o.set_word_f32(kBotTimer, o.word_f32(kBotTimer) + dt * 30.0f);
            if (o.word_f32(kBotTimer) > 150.0f) reappear(objects, world, o, *controller);
            return;
        case kBotLoaded: return;
        case kBotFlying: fly(objects, world, o, p, dt); return;
        case kBotEnteringPort: enter_port(objects, world, o, *controller, p, dt); return;
        default: break;
    }
    obey(*controller, o, p, hero);
    if (o.state == kBotWaiting) {
        objects.loop_clip(o, "IDLE1");
        return;
    }
    // When no port is taken, search_port has already set the bot to following, and it goes on to
    // follow in the same update.
    if (o.state == kBotPortSearch && search_port(objects, *controller, o, p)) return;
    follow(objects, world, o, p, hero, dt);
}

// GorbuBotHouse -----------------------------------------------------------------

void house_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.solid = o.model >= 0 ? 1 : 0;
    o.targetable = 1;
}

// A hit breaks the house and frees its bot. The test for hidden with fate 0 keeps a bot that is
// already out, lost or in a port from being set free again. The house is deactivated even if it
// held no bot.
void house_update(ObjectWorld& objects, LevelObject& o, World& world, float) {
    if (!objects.hit_of(o)) return;
    world.particles.burst(objects.object_centre(o), 1.1f, 0xff60b0d0u, 12, 0.0f);
    bot_sound(world, kSoundHouseBroken);
    LevelObject* bot = objects.find_object(o.properties.get_int("bot"));
    if (bot && bot->state == kBotHidden && bot->words[kBotFate] == 0) {
        bot->visible = 1;
        const LevelObject* controller = objects.find_object_any(bot->properties.get_int("botController"));
        // The freed bot joins in the squad's present mood: it waits if the last command was wait,
        // and follows after any other. Copying the serial keeps it from obeying that command a
        // second time.
        const bool wait = controller && controller->active && controller->word_i32(kControllerCommand) == kCommandWait;
        bot->state = wait ? kBotWaiting : kBotAboutToFollow;
        bot->words[kBotSeenSerial] = controller ? controller->words[kControllerSerial] : 0;
        set_trail_index(*bot, -1);
    }
    objects.deactivate(o);
}

// GorbuBotPort ------------------------------------------------------------------

void port_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.words[kPortBotsNeeded] = o.properties.get_byte("botsNeeded");
}

void port_update(ObjectWorld& objects, LevelObject& o, World&, float) {
    if (o.state != 0) return;
    if (o.word_i32(kPortBotsNeeded) < 1) {
        // State 1 makes this happen once: the trigger counter goes up by one per filled port, so
        // several ports can add to the same counter. A port that needs no bots fires on its first
        // update.
        o.state = 1;
        if (LevelObject* t = objects.find_object(o.properties.get_int("triggered")))
            t->set_word_f32(kWordTriggerCounter, t->word_f32(kWordTriggerCounter) + 1.0f);
        return;
    }
    const Float3 p = o.position();
    objects.effects.push_back({0, {p[0], p[1] + 0.1f, p[2]}, {}, 0.45f, 0xa0ffb040u});
}

constexpr ObjectClassHandler kGorbuBotHandlers[] = {
    {"GorbuBotController", bot_controller_init, bot_controller_update, 0},
    {"GorbuBot", bot_init, bot_update, 1},
    {"GorbuBotHouse", house_init, house_update, 1},
    {"GorbuBotPort", port_init, port_update, 1},
    {"BotFlinger", bot_flinger_init, bot_flinger_update, 1},
};

}  // namespace

HandlerTable gorbubot_class_handlers() { return {kGorbuBotHandlers, std::size(kGorbuBotHandlers)}; }

// Replaces the whole matrix with an upright turn, so any tilt or scale is lost. The forward row is
// (sin a, 0, cos a), which matches headings taken as atan2(x, z): a quarter turn faces along +x.
void face_yaw(LevelObject& o, float a, const Float3& p) {
    const float c = std::cos(a), s = std::sin(a);
    o.matrix = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, p[0], p[1], p[2], 1};
}

void record_hero_trail(ObjectWorld& objects, const World& world) {
    if (!world.grounded) return;
    HeroTrail& trail = objects.hero_trail;
    const Float3& p = world.position;
    if (!trail.empty()) {
        const Float3& last = trail.points.back();
        // A new point is needed only after a move of 0.25 across or in height, so standing still
        // does not fill the trail.
        if (horizontal(last, p) < 0.25f && std::fabs(last[1] - p[1]) < 0.25f) return;
    }
    // Distances are running horizontal totals, so the trail length between two points is a plain
    // subtraction. This is pushed before the point, while back() is still the previous one.
    trail.distances.push_back(trail.empty() ? 0.0f : trail.distances.back() + horizontal(trail.points.back(), p));
    trail.points.push_back(p);
    if (trail.size() <= kHeroTrailMax) return;
    // Both lists lose the same number of entries to stay matched. The totals are not rebased,
    // since follow uses only their differences.
    trail.points.erase(trail.points.begin(), trail.points.begin() + kHeroTrailDrop);
    trail.distances.erase(trail.distances.begin(), trail.distances.begin() + kHeroTrailDrop);
    // Indices held by bots must shift with the erased points, or a bot would jump ahead on the
    // trail. A bot whose point was erased gets index 0, the oldest one left.
    for (LevelObject& bot : objects.objects) {
        if (bot.class_id != kBotClass) continue;
        const std::int32_t i = trail_index(bot);
        if (i >= 0) set_trail_index(bot, std::max<std::int32_t>(i - static_cast<std::int32_t>(kHeroTrailDrop), 0));
    }
}

void gorbubot_pick_target(ObjectWorld& objects, World& world, LevelObject& bot, Float3 t) {
    if (gorbubot_spot_taken(objects, bot, t)) {
        const Float3 touchdown = t;
        // The squad index is added as radians, so bots begin their search at different angles. Bot
        // 2 starts at 2 radians and then tries every 45 degrees from there.
        const float base = static_cast<float>(bot.word_i32(kBotSquadIndex));
        for (int k = 0; k < 8; ++k) {
            const float angle = static_cast<float>(k) * 0.7853982f + base;
            // The ring's radius of 0.5 is wider than the 0.4 that counts as taken, so a bot
            // standing exactly on the touchdown point does not block it. If all eight spots fail,
            // the bot stays at the touchdown point.
            const Float3 q{touchdown[0] + 0.5f * std::sin(angle), touchdown[1], touchdown[2] + 0.5f * std::cos(angle)};
            const RayHit hit = world.collision.ray_cast({q[0], q[1] + 0.3f, q[2]}, {q[0], q[1] - 0.3f, q[2]});
            if (hit.hit && hit.normal[1] > 0.5f && !gorbubot_spot_taken(objects, bot, hit.point)) {
                t = hit.point;
                break;
            }
        }
    }
    face_yaw(bot, bot.word_f32(kBotHeading), t);
    bot.state = kBotWaiting;
    set_velocity(bot, {0.0f, 0.0f, 0.0f});
    // Waiting is the default set above; the first matching area in object order changes it. A
    // cutscene area whose port is missing or full is passed over, so a later object can still
    // match.
    for (const LevelObject& o : objects.objects) {
        if (o.class_id == kEnterCutsceneClass && objects.point_in_area(o.properties.get_int("bound"), t)) {
            const LevelObject* port = objects.find_object_any(o.properties.get_int("botPort"));
            if (!port || !port_needs_bots(*port)) continue;
            bot.words[kBotTargetPort] = port->uid;
            bot.state = kBotEnteringPort;
            return;
        }
        if (o.class_id == kSadPlaceClass && objects.point_in_area(o.properties.get_int("landingArea"), t)) {
            bot.state = kBotAboutToFollow;
            set_trail_index(bot, -1);
            return;
        }
    }
}

}  // namespace pel
