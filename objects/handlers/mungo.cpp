// Mungo, the boss of level 3: it waits for the hero, sinks the arena pieces,
// turns, walks up, winds up and sweeps its hand, side-steps now and then, and
// dies at zero health. The hero's death resets the fight, each new attempt
// slower and weaker.
#include "objects/handlers/mungo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/vector.h"
#include "objects/handlers/level03_common.h"
#include "scene/pose.h"
#include "world/world.h"

namespace pel {
namespace {
// Runs a boss fight as a state machine: the state number picks the clip and the step, while
// timers, health and flags live in the object's words. Each tick measures boss and hero once,
// settles contact, the hero's death and hits in that order, and only then runs one state's step. A
// fight passes through states 1 to 6, then moves among walking (7), sweep (9), wind-up (8),
// side-step (35) and turning (5). Zero health leads to 36, which ends in 38. State changes go
// through set_phase, which restarts the state clock, except the last one into 38.
constexpr std::uint8_t kHandBoneId = 31;

// One word holds two values: the low byte is the state to go back to, bits 8 and 9 the speed
// level. After init it reads 0x306, level 3 and state 6. The setters mask out only their own bits,
// so either can change without the other.
std::uint8_t return_state(const LevelObject& b) { return static_cast<std::uint8_t>(b.words[kMungoReturn] & 0xFFu); }
std::uint32_t speed_level(const LevelObject& b) { return (b.words[kMungoReturn] >> 8) & 3u; }
void set_return_state(LevelObject& b, std::uint8_t s) { b.words[kMungoReturn] = (b.words[kMungoReturn] & ~0xFFu) | s; }
void set_speed_level(LevelObject& b, std::uint32_t level) {
    b.words[kMungoReturn] = (b.words[kMungoReturn] & ~0x300u) | ((level & 3u) << 8);
}

// The z row of the matrix is (sin, 0, cos) times the scale, so the scale cancels in atan2.
float yaw_of(const Mat4& m) { return std::atan2(m[8], m[10]); }

// Turns toward the target by at most rate x dt, the shorter way round; the
// angle is measured from the position at the start of the tick.
void aim_at(LevelObject& boss, const Float3& start, float tx, float tz, float rate, float dt) {
    const float c = yaw_of(boss.matrix);
    const float g = std::atan2(tx - start[0], tz - start[2]);
    const float step = rate * dt;
    // The remainder wraps the difference into half a turn either way. From yaw 3.0 to -3.0 the
    // plain difference is -6.0, but the wrapped one is about +0.28, so the boss does not swing
    // round the long way.
    set_yaw_keep_scale(boss, c + std::clamp(std::remainder(g - c, kTwoPi), -step, step));
}

// Walks from the walk's start toward the target along the eased clip time;
// true at once when already within the squared radius.
bool walk_to(const ObjectWorld& objects, LevelObject& boss, const Float3& start, float tx, float tz, float r2,
             float dt) {
    const float dx = tx - start[0], dz = tz - start[2];
    if (dx * dx + dz * dz <= r2) return true;
    const float d = clip_duration(objects, boss);
    // A missing clip gives e = 1, which puts the boss on the target at once instead of dividing by
    // zero.
    const float e = d > 0.0f ? level3_smoothstep(std::clamp(boss.clip_time / d, 0.0f, 1.0f)) : 1.0f;
    const float wx = boss.word_f32(kMungoWalkStart), wz = boss.word_f32(kMungoWalkStart + 1);
    // The position is blended afresh from the stored walk start, not added up tick by tick, so a
    // moving target bends the path and the end of the clip still lands on it. The start must have
    // been stored by set_phase on entering state 7 or 35.
    boss.matrix[12] = wx + (tx - wx) * e;
    boss.matrix[13] = kMungoArenaY;
    boss.matrix[14] = wz + (tz - wz) * e;
    aim_at(boss, start, tx, tz, 4.0f, dt);
    return false;
}

// Rewinding the clock matters as much as the clip: update compares clip_time with the duration to
// decide when a non-looping clip is over.
void play(LevelObject& boss, std::int32_t clip, std::uint8_t loop) {
    boss.clip = clip;
    boss.loop = loop;
    boss.clip_time = 0.0f;
}

void command_boss_door(ObjectWorld& objects, const LevelObject& boss, const char* property, std::uint8_t state) {
    command_lvl3_door(objects, boss.properties.get_int(property), state);
}

// Scratch of the hand pose, kept so that posing allocates only once.
struct HandScratch {
    Pose pose;
    std::vector<Mat4> world;
    std::vector<Mat4> skin;
};

}  // namespace

float clip_duration(const ObjectWorld& objects, const LevelObject& object) {
    const ObjectModel* m = objects.model_of(object);
    if (!m || object.clip < 0 || static_cast<std::size_t>(object.clip) >= m->clips.size()) return 0.0f;
    const float d = m->clips[static_cast<std::size_t>(object.clip)].duration;
    // A broken or zero duration counts as 0, so a non-looping clip is over at once and the fight
    // moves on.
    return std::isfinite(d) && d > 0.0f ? d : 0.0f;
}

void set_yaw_keep_scale(LevelObject& object, float yaw) {
    const Mat4& s = object.spawn_matrix;
    // The scale is read from the spawn matrix rather than the current one, so repeated turns
    // cannot let it drift.
    const float scale = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    const float c = std::cos(yaw), n = std::sin(yaw);
    Mat4& m = object.matrix;
    m[0] = c * scale, m[1] = 0.0f, m[2] = -n * scale, m[3] = 0.0f;
    m[4] = 0.0f, m[5] = scale, m[6] = 0.0f, m[7] = 0.0f;
    m[8] = n * scale, m[9] = 0.0f, m[10] = c * scale, m[11] = 0.0f;
}

Float3 mungo_hand_position(const ObjectWorld& objects, const LevelObject& boss) {
    const ObjectModel* m = objects.model_of(boss);
    // A model without a skeleton has no hand: the sweep comes from the boss itself.
    if (!m || m->skinned.bones.empty()) return boss.position();
    const std::vector<Bone>& bones = m->skinned.bones;
    // Without a bone of id 31 the hand falls back to index 31, or to the last bone of a shorter
    // skeleton: with 20 bones, index 19.
    std::size_t hand = std::min<std::size_t>(bones.size() - 1, kHandBoneId);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].id == kHandBoneId) {
            hand = i;
            break;
        }
    }
    static thread_local HandScratch scratch;
    const bool has_clip = boss.clip >= 0 && static_cast<std::size_t>(boss.clip) < m->clips.size();
    const AnimClip* clip = has_clip ? &m->clips[static_cast<std::size_t>(boss.clip)] : nullptr;
    sample_skeleton_clip(m->skinned.bones, clip, boss.clip_time, boss.loop != 0, scratch.pose);
    skeleton_pose_matrices(m->skinned.bones, scratch.pose, scratch.world, scratch.skin);
    if (hand >= scratch.world.size()) return boss.position();
    const Mat4& b = scratch.world[hand];
    // The bone's translation is in model space; the boss's current matrix carries it into the
    // world, including any turn already made this tick.
    return transform_point({b[12], b[13], b[14]}, boss.matrix);
}

