// Level 3's doors: doors on two-point paths, the hut doors that open for enemies
// and junk, and the arena controller that opens them around its enemy waves.
#include <algorithm>
#include <cmath>

#include "formats/name_hash.h"
#include "math/vector.h"
#include "objects/handlers/grindrail.h"
#include "objects/handlers/level03.h"
#include "objects/handlers/level03_common.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
namespace {

// Moves two kinds of door and runs the arena fight that commands one of them. A Lvl3Door slides
// between the two points of its path by an eased progress kept in word 0, driven by the hero's
// area, a lock, or another object being gone. A hut door slides along its own up axis with a
// smoothed speed while a listed enemy, a belt item or the hero is in its trigger. The arena
// controller opens the front door, releases four enemy waves one after another, then unblocks the
// grind lock and opens the doors, acting on them through open_door and their words.
constexpr std::size_t kHooksTimer = 0;  // Lvl3Hooks, seconds
constexpr std::size_t kHooksWave = 1;
constexpr std::size_t kHooksSpawned = 2;
constexpr std::size_t kHutOffset = 0;  // HutDoor
constexpr std::size_t kHutSpeed = 1;
constexpr std::size_t kHutSpeedVelocity = 2;
constexpr std::uint32_t kHutOpeners = 10;

// One wave: the property array that lists its enemy uids, and how many entries of it are used.
struct WaveList {
    const char* name;
    std::uint32_t count;
};
constexpr WaveList kWaves[4] = {{"wave1", 6}, {"wave2", 2}, {"wave3", 6}, {"wave4", 3}};

Float3 word_point(const LevelObject& o, std::size_t first) {
    return {o.word_f32(first), o.word_f32(first + 1), o.word_f32(first + 2)};
}

// A Dozar Ured named by the door that has not been completed yet.
bool held_by_lock(ObjectWorld& w, const LevelObject& door) {
    // The class is checked before the word is read, because the same word index means something
    // else in another class.
    const LevelObject* lock = w.find_object(door.properties.get_int("grindLock"));
    return lock && lock->class_id == hash_name("GrindrailLock") && lock->word_i32(kLockLocked) == 1;
}

// Starts a door opening, as the arena controller drives it; an inert door is left alone.
void open_door(ObjectWorld& w, std::uint32_t uid, std::uint32_t hold_open, std::uint32_t area) {
    LevelObject* door = w.find_object(uid);
    if (!door || door->class_id != hash_name("Lvl3Door") || door->state == kLvl3DoorInert || door->kind == kObjectInert)
        return;
    // This restarts the progress at 0, so it must not be repeated each frame; hooks_update calls
    // it from states that last one update.
    command_lvl3_door(w, uid, kLvl3DoorOpening);
    door->words[kDoorHoldOpen] = hold_open;
    // An area of 0 makes door_update fall back to the door's own "activate" area.
    door->link = area;
}

void set_lock_blocked(ObjectWorld& w, const LevelObject& hooks, std::uint32_t blocked) {
    LevelObject* lock = w.find_object(hooks.properties.get_int("grindLock"));
    if (lock && lock->class_id == hash_name("GrindrailLock")) lock->words[kLockBlocked] = blocked;
}

// The ten candidate uids sit in a row at the start of the property data, at byte offsets 0 to 36.
// A uid found among the enemies is not looked up as an object as well. The hero's own trigger is
// tested last, when no candidate is inside.
bool hut_opener(ObjectWorld& w, const LevelObject& o, World& world) {
    const std::uint32_t trigger = o.properties.get_int("trigger");
    for (std::uint32_t i = 0; i < kHutOpeners; ++i) {
        const std::uint32_t uid = o.properties.get_u32_at(4u * i);
        if (uid == 0) continue;
        if (const Enemy* e = w.find_enemy(world, uid)) {
            // An enemy with one of these three flags set does not open the door; hooks_init sets
            // the second on waiting wave enemies.
            bool held = false;
            if (auto it = w.uid_flags.find(uid); it != w.uid_flags.end())
                held = it->second[0] || it->second[1] || it->second[2];
            if (!held && e->state != EnemyState::dead && w.point_in_area(trigger, e->position)) return true;
            continue;
        }
        const LevelObject* item = w.find_object(uid);
        // Item state 2 is riding the belt, so idle and falling junk opens nothing.
        if (item && item->class_id == hash_name("ConveyerItem") && item->words[kItemState] == 2 &&
            w.point_in_area(trigger, item->position()))
            return true;
    }
    return w.point_in_area(o.properties.get_int("playerTrigger"), w.hero_position);
}

}  // namespace

