/*
 * Places the level's enemies and runs their behaviour each tick. spawn_enemies matches level
 * instances to enemy types by class id and stores the pointers that update_enemies reads later, so
 * it has to run first. update_enemies passes an enemy through a chain of skips, gathers what it
 * perceives into EnemySenses, then hands it to a scripted path, the junk routine or the state
 * switch. Timers and the strike flag live in Enemy, and set_state restarts them together. Results
 * leave through damage_hero, the projectiles list and audio_events.
 */
#include <algorithm>
#include <cmath>

#include "formats/property_block.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "world/collision_mesh.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kActivityRange = 70.0f;
constexpr float kSoundRange = 18.0f;
constexpr float kDefaultAlertRadius = 10.0f;
// Applied to the type's height without the enemy's own scale: height 1.1 puts the eye 0.77 above
// the feet.
constexpr float kEyeFactor = 0.7f;
constexpr float kAimHeight = 0.65f;
constexpr float kSightHeight = 3.0f;
constexpr float kWalkIn = 0.85f;
// Lets a strike still land on a hero who stepped back a little after it began: reach 1.3 hits
// below 1.55.
constexpr float kStrikeMargin = 0.25f;
constexpr float kAttackCooldown = 0.6f;
constexpr float kShotSpeed = 12.0f;
constexpr float kShotLife = 3.0f;
constexpr float kEnemyGravity = 22.0f;
constexpr float kCapsuleRadius = 0.23f;
constexpr float kCapsuleHeight = 1.15f;
// The probe runs from 0.65 above the feet to 1.5 below them, so ground within that span counts as
// reachable.
constexpr float kProbeAbove = 0.65f;
constexpr float kProbeBelow = 1.5f;
constexpr float kWaterMargin = 0.3f;

// An absent clip counts as zero seconds, so a state that waits for its clip to end is left at once
// instead of hanging.
float clip_duration(const AnimClip* clip) { return clip ? clip->duration : 0.0f; }

// Clearing hit_done here is what allows the next attack to strike again. The cooldown is left
// alone, so it survives the change back to chase.
void set_state(Enemy& e, EnemyState state) {
    e.state = state;
    e.state_time = 0.0f;
    e.hit_done = 0;
}

RayHit ground_probe(const CollisionMesh& mesh, const Float3& feet) {
    return mesh.ray_cast({feet[0], feet[1] + kProbeAbove, feet[2]}, {feet[0], feet[1] - kProbeBelow, feet[2]});
}

// The first area with the id (the last with `last`), or null.
const LevelArea* find_area(const LevelData* level, std::uint32_t id, bool last = false) {
    if (level == nullptr) return nullptr;
    const LevelArea* found = nullptr;
    for (const LevelArea& area : level->content.areas) {
        if (area.id != id) continue;
        found = &area;
        if (!last) break;
    }
    return found;
}

// What an enemy knows of the hero this tick.
struct EnemySenses {
    float dx = 0.0f;  // to the perceived hero
    float dz = 0.0f;
    float dist = 0.0f;
    Float3 eye{};
    Float3 aim{};
    bool sight = false;
    // Judged from the hero's real position, while dx, dz and dist use the perceived one.
    bool in_area = false;
};

// A scripted path: the walk to its next point once the hero is in its trigger area.
void follow_path(World& w, Enemy& e, const EnemyType& type, float dt) {
    if (e.path_trigger != 0 && w.level != nullptr) {
        // The last area with the trigger's id decides.
        const LevelArea* area = find_area(w.level, e.path_trigger, true);
        // Until the hero stands in the area, or if the level has no such area, the enemy waits
        // here and its other behaviour stays suspended.
        if (area == nullptr || !area->contains(w.position[0], w.position[1], w.position[2])) return;
        // Cleared once met, so a hero who leaves the area again does not halt the walk.
        e.path_trigger = 0;
    }
    const Float3 p = e.path[e.path_index];
    const Float3 to{p[0] - e.position[0], p[1] - e.position[1], p[2] - e.position[2]};
    const float d = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    const float s = dt * type.speed;
    // Including this tick's step in the test prevents overshooting: with a step of 0.05, anything
    // within 0.10 of the point snaps onto it. The next point is begun on the following tick.
    if (d > s + 0.05f) {
        // Moves straight in three dimensions without collision or gravity, so the path points
        // themselves must be clear of obstacles.
        for (int k = 0; k < 3; ++k) e.position[k] += to[k] / d * s;
        e.heading = std::atan2(to[0], to[2]);
    } else {
        e.position = p;
        e.path_index += 1;
    }
    e.velocity = {};
    // The state is reset only when it differs, so the chase clip's timer keeps running. A hit
    // taken on the way is overridden here too.
    if (e.state != EnemyState::chase) set_state(e, EnemyState::chase);
    // With the index at the end, the next tick falls through to the ordinary behaviour.
    if (e.path_index == e.path.size()) e.home = e.position;
}