std::uint32_t mungo_sweep_damage(const ObjectCatalog* catalog) {
    if (!catalog || !catalog->enemy_table_found) return 2;
    // Level 0 reads the first row and levels above 10 read the tenth, so the row index stays
    // within 0 to 9.
    const std::uint32_t n = std::clamp<std::uint32_t>(catalog->level_number == 0 ? 1 : catalog->level_number, 1, 10);
    const double v = std::round(static_cast<double>(catalog->enemy_table.rows[n - 1][0]));
    // Written as a negation so that NaN also gives 1. The next line caps large values before the
    // cast, which would be undefined beyond the integer's range.
    if (!(v >= 1.0)) return 1;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

// Enters a state: zeroes its clock, clears the already-hit bit so the next sweep can land, and
// leaves the side-step bit alone. State 5 has no case because turn_to_hero chooses its clip by the
// side the hero is on.
void Mungo::set_phase(LevelObject& boss, std::uint8_t state) {
    boss.state = state;
    boss.set_word_f32(kMungoStateTime, 0.0f);
    boss.words[kMungoFlags] &= ~1u;
    switch (state) {
        case 1:
        case 2: play(boss, 0, 1); break;
        case 3: play(boss, 20, 0); break;
        case 4: play(boss, 16, 0); break;
        case 6: play(boss, 6, 0); break;
        case 9: play(boss, 2, 0); break;
        case 36: play(boss, 7, 0); break;
        case 7:
        case 35:
            // Both walks restart the side-step clock and record where they began, which walk_to
            // needs for its blend.
            boss.set_word_f32(kMungoRepos, 0.0f);
            boss.set_word_f32(kMungoWalkStart, boss.matrix[12]);
            boss.set_word_f32(kMungoWalkStart + 1, boss.matrix[14]);
            play(boss, 5, 0);
            break;
        case 8:
            // A clock that has already run out on entry starts over, so a side-step comes only
            // when it passes 6 s during the wind-up: entering at 5.5 gives one half a second in,
            // entering at 6.2 starts from 0.
            if (boss.word_f32(kMungoRepos) >= 6.0f) boss.set_word_f32(kMungoRepos, 0.0f);
            play(boss, 3, 0);
            break;
        default: break;
    }
}

// With keep_start the start bridge gets amount 0 whatever the others get; init sets up the same
// layout as amount 10 with keep_start.
void Mungo::reset_parts(ObjectWorld& objects, const LevelObject& boss, float amount, bool keep_start) {
    objects.restore_spawn_pose(boss.properties.get_int("startBridge"), keep_start ? 0.0f : amount);
    objects.restore_spawn_pose(boss.properties.get_int("endBridge"), amount);
    objects.restore_spawn_pose(boss.properties.get_int("armor"), amount);
    objects.restore_spawn_pose(boss.properties.get_int("replayArmor"), amount);
}

void Mungo::init(ObjectWorld& objects, LevelObject& boss, World&) {
    boss.matrix = boss.spawn_matrix;
    boss.matrix[13] = kMungoArenaY;
    boss.previous_matrix = boss.matrix;
    boss.words[kMungoEntries] = 0;
    boss.words[kMungoFlags] = 0;
    boss.set_word_f32(kMungoRepos, 0.0f);
    boss.words[kMungoPhase] = 0;
    // Cleared first because the two setters below keep the bits they do not own.
    boss.words[kMungoReturn] = 0;
    set_return_state(boss, 6);
    set_speed_level(boss, 3);
    boss.set_word_f32(kMungoHealth, kMungoFullHealth);
    boss.set_word_f32(kMungoMaxHealth, kMungoFullHealth);
    boss.solid = 1;
    // Hits cannot count before the opening is over; state 4 makes the boss targetable when its
    // clip ends.
    boss.targetable = 0;
    boss.no_collider = 1;
    set_phase(boss, 1);
    objects.restore_spawn_pose(boss.properties.get_int("startBridge"), 0.0f);
    objects.restore_spawn_pose(boss.properties.get_int("endBridge"), 10.0f);
    objects.restore_spawn_pose(boss.properties.get_int("armor"), 10.0f);
    objects.restore_spawn_pose(boss.properties.get_int("replayArmor"), 10.0f);
}

namespace {

// Where the hero stands from the boss at the start of the tick.
struct MungoView {
    Float3 p{};  // the boss
    Float3 h{};  // the hero
    float dx = 0.0f;
    float dz = 0.0f;
    float q = 0.0f;  // squared ground distance
    float d = 0.0f;
    float s = 0.0f;  // sine and cosine of the boss's yaw
    float c = 0.0f;
    float facing = 0.0f;
};

// The hero's death: full health, the spawn point and pose, the arena back, the back door open.
void reset_fight(ObjectWorld& objects, LevelObject& boss) {
    boss.targetable = 0;
    // The entry count is left alone here, which is how the next attempt knows to be easier.
    // start_fight then replaces both health values.
    boss.set_word_f32(kMungoHealth, boss.word_f32(kMungoMaxHealth));
    boss.words[kMungoPhase] = 0;
    boss.matrix[12] = boss.spawn_matrix[12];
    boss.matrix[14] = boss.spawn_matrix[14];
    set_yaw_keep_scale(boss, yaw_of(boss.spawn_matrix));
    Mungo::reset_parts(objects, boss, 10.0f, true);
    command_boss_door(objects, boss, "backDoor", kLvl3DoorOpening);
    boss.solid = 1;
    Mungo::set_phase(boss, 1);
}

// The hero in the enter trigger: each entry slower and weaker, the door opens.
void start_fight(ObjectWorld& objects, LevelObject& boss, const World& world, const Float3& h) {
    if (world.health == 0 || !objects.point_in_area(boss.properties.get_int("enterTrigger"), h)) return;
    const std::uint32_t n = boss.words[kMungoEntries];
    // n counts earlier entries: the first three attempts run at level 3, the next two at 2, the
    // next two at 1 and the rest at 0. The fourth has n = 3, so level 2, speed 0.9 and 337.5
    // health.
    const std::uint32_t level = n < 3 ? 3 : n < 5 ? 2 : n < 7 ? 1 : 0;
    set_speed_level(boss, level);
    set_return_state(boss, 6);
    boss.words[kMungoEntries] = n + 1;
    boss.set_word_f32(kMungoMaxHealth, kMungoSpeeds[level] * kMungoFullHealth);
    boss.set_word_f32(kMungoHealth, kMungoSpeeds[level] * kMungoFullHealth);
    command_boss_door(objects, boss, "door", kLvl3DoorOpening);
    Mungo::set_phase(boss, 2);
}

// The turn on the spot toward the hero, inside the turn clip's window.
void turn_to_hero(const ObjectWorld& objects, LevelObject& boss, const MungoView& v, float dt) {
    // The sign tells which way round the hero is: at yaw 0 with the hero at dx = 3 it is -3, so
    // clip 22 plays and the yaw grows. The test on the clip keeps this choice until the state
    // ends.
    if (boss.clip != 21 && boss.clip != 22) play(boss, v.s * v.dz - v.c * v.dx >= 0.0f ? 21 : 22, 1);
    const float length = clip_duration(objects, boss);
    const float u = length > 0.0f ? std::fmod(boss.clip_time, length) : 0.0f;
    const float from = boss.clip == 21 ? 0.5f : 0.23333333f;
    const float to = boss.clip == 21 ? 0.8333333f : 0.56666666f;
    // A clip too short to hold a tick of its turning window turns throughout.
    const bool whole_clip = std::min(to, length) - from < dt;
    if (whole_clip || (u >= from && u <= to)) {
        aim_at(boss, v.p, v.h[0], v.h[2], 4.0f, dt);
        // The facing is the cosine measured before this tick's turn; 0.96 is about 16 degrees off.
        if (v.facing >= 0.96f) Mungo::set_phase(boss, return_state(boss));
    }
}

// The wind-up; every 6 s a side-step 5 units beside the hero onto ground, sides in turn.
void wind_up(LevelObject& boss, const World& world, const MungoView& v, bool clip_done, float dt) {
    if (boss.word_f32(kMungoRepos) >= 6.0f) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const float side = (boss.words[kMungoFlags] & 2u) ? 5.0f : -5.0f;
            // The side flips before the ground test, so a miss tries the other side next. Two
            // misses restore the bit, the wind-up goes on, and the still expired clock tries again
            // next tick.
            boss.words[kMungoFlags] ^= 2u;
            // The offset is at right angles to the line from boss to hero: with the hero 10 units
            // ahead along z, side -5 gives a point 5 units along negative x from the hero. The ray
            // then looks for ground 1.5 units above and below the arena height.
            const float cx = v.h[0] + (v.dz / v.d) * side, cz = v.h[2] - (v.dx / v.d) * side;
            if (world.collision.ray_cast({cx, 17.7f, cz}, {cx, 14.700001f, cz}).hit) {
                boss.set_word_f32(kMungoDodge, cx);
                boss.set_word_f32(kMungoDodge + 1, cz);
                set_return_state(boss, 8);
                Mungo::set_phase(boss, 35);
                return;
            }
        }
    }
    // Takes back part of the tick's clip time to stretch the wind-up: 0.3 x dt at level 0, nothing
    // at level 3.
    boss.clip_time += (kMungoSpeeds[speed_level(boss)] - 1.0f) * dt;
    aim_at(boss, v.p, v.h[0], v.h[2], 2.0f, dt);
    if (clip_done) Mungo::set_phase(boss, 9);
}