void door_init(ObjectWorld& w, LevelObject& o, World&) {
    // The second byte of the subtype is the starting state, which lets a door begin locked,
    // waiting or held open.
    const std::uint8_t start = static_cast<std::uint8_t>(o.subtype >> 8);
    o.words[kDoorHoldOpen] = 0;
    o.words[kDoorAreaIgnored] = 0;
    o.words[kDoorUnlocked] = 0;
    o.link = 0;
    float move_time = o.properties.get_float("moveTime");
    // Written as a negated comparison so that NaN, as well as zero and negative times, becomes
    // 0.01 and the division below stays finite.
    if (!(move_time >= 0.01f)) move_time = 0.01f;
    // Progress per thirtieth of a second; door_update multiplies by dt * 30. A move time of 2 s
    // gives about 0.0167, which at 60 updates a second adds 0.0083 each time, reaching 1 after 2
    // s.
    o.set_word_f32(kDoorRate, (1.0f / move_time) * 0.033333335f);
    const LevelPath* path = w.find_path(o.properties.get_int("path"));
    // Inert is final: door_update skips such a door and the command functions refuse it, so its
    // unset end points are not used.
    if (!path || path->points.size() != 2) {
        o.state = kLvl3DoorInert;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        o.set_word_f32(kDoorA + i, path->points[0][i]);
        o.set_word_f32(kDoorB + i, path->points[1][i]);
    }
    o.set_word_f32(kLvl3DoorProgress, 0.0f);
    o.state = start;
    // A door that starts held open belongs at the far point; other starting states stand at the
    // near one.
    set_position(o, word_point(o, start == 5 ? kDoorB : kDoorA));
    o.previous_matrix = o.matrix;
}