// A junk pile: it strikes a hero close in front of it, or when provoked.
void update_junk(World& w, Enemy& e, const EnemyType& type, const AnimClip* clip, bool hero_alive) {
    const float hx = w.position[0] - e.position[0];
    const float hy = w.position[1] - e.position[1];
    const float hz = w.position[2] - e.position[2];
    const float d2 = hx * hx + hz * hz;
    const float d = std::sqrt(d2);
    // Cosine of the angle between heading and hero, where heading 0 looks along +z. A hero at x 1,
    // z 1 gives 0.71 and is ignored; x 0.5, z 1 gives 0.89 and sets it off.
    const float facing = d > 0.001f ? (std::sin(e.heading) * hx + std::cos(e.heading) * hz) / d : 0.0f;
    const bool trigger =
        (hero_alive && std::fabs(hy) <= 10.0f && d2 <= 16.0f && d > 0.001f && facing >= 0.75f) || e.provoked != 0;
    // Spent on every tick, so a request that arrives together with a hit is lost to the hurt
    // branch below.
    e.provoked = 0;
    if (e.state == EnemyState::hurt) {
        set_state(e, EnemyState::idle);
        return;
    }
    if (e.state == EnemyState::attack) {
        // The swing starts at up to 4 units but lands only within about 2.2 (square root of 5),
        // inside the 0.4 to 1.4 second window. hit_done limits it to one hit per swing.
        if (e.hit_done == 0 && e.state_time >= 0.4f && e.state_time <= 1.4f && hero_alive && std::fabs(hy) <= 0.75f &&
            d2 <= 5.0f && d > 0.001f && facing >= 0.8f) {
            e.hit_done = 1;
            w.damage_hero(static_cast<std::uint32_t>(std::max(type.damage, 0)), e.position, false);
        }
        // The 1.6 second minimum outlasts the strike window even when the clip is shorter. While
        // the trigger holds, the swing restarts without leaving the attack state.
        if (e.state_time >= std::max(1.6f, clip_duration(type.state_clip(3)))) {
            e.state_time = 0.0f;
            e.hit_done = 0;
            if (!trigger) set_state(e, EnemyState::idle);
        }
    } else if (trigger) {
        set_state(e, EnemyState::attack);
    } else if (clip != nullptr && e.state_time >= clip->duration) {
        e.state_time = 0.0f;
    }
}