// The sweep: in its first half second the segment from the boss to its hand hits the hero once.
void sweep(const ObjectWorld& objects, LevelObject& boss, World& world, const MungoView& v, bool clip_done,
           float dt) {
    const Float3& p = v.p;
    const Float3& h = v.h;
    aim_at(boss, p, h[0], h[2], 1.0f, dt);
    if (boss.clip_time <= 0.5f && !(boss.words[kMungoFlags] & 1u) && world.health > 0) {
        const Float3 k = mungo_hand_position(objects, boss);
        if (world.debug.boss) {
            const float rx = k[0] - p[0], rz = k[2] - p[2];
            std::printf("MungoHand: t=%.2f hand=%.2f,%.2f,%.2f reach=%.2f\n", boss.clip_time, k[0], k[1], k[2],
                        std::sqrt(rx * rx + rz * rz));
        }
        const Float3 centre{h[0], h[1] + 1.0f, h[2]};
        const Float3 seg{k[0] - p[0], k[1] - p[1], k[2] - p[2]};
        const Float3 rel{centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]};
        const float len2 = seg[0] * seg[0] + seg[1] * seg[1] + seg[2] * seg[2];
        // Finds the point of the segment nearest the hero's centre, clamped to its ends. A
        // zero-length segment, as when the hand falls back to the boss's position, tests the
        // distance to the boss itself.
        const float t = len2 <= 1e-6f
                            ? 0.0f
                            : std::clamp((rel[0] * seg[0] + rel[1] * seg[1] + rel[2] * seg[2]) / len2, 0.0f, 1.0f);
        const float ex = rel[0] - t * seg[0], ey = rel[1] - t * seg[1], ez = rel[2] - t * seg[2];
        // Example relative to the boss: hand (4, 1, 0) and centre (3, 1, 0.5) give t = 13/17 and a
        // squared distance of about 0.31, a hit.
        if (ex * ex + ey * ey + ez * ez <= 1.0f) {
            boss.words[kMungoFlags] |= 1u;
            world.damage_hero(mungo_sweep_damage(objects.catalog), p, false);
        }
    }
    if (clip_done) {
        set_return_state(boss, 6);
        // A hero still near and in front gets another wind-up; otherwise the boss turns first and
        // then goes on to state 6.
        Mungo::set_phase(boss, v.facing >= 0.96f && v.q < 50.0f ? 8 : 5);
    }
}

}  // namespace