void door_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    // A locked grind lock freezes the door where it is, even in the middle of a move.
    if (o.state == kLvl3DoorInert || held_by_lock(w, o)) return;
    const std::uint32_t area = o.link != 0 ? o.link : o.properties.get_int("activate");
    const bool has_area = area != 0;
    const bool in_area = o.words[kDoorAreaIgnored] == 0 && has_area && w.point_in_area(area, w.hero_position);
    const float d = o.word_f32(kDoorRate) * dt * 30.0f;
    float progress = o.word_f32(kLvl3DoorProgress);
    const Float3 a = word_point(o, kDoorA), b = word_point(o, kDoorB);
    switch (o.state) {
        case 0:
            if (in_area) {
                progress = 0.0f;
                o.state = 1;
            }
            break;
        case 1:
            if (progress < 1.0f) {
                // The position uses the progress from before this frame's step, so a door whose
                // step crosses 1 needs the correction below to reach its end.
                set_position(o, add(a, scale(sub(b, a), level3_smoothstep(progress))));
                progress += d;
                if (progress >= 1.0f) set_position(o, b);  // a fast door still reaches its end
            }
            if (o.words[kDoorHoldOpen] == 0) {
                // A door with no area never closes from here; it stays in state 1 at its far end.
                if (has_area && !in_area) {
                    o.state = 2;
                    // Easing is symmetric, so flipping the progress reverses the door without a
                    // jump. Turning back at 0.3 continues at 0.7: closing has then covered 0.784
                    // of the way, which leaves the door 0.216 open, just where opening had it.
                    progress = 1.0f - progress;
                }
            } else if (progress >= 1.0f) {
                o.state = 5;
            }
            break;
        case 2:
            set_position(o, add(b, scale(sub(a, b), level3_smoothstep(progress))));
            progress += d;
            if (progress <= 1.0f) {
                if (in_area) {
                    o.state = 1;
                    progress = 1.0f - progress;
                }
            } else {
                set_position(o, a);
                // Once unlocked, the door closes into state 0 and does not lock again.
                o.state = o.properties.get_byte("lockWhenClosed") != 0 && o.words[kDoorUnlocked] == 0 ? 3 : 0;
            }
            break;
        case 3: {
            const std::uint32_t key = o.properties.get_int("noLockMoby");
            if (key != 0 && w.is_gone(key, world)) {
                o.words[kDoorUnlocked] = 1;
                o.state = 1;
                progress = 0.0f;
            }
            break;
        }
        case 4:
            // Progress needs no reset: a door that started in this state still has the 0 from
            // door_init.
            if (w.is_gone(o.properties.get_int("controller"), world)) o.state = 1;
            break;
        case 5:
            if (in_area) {
                progress = 0.0f;
                o.state = 2;
                // From now on the area counts as empty, so the hero standing in it cannot turn the
                // closing door back.
                o.words[kDoorAreaIgnored] = 1;
            }
            break;
        default: break;
    }
    o.set_word_f32(kLvl3DoorProgress, progress);
}

void hooks_init(ObjectWorld& w, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kHooksTimer, 0.0f);
    o.words[kHooksWave] = 0;
    o.words[kHooksSpawned] = 0;
    // Marks each wave enemy as held until hooks_update clears the same flag at its spawn.
    for (const WaveList& list : kWaves)
        for (std::uint32_t i = 0; i < list.count; ++i)
            if (const std::uint32_t uid = o.properties.get_int(list.name, i)) w.set_uid_flag(uid, 1, 1);
    set_lock_blocked(w, o, 1);
}

void hooks_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    // The wave word reaches 4 after the last wave; the clamp keeps the table index in range in the
    // states that follow.
    const std::uint32_t wave = std::min<std::uint32_t>(o.words[kHooksWave], 3);
    const WaveList& list = kWaves[wave];
    switch (o.state) {
        case 0:
            if (w.point_in_area(o.properties.get_int("activate"), w.hero_position)) o.state = 1;
            break;
        case 1:
            open_door(w, o.properties.get_int("frontDoor"), 1, 0);
            o.words[kHooksWave] = 0;
            o.words[kHooksSpawned] = 0;
            o.set_word_f32(kHooksTimer, 0.0f);
            o.state = 2;
            break;
        case 2: {
            // One enemy per expiry of the timer, 2.5 s apart.
            const float timer = o.word_f32(kHooksTimer) - dt;
            o.set_word_f32(kHooksTimer, timer);
            std::uint32_t& spawned = o.words[kHooksSpawned];
            // The timer starts at 0, so a wave's first enemy appears at once and six enemies take
            // 12.5 s.
            if (timer <= 0.0f && spawned < list.count) {
                if (Enemy* e = w.find_enemy(world, o.properties.get_int(list.name, spawned))) {
                    // Spreads the wave evenly over x from -5 to 10. Six enemies stand 2.5 apart
                    // from -3.75 to 8.75; two stand at -1.25 and 6.25. Odd and even ones form two
                    // rows, at z -22 and -25.
                    const float x = ((static_cast<float>(spawned) + 0.5f) * 15.0f) / static_cast<float>(list.count) - 5.0f;
                    const float z = spawned % 2 == 1 ? -23.5f + 1.5f : -23.5f - 1.5f;
                    e->position = e->previous_position = e->home = {x, 4.03f, z};
                    e->velocity = {};
                    w.set_uid_flag(e->uid, 1, 0);
                }
                // Counts a missing enemy too, so a gap in the list costs one interval but does not
                // stall the wave.
                spawned += 1;
                o.set_word_f32(kHooksTimer, 2.5f);
            }
            if (spawned >= list.count) o.state = 5;
            break;
        }
        case 5: {
            // One living enemy of the wave holds back the next wave.
            for (std::uint32_t i = 0; i < list.count; ++i)
                if (!w.is_gone(o.properties.get_int(list.name, i), world)) return;
            o.words[kHooksWave] += 1;
            if (o.words[kHooksWave] < 4) {
                o.words[kHooksSpawned] = 0;
                o.set_word_f32(kHooksTimer, 0.0f);
                o.state = 2;
            } else {
                o.state = 6;
            }
            break;
        }
        case 6:
            set_lock_blocked(w, o, 0);
            open_door(w, o.properties.get_int("backDoor"), 1, 0);
            open_door(w, o.properties.get_int("frontDoor"), 0, o.properties.get_int("doorTrigger"));
            o.state = 7;
            break;
        default: break;
    }
}