// The chase: lost sight ends it, reach starts the attack, else a walk towards the hero on
// walkable ground above the water.
void chase_hero(World& w, Enemy& e, const EnemyType& type, const AnimClip* clip, const EnemySenses& sense, float dt) {
    const float dist = sense.dist;
    // Giving up at 1.5 times the waking radius keeps an enemy on the edge from flickering between
    // states: woken inside 10, it lets go beyond 15. An enemy bound to an area stops as soon as
    // the hero is outside it.
    const bool lost = e.detect_area == 0 ? (!sense.sight || dist > 1.5f * e.alert_radius) : !sense.in_area;
    if (lost) {
        set_state(e, EnemyState::idle);
        return;
    }
    e.heading = std::atan2(sense.dx, sense.dz);
    if (dist <= type.reach && e.cooldown <= 0.0f) {
        set_state(e, EnemyState::attack);
        return;
    }
    // Stops a little inside reach, so the next attack can start when the cooldown ends. It also
    // keeps dist above zero for the divisions, since reach is positive.
    if (dist > kWalkIn * type.reach) {
        const float ux = sense.dx / dist, uz = sense.dz / dist;
        const float sx = ux * type.speed * dt, sz = uz * type.speed * dt;
        // Enemies that hold their height, or have no ground under them, slide horizontally without
        // collision.
        if (e.y_floor != 0 || !ground_probe(w.collision, e.position).hit) {
            e.position[0] += sx;
            e.position[2] += sz;
            e.velocity = {};
        } else {
            // Looks one step ahead before moving. With no ground there, a slope too steep, or
            // ground more than 0.3 under the water surface, the enemy stays put but keeps facing
            // the hero.
            const RayHit ahead = ground_probe(w.collision, {e.position[0] + sx, e.position[1], e.position[2] + sz});
            if (ahead.hit && ahead.normal[1] > kWalkableNormalY &&
                (w.has_water == 0 || ahead.point[1] > w.water_surface - kWaterMargin)) {
                e.velocity[0] = ux * type.speed;
                e.velocity[2] = uz * type.speed;
                // Gravity adds to the vertical speed left from the last tick, while both
                // horizontal parts are set afresh.
                e.velocity[1] -= kEnemyGravity * dt;
                bool grounded_now = e.grounded != 0;
                w.collision.move_with_step_up(e.position, e.velocity, dt, grounded_now, kCapsuleRadius, kCapsuleHeight);
                e.grounded = grounded_now ? 1 : 0;
            }
        }
    }
    if (clip != nullptr && e.state_time >= clip->duration) e.state_time = 0.0f;
}

// The attack: a strike at the clip's ATTACK event, or, for the shooters (kind 2), a shot at
// each FIRE event; then the cooldown and the chase again.
void attack_hero(World& w, Enemy& e, const EnemyType& type, const EnemySenses& sense, float t0, float dt) {
    const AnimClip* attack = type.state_clip(3);
    if (type.kind != 2) {
        // Without an ATTACK event the blow falls halfway through the clip: a 1.2 second clip
        // strikes at 0.6.
        float strike = clip_duration(attack) / 2.0f;
        if (attack != nullptr)
            for (const AnimEvent& ev : attack->events)
                if (ev.name == "ATTACK" || ev.name == "attack") {
                    strike = ev.time;
                    break;
                }
        // Tested with >= rather than a time window, so a long tick cannot jump over the strike.
        // The flag is set before the range test, which makes a miss use up the swing as well.
        if (e.hit_done == 0 && e.state_time >= strike) {
            e.hit_done = 1;
            const float rx = w.position[0] - e.position[0], rz = w.position[2] - e.position[2];
            const float margin = type.reach + kStrikeMargin;
            // Both the perceived and the real distance must be in range, so a blow aimed at a
            // wrongly perceived spot does no harm.
            if (sense.sight && sense.dist < margin && std::sqrt(rx * rx + rz * rz) < margin)
                w.damage_hero(static_cast<std::uint32_t>(std::max(type.damage, 0)), e.position, false);
        }
        if (e.state_time >= clip_duration(attack)) {
            e.cooldown = kAttackCooldown;
            set_state(e, EnemyState::chase);
        }
        return;
    }
    const Float3& eye = sense.eye;
    const Float3& aim = sense.aim;
    float end = clip_duration(attack);
    if (attack != nullptr)
        for (const AnimEvent& ev : attack->events) {
            if (ev.name != "FIRE") continue;
            // Keeps the state alive long enough for an event at the very end of the clip. With
            // clip and event at 1.0 and ticks of 0.1, ending at 1.0 would leave before the tick
            // starting there could fire.
            end = std::max(end, ev.time + dt);
            // The half-open interval assigns an event time to a single tick, so no shot is
            // doubled. If the hero is out of sight at that moment, the shot is dropped.
            if (ev.time >= t0 && ev.time < t0 + dt && sense.sight) {
                Projectile shot;
                shot.position = eye;
                const Float3 dir = normalize({aim[0] - eye[0], aim[1] - eye[1], aim[2] - eye[2]}, kUnitY, kDirectionMinLength);
                shot.velocity = {dir[0] * kShotSpeed, dir[1] * kShotSpeed, dir[2] * kShotSpeed};
                shot.life = kShotLife;
                shot.hostile = 1;
                shot.hit_fraction = 1.0f;
                w.projectiles.push_back(shot);
            }
        }
    if (e.state_time >= end) {
        e.cooldown = kAttackCooldown;
        set_state(e, EnemyState::chase);
    }
}

}  // namespace