void Mungo::update(ObjectWorld& objects, LevelObject& boss, World& world, float dt) {
    MungoView v;
    v.p = boss.position();
    v.h = objects.hero_position;
    v.dx = v.h[0] - v.p[0];
    v.dz = v.h[2] - v.p[2];
    v.q = v.dx * v.dx + v.dz * v.dz;
    // The floor keeps d at 0.001 or more, so the divisions by d hold even when the hero stands
    // exactly on the boss.
    v.d = std::sqrt(std::max(v.q, 1e-6f));
    const float yaw = yaw_of(boss.matrix);
    v.s = std::sin(yaw);
    v.c = std::cos(yaw);
    v.facing = (v.s * v.dx + v.c * v.dz) / v.d;
    const Float3& p = v.p;
    const Float3& h = v.h;
    const float d = v.d;
    const float duration = clip_duration(objects, boss);
    // A looping clip never counts as done, so states that play one need another way out.
    const bool clip_done = boss.loop == 0 && boss.clip_time >= duration - 0.001f;

    boss.set_word_f32(kMungoStateTime, boss.word_f32(kMungoStateTime) + dt);
    boss.set_word_f32(kMungoRepos, boss.word_f32(kMungoRepos) + dt);

    // Pushes the hero straight out to 2.75 units: at a distance of 2 the push is 0.75.
    if (boss.solid && world.health > 0 && d < 2.75f && std::fabs(h[1] - p[1]) < 4.0f)
        world.carry_hero({(v.dx / d) * (2.75f - d), 0.0f, (v.dz / d) * (2.75f - d)});

    const std::uint8_t state = boss.state;
    // States 36 and 38 are left out, so a hero who dies after the boss is beaten does not bring it
    // back. Returning here also makes the hero's death win over a hit in the same tick.
    if (state >= 2 && state <= 35 && world.health == 0) {
        reset_fight(objects, boss);
        return;
    }

    float health = boss.word_f32(kMungoHealth);
    // NaN is turned away because it would pass through the clamp and stay in the health word.
    if (const ObjectHit* hit = objects.hit_of(boss); hit && health > 0.0f && state >= 6 && state <= 35 &&
                                                     !std::isnan(hit->amount)) {
        const float max_health = boss.word_f32(kMungoMaxHealth);
        health = std::clamp(health - hit->amount, 0.0f, max_health);
        boss.set_word_f32(kMungoHealth, health);
        const float f = health / max_health;
        // The phase follows the share of health left: 180 of 375 is 0.48, which gives 2.
        boss.words[kMungoPhase] = f <= 0.0f ? 4 : f <= 0.25f ? 3 : f <= 0.5f ? 2 : f <= 0.75f ? 1 : 0;
    }

    if (health <= 0.0f && state >= 5 && state <= 35) {
        boss.targetable = 0;
        boss.solid = 0;
        set_phase(boss, 36);
        return;
    }

    switch (state) {
        case 1: start_fight(objects, boss, world, h); break;
        case 2:
            // The amount reaches 10 after 4 s, just as the state ends.
            reset_parts(objects, boss, std::min(boss.word_f32(kMungoStateTime) * 2.5f, 10.0f), false);
            if (boss.word_f32(kMungoStateTime) >= 4.0f) set_phase(boss, 3);
            break;
        case 3:
            if (!clip_done) break;
            command_boss_door(objects, boss, "backDoor", kLvl3DoorClosing);
            set_phase(boss, 4);
            break;
        case 4:
            if (!clip_done) break;
            set_return_state(boss, 6);
            boss.targetable = 1;
            set_phase(boss, 5);
            break;
        case 5: turn_to_hero(objects, boss, v, dt); break;
        case 6:
            // Being within about 7.07 units cuts this state short at any tick; only a distant hero
            // makes it wait for its clip.
            if (v.q <= 50.0f)
                set_phase(boss, 9);
            else if (clip_done)
                set_phase(boss, 7);
            break;
        case 7:
            if (clip_done)
                set_phase(boss, 9);
            else
                walk_to(objects, boss, p, h[0], h[2], 50.0f, dt);
            break;
        case 8: wind_up(boss, world, v, clip_done, dt); break;
        case 9: sweep(objects, boss, world, v, clip_done, dt); break;
        case 35: {
            const bool arrived = walk_to(objects, boss, p, boss.word_f32(kMungoDodge), boss.word_f32(kMungoDodge + 1),
                                         0.1f, dt);
            if (arrived || clip_done) set_phase(boss, return_state(boss));
            break;
        }
        case 36: {
            const float u = std::min(boss.word_f32(kMungoStateTime) / 0.6666667f, 1.0f);
            reset_parts(objects, boss, (1.0f - level3_smoothstep(u)) * 10.0f, true);
            if (clip_done) {
                command_boss_door(objects, boss, "backDoor", kLvl3DoorOpening);
                // Set directly so that the death clip stays in place; 38 has no case below, so the
                // boss stays as it is.
                boss.state = 38;
                boss.set_word_f32(kMungoStateTime, 0.0f);
            }
            break;
        }
        default: break;
    }
}

}  // namespace pel