void hut_door_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kHutOffset, 0.0f);
    o.set_word_f32(kHutSpeed, 0.0f);
    o.set_word_f32(kHutSpeedVelocity, 0.0f);
}

// States are 0 closed, 1 closing, 2 open and 3 opening. A change of mind during a move only
// changes the target speed; speed and velocity carry over, so the door slows down before it turns.
void hut_door_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    const std::uint32_t kind = o.subtype & 0xFFu;
    const float travel = kind == 1 ? 1.6f : kind == 0 ? 2.5f : 2.2f;
    if (hut_opener(w, o, world)) {
        if (o.state == 0 || o.state == 1) o.state = 3;
    } else if (o.state == 2 || o.state == 3) {
        o.state = 1;
    }
    float offset = o.word_f32(kHutOffset);
    if (o.state == 1 || o.state == 3) {
        const float target = o.state == 3 ? 0.167f : -0.167f;
        float speed = o.word_f32(kHutSpeed), velocity = o.word_f32(kHutSpeedVelocity);
        // The smoothing runs in steps of a sixtieth of a second, at most 16 per call: a dt of 1/30
        // gives two. A NaN passes through the clamp, so the finite test stops it from being
        // converted to an integer.
        const float steps = std::round(std::clamp(dt * 60.0f, 0.0f, 16.0f));
        const int n = std::isfinite(steps) ? static_cast<int>(steps) : 0;
        for (int i = 0; i < n; ++i) {
            // From rest the first opening step gives a speed of 0.0167 and the second about 0.028,
            // easing towards 0.167.
            velocity = (target - speed) * 0.1f - velocity * 0.2f;
            speed += velocity;
        }
        offset += speed;
        if (o.state == 3 && offset >= travel) {
            offset = travel;
            speed = velocity = 0.0f;
            o.state = 2;
        } else if (o.state == 1 && offset <= 0.0f) {
            offset = speed = velocity = 0.0f;
            o.state = 0;
        }
        o.set_word_f32(kHutSpeed, speed);
        o.set_word_f32(kHutSpeedVelocity, velocity);
        o.set_word_f32(kHutOffset, offset);
    }
    const Float3 up = normalize({o.spawn_matrix[4], o.spawn_matrix[5], o.spawn_matrix[6]}, kUnitY, kDirectionMinLength);
    // Kind 1 opens downwards, the others upwards.
    const float along = kind == 1 ? -offset : offset;
    // Rebuilt from the spawn matrix each time, so rounding does not build up in the position.
    o.matrix = o.spawn_matrix;
    o.matrix[12] += up[0] * along;
    o.matrix[13] += up[1] * along;
    o.matrix[14] += up[2] * along;
}

}  // namespace pel