// Keeps pointers to both arguments, not copies, so they must outlive the updates. Enemies refer to
// their type by index, so enemy_types must not be reordered afterwards.
void World::spawn_enemies(const LevelData& level_data, const ActorAssets& actors) {
    actor_assets = &actors;
    level = &level_data;
    enemies.clear();
    const std::vector<LevelClass>& classes = level_data.content.classes;
    for (const LevelInstance& instance : level_data.content.instances) {
        const LevelClass* cls = class_of(instance, classes);
        if (cls == nullptr) continue;  // a bad class index makes no enemy
        std::size_t t = 0;
        while (t < actors.enemy_types.size() && actors.enemy_types[t].class_id != cls->class_id) ++t;
        if (t == actors.enemy_types.size()) continue;
        const auto& m = instance.transform;
        // A placement at exactly the origin is taken as unplaced.
        if (m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f) continue;
        const EnemyType& type = actors.enemy_types[t];

        Enemy e;
        e.type = static_cast<std::uint32_t>(t);
        e.health = static_cast<float>(type.health);
        e.uid = instance.uid;
        e.position = e.previous_position = e.home = {m[12], m[13], m[14]};
        // Uses the matrix's image of local +z; an identity matrix gives heading 0. The scale below
        // is the length of the x axis, which assumes uniform scaling.
        e.heading = e.previous_heading = std::atan2(m[8], m[10]);
        e.scale = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        e.alert_radius = kDefaultAlertRadius;

        const ClassRecord* record = actors.catalog ? actors.catalog->find_class(cls->class_id) : nullptr;
        const PropertyBlock props{instance.properties.data(), instance.properties.size(), record};
        const std::size_t size = instance.properties.size();
        auto radius_or_default = [](float r) { return std::isfinite(r) && r > 0.0f ? r : kDefaultAlertRadius; };
        // Byte offsets differ by kind, and a size test guards each raw read: a float at 68 needs
        // 72 bytes. Kind 1 reads no properties.
        switch (type.kind) {
        case 0:
            if (size >= 72) {
                const float s = props.get_f32_at(68);
                if (std::isfinite(s) && s > 0.0f) e.scale *= s;
            }
            break;
        case 2:
            if (size >= 72) e.alert_radius = radius_or_default(props.get_f32_at(68));
            if (size >= 92 && instance.properties[91] != 0) e.inactive = 1;
            break;
        case 3:
            if (size >= 68) e.alert_radius = radius_or_default(props.get_f32_at(64));
            break;
        case 4: {
            e.detect_area = props.get_int("detectArea");
            if (record != nullptr && record->find_property("yFloor")) e.y_floor = 1;
            if (record != nullptr && record->find_property("junkController")) {
                e.junk = 1;
                e.junk_controller = props.get_int("junkController");
                e.health = 1.0f;
            }
            const float s = props.get_float("scale");
            // The comparison also rejects NaN, and a property value of 0 leaves the scale from the
            // matrix unchanged.
            if (s > 0.05f && s < 20.0f) e.scale *= s;
            const float r = props.get_float("alertRadius");
            if (r > 0.5f) e.alert_radius = r;
            break;
        }
        default:
            break;
        }

        // Settles the enemy on walkable ground between 1 above and 4 below its placement, lifted
        // by 0.005. Otherwise it keeps the placed height and starts ungrounded.
        const RayHit hit = collision.ray_cast({e.position[0], e.position[1] + 1.0f, e.position[2]},
                                              {e.position[0], e.position[1] - 4.0f, e.position[2]});
        if (hit.hit && hit.normal[1] > kWalkableNormalY) {
            e.position[1] = e.previous_position[1] = e.home[1] = hit.point[1] + 0.005f;
            e.grounded = 1;
        }
        enemies.push_back(std::move(e));
    }
}

void World::update_enemies(float dt) {
    if (actor_assets == nullptr || enemies.empty()) return;
    const std::vector<EnemyType>& types = actor_assets->enemy_types;
    const bool hero_alive = health != 0;
    const Float3 hero = perceived_hero_position();

    for (Enemy& e : enemies) {
        // Recorded before the skips below, so an enemy that does not move this tick has equal
        // previous and current poses.
        e.previous_position = e.position;
        e.previous_heading = e.heading;
        if (e.inactive != 0 || e.type >= types.size()) continue;
        const EnemyType& type = types[e.type];
        const bool dead = e.state == EnemyState::dead;
        // A held enemy is released for good once it leaves idle, for instance when damage_enemy
        // puts it into hurt. Health of 1e9 or more keeps it held regardless.
        if (e.held_back != 0 && !dead) {
            if (e.state == EnemyState::idle || e.health >= 1e9f) continue;
            e.held_back = 0;
        }
        // The tick that brings the counter to zero is skipped too; the enemy acts again on the
        // next one.
        if (!dead && e.frozen > 0.0f) {
            e.frozen = std::max(e.frozen - dt, 0.0f);
            continue;
        }
        EnemySenses sense;
        sense.dx = hero[0] - e.position[0];
        sense.dz = hero[2] - e.position[2];
        sense.dist = std::sqrt(sense.dx * sense.dx + sense.dz * sense.dz);
        // Far enemies pause with their state timer and cooldown, though the freeze above still
        // runs down. Dead ones are exempt so that their clip time goes on.
        if (!dead && sense.dist > kActivityRange) continue;

        const std::uint32_t state = static_cast<std::uint32_t>(e.state);
        const AnimClip* clip = type.state_clip(state);
        const float t0 = e.state_time;
        e.state_time = t0 + dt;
        e.cooldown = std::max(e.cooldown - dt, 0.0f);
        if (clip != nullptr && sense.dist < kSoundRange)
            for (const AnimEvent& ev : clip->events)
                if (ev.sound != 0 && ev.time >= t0 && ev.time < t0 + dt) audio_events.push_back({ev.sound, 0, 0});
        if (dead) continue;

        if (e.path_index < e.path.size()) {
            follow_path(*this, e, type, dt);
            continue;
        }
        if (e.junk != 0) {
            update_junk(*this, e, type, clip, hero_alive);
            continue;
        }

        sense.eye = {e.position[0], e.position[1] + kEyeFactor * type.height, e.position[2]};
        sense.aim = {hero[0], hero[1] + kAimHeight, hero[2]};
        // The ray cast comes last, so it is paid for only when the hero is alive and close enough
        // in height.
        sense.sight = hero_alive && std::fabs(hero[1] - e.position[1]) < kSightHeight &&
                      !collision.ray_cast(sense.eye, sense.aim).hit;
        if (e.detect_area != 0 && hero_alive) {
            const LevelArea* area = find_area(level, e.detect_area);
            sense.in_area = area != nullptr && area->contains(position[0], position[1], position[2]);
        }

        switch (e.state) {
        case EnemyState::hurt:
            // Goes to chase without checking sight; chase_hero falls back to idle on the next tick
            // if the hero is lost.
            if (e.state_time >= clip_duration(type.state_clip(4))) set_state(e, EnemyState::chase);
            break;
        case EnemyState::idle:
            if (e.detect_area == 0 ? (sense.sight && sense.dist < e.alert_radius) : sense.in_area)
                set_state(e, EnemyState::alert);
            else if (clip != nullptr && e.state_time >= clip->duration)
                e.state_time = 0.0f;
            break;
        case EnemyState::alert:
            e.heading = std::atan2(sense.dx, sense.dz);
            if (e.state_time >= clip_duration(type.state_clip(1))) set_state(e, EnemyState::chase);
            break;
        case EnemyState::chase:
            chase_hero(*this, e, type, clip, sense, dt);
            break;
        case EnemyState::attack:
            attack_hero(*this, e, type, sense, t0, dt);
            break;
        case EnemyState::dead:
            break;
        }
    }
}

}  // namespace pel
