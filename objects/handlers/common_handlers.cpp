// The generic behaviours that any level may place: enemy waves and controllers,
// groups, moving and deadly objects, slides, teleporters, hookshot points and
// the movie and character-switch objects.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "objects/object_world.h"
#include "world/sound_ids.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kNoDelay = 0.00001f;

// Handler words of the behaviours below.
constexpr std::size_t kTimer = 0;     // f32 seconds (ticks for PlayerChange)
constexpr std::size_t kPreviousDone = 2;  // EnemyWave, after kWaveReleased
// The behaviours share the same few words of an object, so these indices are unique only within
// one class: word 0 is a timer, a counter, a speed or a saved x depending on the class.
constexpr std::size_t kCounter = 0;   // EnemyController
constexpr std::size_t kInside = 1;
constexpr std::size_t kSpeed = 0;     // MovedObject
constexpr std::size_t kAcceleration = 1;
constexpr std::size_t kRisen = 2;
constexpr std::size_t kHackTicks = 1;  // MovePlayerHack
constexpr std::size_t kSavedX = 0;     // MoviePlayerChange, words 0 to 2

std::uint32_t prop_u32(const LevelObject& o, const char* name) { return o.properties.get_int(name); }
float prop_f32(const LevelObject& o, const char* name) { return o.properties.get_float(name); }

bool hero_inside(const ObjectWorld& w, const LevelObject& o, const char* area_property) {
    return w.point_in_area(prop_u32(o, area_property), w.hero_position);
}

// The members are kept as uids, not pointers, and looked up again at each use. The list is made
// once at init, so an enemy linked later isn't in it.
void gather_linked_enemies(const ObjectWorld& w, LevelObject& o, const World& world) {
    o.members.clear();
    for (const Enemy& e : world.enemies)
        if (w.links_to(e.uid, o.uid)) o.members.push_back(e.uid);
}

// True for an empty list as well, so a caller to whom "no members" means something else must test
// for it first, as the enemy controller does.
bool all_members_gone(const ObjectWorld& w, const LevelObject& o, const World& world) {
    for (std::uint32_t uid : o.members)
        if (!w.is_gone(uid, world)) return false;
    return true;
}

// EnemyWave -------------------------------------------------------------------

void release_all(ObjectWorld& w, LevelObject& o) {
    for (std::uint32_t uid : o.members) w.set_uid_flag(uid, 1, 0);
    o.words[kWaveReleased] += static_cast<std::uint32_t>(o.members.size());
}

// Raises flag 1 on the members to hold them back; releasing a member clears it. A wave without a
// previousWave starts with that condition already met.
void wave_init(ObjectWorld& w, LevelObject& o, World& world) {
    gather_linked_enemies(w, o, world);
    for (std::uint32_t uid : o.members) w.set_uid_flag(uid, 1, 1);
    o.state = 0;
    o.set_word_f32(kTimer, prop_f32(o, "timer"));
    o.words[kWaveReleased] = 0;
    o.words[kPreviousDone] = prop_u32(o, "previousWave") == 0 ? 1 : 0;
}

// State 0: true when the wave may count this tick.
bool wave_ready(ObjectWorld& w, LevelObject& o, World& world) {
    const std::uint32_t destroyed = prop_u32(o, "destroyedMoby");
    // The gate opens when destroyedMoby is gone, or earlier if mobyToCheckState is set and the
    // object is active in exactly that state.
    if (destroyed != 0 && !w.is_gone(destroyed, world)) {
        const std::uint32_t wanted = prop_u32(o, "mobyToCheckState");
        const LevelObject* d = w.find_object(destroyed);
        if (!(wanted != 0 && d && d->active && d->state == wanted)) return false;
    }
    // Once met, this condition stays met. It is tested before the trigger, so the previous wave
    // can finish while the hero is still outside. Finished means missing or inactive or, when
    // prevWaveDestroyed is 0, merely fully released (state 3).
    if (!o.words[kPreviousDone]) {
        const LevelObject* prev = w.find_object(prop_u32(o, "previousWave"));
        o.words[kPreviousDone] = (!prev || !prev->active || (prop_u32(o, "prevWaveDestroyed") == 0 && prev->state == 3)) ? 1 : 0;
    }
    if (prop_u32(o, "trigger") != 0 && !hero_inside(w, o, "trigger")) return false;
    if (!o.words[kPreviousDone]) return false;
    const std::uint32_t controller = prop_u32(o, "enemyControllerToCheck");
    if (controller != 0) {
        std::uint64_t awake = 0;
        for (const Enemy& e : world.enemies)
            if (!e.held_back && e.state != EnemyState::dead && w.links_to(e.uid, controller)) ++awake;
        const std::uint32_t limit = prop_u32(o, "enemyInControllerCount");
        // The whole wave must fit under the limit beside the controller's living, released
        // enemies. With a limit of 6 and 4 members, 2 awake let the wave go and 3 make it wait.
        if (limit != 0 && limit < o.members.size() + awake) return false;
    }
    return true;
}

// State 0 waits for the conditions, 1 runs the start timer, 2 releases members one by one, and 3
// waits until all are gone. States 0 and 1 return early, so a wave released there is checked for
// its end on the next update at the earliest.
void wave_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    const float delay = prop_f32(o, "delayRandMax");
    const bool random_delay = std::fabs(delay) > kNoDelay;
    switch (o.state) {
        case 0:
            // A wave without enemies ends here and isn't counted in w.waves.
            if (o.members.empty()) {
                w.deactivate(o);
                return;
            }
            if (!wave_ready(w, o, world)) return;
            ++w.waves;
            if (o.word_f32(kTimer) > 0.0f) {
                o.state = 1;
            } else if (random_delay) {
                o.state = 2;
            } else {
                release_all(w, o);
                o.state = 3;
            }
            return;
        case 1:
            o.set_word_f32(kTimer, o.word_f32(kTimer) - dt);
            if (o.word_f32(kTimer) <= 0.0f) {
                if (random_delay) {
                    o.state = 2;
                    // A zero timer makes state 2 release its first member on the next update; the
                    // random delays come only between members.
                    o.set_word_f32(kTimer, 0.0f);
                } else {
                    release_all(w, o);
                    o.state = 3;
                }
            }
            return;
        case 2: {
            o.set_word_f32(kTimer, o.word_f32(kTimer) - dt);
            if (o.word_f32(kTimer) > 0.0f) break;
            // Counts the members still held back rather than trusting kWaveReleased, since a
            // member may have been freed or removed by other means.
            std::uint32_t held = 0;
            for (std::uint32_t uid : o.members) {
                const Enemy* e = w.find_enemy(world, uid);
                if (e && e->held_back) ++held;
            }
            if (held > 0) {
                const float pick_at = w.next_random() * static_cast<float>(held);
                // The minimum keeps the pick in range should the random number reach 1. With 3
                // held and a random value of 0.5, 1.5 is cut to 1 and the second held member is
                // released.
                const std::uint32_t pick = std::min(static_cast<std::uint32_t>(pick_at), held - 1);
                std::uint32_t n = 0;
                for (std::uint32_t uid : o.members) {
                    const Enemy* e = w.find_enemy(world, uid);
                    if (!e || !e->held_back) continue;
                    if (n++ == pick) {
                        w.set_uid_flag(uid, 1, 0);
                        ++o.words[kWaveReleased];
                        break;
                    }
                }
            }
            // With one held, it has just been released; with none, nothing was left to release.
            // Either way the wave is fully out.
            if (held < 2) o.state = 3;
            // The next pause is a random share of delayRandMax, drawn anew for each member.
            o.set_word_f32(kTimer, delay * w.next_random());
            break;
        }
        default: break;
    }
    if (o.state == 3 && (o.members.empty() || all_members_gone(w, o, world))) w.deactivate(o);
}

// EnemyController -------------------------------------------------------------

void enemy_controller_init(ObjectWorld& w, LevelObject& o, World& world) {
    gather_linked_enemies(w, o, world);
    o.words[kCounter] = 0;
    // Starts as inside, so a hero who begins outside the update area still leaves the enemies
    // running until the 30-update delay has passed.
    o.words[kInside] = 1;
}

void enemy_controller_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    // Repeats on each update while the hero stays in the trigger, unless destroyControllerToo ends
    // the controller after the first time.
    if (hero_inside(w, o, "destroyTrigger")) {
        for (std::uint32_t uid : o.members) {
            if (Enemy* e = w.find_enemy(world, uid)) {
                e->state = EnemyState::dead;
                e->health = 0;
                e->state_time = 1000000.0f;
            }
        }
        if (prop_u32(o, "destroyControllerToo") != 0) {
            w.deactivate(o);
            return;
        }
    }
    if (prop_u32(o, "updateArea") != 0) {
        const std::uint32_t inside = (hero_inside(w, o, "updateArea") || hero_inside(w, o, "updateArea2")) ? 1 : 0;
        // The hero must be on the other side for 30 updates in a row before the switch, and one
        // update back on the old side starts the count again. This keeps enemies from flickering
        // at the border. It counts updates, not seconds.
        if (inside == o.words[kInside]) {
            o.words[kCounter] = 0;
        } else if (++o.words[kCounter] >= 30) {
            o.words[kInside] = inside;
            o.words[kCounter] = 0;
        }
        // Flag 0 is 1 while the hero counts as outside. It is written to all members on each
        // update, so a value set elsewhere doesn't last.
        for (std::uint32_t uid : o.members) w.set_uid_flag(uid, 0, o.words[kInside] ? 0 : 1);
    }
    // A controller that never had members stays active.
    if (!o.members.empty() && all_members_gone(w, o, world)) w.deactivate(o);
}

// MobyGroup, MovedObject, DeathTrigger, MovePlayerHack ------------------------

void group_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    std::uint32_t listed = 0, gone = 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t uid = o.properties.get_int("mobysToCheck", i);
        if (uid == 0) continue;
        ++listed;
        if (w.is_gone(uid, world)) ++gone;
    }
    // The state is the number of listed objects gone, so other objects can wait for a partial
    // count through it: with 3 listed and 2 gone it is 2. A group with no entries stays active at
    // 0.
    o.state = static_cast<std::uint8_t>(gone);
    if (listed > 0 && gone == listed) w.deactivate(o);
}

// State 0 waits for the target to be gone, 1 rises, 2 is finished. Each change plays the rise
// sound event with a different second value.
void moved_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    if (o.state == 0) {
        if (w.is_gone(prop_u32(o, "target"), world)) {
            o.state = 1;
            world.audio_events.push_back({kSoundRise, 0, 0});
        }
        return;
    }
    if (o.state != 1) return;
    // Whole sub-steps of 1/60 s; the count is clamped before it becomes an integer.
    const float steps = std::clamp(std::nearbyint(dt * 60.0f), 1.0f, 600.0f);
    float speed = o.word_f32(kSpeed), acc = o.word_f32(kAcceleration);
    for (int i = 0; i < static_cast<int>(std::isnan(steps) ? 1.0f : steps); ++i) {
        // Eases the speed towards 1/30 unit per tick, which is 1 unit per second. From rest the
        // first two steps give about 0.0033 and 0.0057.
        acc = (1.0f / 30.0f - speed) * 0.1f - acc * 0.2f;
        speed += acc;
    }
    o.set_word_f32(kSpeed, speed);
    o.set_word_f32(kAcceleration, acc);
    const float risen = o.word_f32(kRisen);
    float rise = speed * dt * 30.0f;
    if (risen + rise >= 6.0f) {
        // The last step is cut so that the total is exactly 6 units: at 5.98 risen, a step of 0.05
        // becomes 0.02.
        rise = 6.0f - risen;
        o.state = 2;
        world.audio_events.push_back({kSoundRise, 1, 0});
    }
    o.matrix[13] += rise;
    o.set_word_f32(kRisen, risen + rise);
}

void death_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    // A nonzero word makes the trigger skip one update and is used up by it.
    if (o.words[kWordDeathSkip] != 0) {
        o.words[kWordDeathSkip] = 0;
        return;
    }
    if (world.health == 0) return;
    const std::uint32_t ignore = prop_u32(o, "ignoreAreas");
    // The ignored areas win over both the height limit and the kill areas.
    if (ignore != 0 && w.point_in_listed_areas(ignore, w.hero_position)) return;
    bool kill = w.hero_position[1] < prop_f32(o, "minYHeight");
    const std::uint32_t areas = prop_u32(o, "killAreas");
    if (areas != 0) {
        const bool inside = w.point_in_listed_areas(areas, w.hero_position);
        // With killHeroInTriggers set, being inside the areas kills; with it 0, the areas are the
        // permitted ground and leaving them kills.
        if (inside == (prop_u32(o, "killHeroInTriggers") != 0)) kill = true;
    }
    if (!kill) return;
    ++w.deaths;
    w.death_by = o.uid;
    // Cleared before the blow so that no invulnerable time is left over when damage_hero() is
    // called. The damage equals all the health the hero still has.
    world.invulnerable_time = 0.0f;
    world.damage_hero(world.health, world.position, false);
}

void hack_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    if (world.health == 0) return;
    const LevelArea* area = w.find_area(prop_u32(o, "area"));
    if (!area || !area->contains(w.hero_position[0], w.hero_position[1], w.hero_position[2])) return;
    // The push follows the area's z axis. Dividing by its length keeps the area's scale out of the
    // speed: with an axis of (0, 0, 4), speed 3 and dt 1/30, k is 0.025 and the hero moves 0.1.
    const Float3 dir{area->matrix[8], area->matrix[9], area->matrix[10]};
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // Rejects a collapsed axis, which would divide by zero, and a NaN length too.
    if (!(length >= 0.000001f)) return;
    const float speed = o.words[kWordSpeedOverride] != 0 ? o.word_f32(kWordOverrideSpeed) : prop_f32(o, "speed");
    const float k = speed * dt / length;
    world.carry_hero({dir[0] * k, dir[1] * k, dir[2] * k});
    ++o.words[kHackTicks];
}

// SlideController, Teleporter, Hookshot ---------------------------------------

void slide_init(ObjectWorld&, LevelObject& o, World&) { o.state = 0; }

void slide_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    // Without the first test the hero would be attached again on every update while sliding inside
    // the detect area.
    if (world.move_state == kMoveSlide || world.health == 0) return;
    const LevelPath* path = w.find_path(prop_u32(o, "path"));
    if (!path || path->points.size() < 2 || !hero_inside(w, o, "detectArea")) return;
    world.attach_slide(path->points, prop_f32(o, "slideSp"));
}

void teleporter_init(ObjectWorld& w, LevelObject& o, World&) {
    // Bits 8 to 15 of the subtype give the starting state, so 0x0100 starts open. A closed
    // teleporter with neither activation property opens at once, as nothing named there could open
    // it later.
    o.state = static_cast<std::uint8_t>(o.subtype >> 8);
    if (o.state == 0 && prop_u32(o, "activateTrigger") == 0 && prop_u32(o, "secretActivation") == 0) o.state = 1;
    if (o.state != 0) {
        w.play_clip(o, "Idle", 1);
    } else {
        w.play_clip(o, "Contract", 0);
    }
}

void teleporter_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    if (o.state == 0) {
        if (hero_inside(w, o, "activateTrigger")) {
            o.state = 1;
            w.play_clip(o, "Expand", 0);
        }
        return;
    }
    // Once a clip that doesn't loop, such as Expand, has run to its end, the looping Idle takes
    // over.
    if (const ObjectModel* m = w.model_of(o); m && !o.loop && o.clip >= 0 &&
                                              static_cast<std::size_t>(o.clip) < m->clips.size() &&
                                              o.clip_time >= m->clips[static_cast<std::size_t>(o.clip)].duration)
        w.play_clip(o, "Idle", 1);
    if (world.health == 0) return;
    const Float3 p = o.position();
    const float dx = w.hero_position[0] - p[0], dz = w.hero_position[2] - p[2];
    // The hero must stand in an upright cylinder of radius 0.7 reaching 1.5 above and below the
    // teleporter.
    if (!(std::sqrt(dx * dx + dz * dz) <= 0.7f) || !(std::fabs(w.hero_position[1] - p[1]) <= 1.5f)) return;
    const auto level = static_cast<std::int32_t>(prop_u32(o, "changeToLevel"));
    const std::uint32_t preferred_uid = prop_u32(o, "destinationPreferred");
    const LevelObject* preferred = w.find_object(preferred_uid);
    // The preferred destination is used only while it is open, meaning its state isn't 0;
    // otherwise the plain destination applies, open or not.
    const std::uint32_t dest_uid = preferred && preferred->state != 0 ? preferred_uid : prop_u32(o, "destination");
    const LevelObject* dest = w.find_object(dest_uid);
    if (!dest && level <= 0) return;
    w.prompt = "Teleport";
    if (!w.action_pressed) return;
    ++w.teleports;
    // A destination found in this level wins over changeToLevel. The level change is requested
    // only when no such object exists.
    if (!dest) {
        w.travel_request = level;
        return;
    }
    const Float3 to = dest->position();
    world.teleport_hero({to[0], to[1] + 0.1f, to[2]});
    // Arriving at a closed teleporter opens it, so the hero can use it from there even if its own
    // trigger was never entered.
    if (LevelObject* again = w.find_object(dest_uid); again && again->state == 0) {
        again->state = 1;
        w.play_clip(*again, "Idle", 1);
    }
}

void hookshot_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    if (o.words[kWordHookshotOff] != 0) return;
    HookshotTarget t;
    t.uid = o.uid;
    t.position = o.position();
    t.range = prop_f32(o, "range");
    t.rope_length = prop_f32(o, "ropeLength");
    t.swing = o.properties.get_byte("swing") != 0 ? 1 : 0;
    (void)w;
    world.hookshot_targets.push_back(t);
}

// Movie and character-switch objects ------------------------------------------

void movie_teleport_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    if (o.state != 0 || world.health == 0 || !hero_inside(w, o, "trigger")) return;
    // Leaving state 0 makes this happen once. The hero is moved in the same update that requests
    // the movie, so he is already at the object when play goes on.
    o.state = 2;
    w.movie_request = object_movie_path(w, o);
    place_hero_at_object(world, o);
}

void movie_player_change_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    if (o.state != 0 || world.gorbu_mode || world.health == 0 || !hero_inside(w, o, "trigger")) return;
    o.state = 1;
    w.movie_request = object_movie_path(w, o);
    // The movie is requested and the state used up even when switchPlayer names no object; only
    // the move and the change of character are skipped then.
    if (const LevelObject* target = w.find_object(prop_u32(o, "switchPlayer"))) {
        // The position is saved before the hero is moved, and the respawn point is taken after it,
        // so the robot respawns at the new place.
        for (std::size_t k = 0; k < 3; ++k) o.set_word_f32(kSavedX + k, world.position[k]);
        place_hero_at_object(world, *target);
        world.respawn_point = world.position;
        world.respawn_heading = world.heading;
        world.gorbu_mode = 1;
    }
}

void movie_button_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    // Started by the trigger counter rather than by an area, so the hero may be anywhere. The
    // negated comparison also rejects NaN.
    if (o.state != 0 || !(o.word_f32(kWordTriggerCounter) > 0.0f) || world.health == 0) return;
    o.state = 2;
    w.movie_request = object_movie_path(w, o);
    world.gorbu_mode = 0;
    place_hero_at_object(world, o);
}

// Runs at 30 ticks per second whatever the update rate, so a start value of 30 lasts one second.
bool run_timer(LevelObject& o, float dt) {
    o.set_word_f32(kTimer, o.word_f32(kTimer) - dt * 30.0f);
    return o.word_f32(kTimer) <= 0.0f;
}

// State 0 waits as the first character and 4 as the robot; 1, 2 and 3 are the timed stages of a
// change in either direction, 30 + 12 + 30 ticks or 2.4 seconds. The swap itself comes at the end
// of state 1.
void player_change_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    const bool robot = world.gorbu_mode != 0;
    switch (o.state) {
        case 0:
            // Follows a change of character made elsewhere, such as by MoviePlayerChange, without
            // running the timed stages. State 4 does the same in the other direction.
            if (robot) {
                o.state = 4;
            } else if (world.health > 0 && hero_inside(w, o, "switchTrigger")) {
                w.prompt = "Have Gorbu enter the hole in the wall";
                if (w.action_pressed) {
                    o.state = 1;
                    o.set_word_f32(kTimer, 30.0f);
                }
            }
            break;
        case 1:
            if (run_timer(o, dt)) {
                o.state = 2;
                o.set_word_f32(kTimer, 12.0f);
                // Uses the mode read at the start of this update, so it still names the character
                // being left. The mode changes on the next line even if the start object isn't
                // found.
                if (const LevelObject* at = w.find_object(prop_u32(o, robot ? "revertStartMatrix" : "switchStartMatrix")))
                    place_hero_at_object(world, *at);
                world.gorbu_mode = robot ? 0 : 1;
            }
            break;
        case 2:
            if (run_timer(o, dt)) {
                o.state = 3;
                o.set_word_f32(kTimer, 30.0f);
            }
            break;
        case 3:
            // The mode has already been swapped here, so the robot goes on to wait in 4 and the
            // other character in 0.
            if (run_timer(o, dt)) o.state = robot ? 4 : 0;
            break;
        case 4:
            if (!robot) {
                // Going back needs no button press, only that the robot stands in the revert
                // trigger.
                o.state = 0;
            } else if (world.health > 0 && hero_inside(w, o, "revertTrigger")) {
                o.state = 1;
                o.set_word_f32(kTimer, 30.0f);
            }
            break;
        default: break;
    }
}

// Classes with a null init depend on the state and words they already hold when their first update
// runs.
constexpr ObjectClassHandler kCommonHandlers[] = {
    {"EnemyWave", wave_init, wave_update, 0},
    {"EnemyController", enemy_controller_init, enemy_controller_update, 0},
    {"MobyGroup", nullptr, group_update, 0},
    {"MovedObject", nullptr, moved_update, 1},
    {"DeathTrigger", nullptr, death_update, 0},
    {"MovePlayerHack", nullptr, hack_update, 0},
    {"Teleporter", teleporter_init, teleporter_update, 1},
    {"SlideController", slide_init, slide_update, 0},
    {"Hookshot", nullptr, hookshot_update, 0},
    {"MovieTeleport", nullptr, movie_teleport_update, 0},
    {"MoviePlayerChange", nullptr, movie_player_change_update, 0},
    {"MovieButtonTriggered", nullptr, movie_button_update, 0},
    {"PlayerChange", nullptr, player_change_update, 0},
};

}  // namespace

HandlerTable common_class_handlers() { return {kCommonHandlers, std::size(kCommonHandlers)}; }

std::string level_movie_path(const ObjectWorld& objects, std::uint32_t letter_index) {
    // Only the letters A to Z exist, so a higher index gives an empty path. Level 3 with index 1
    // gives /VID/L03/03B.BIK; without a catalog the level counts as 0.
    if (letter_index > 25) return {};
    const std::uint32_t number = objects.catalog ? objects.catalog->level_number : 0;
    char text[64];
    std::snprintf(text, sizeof text, "/VID/L%02u/%02u%c.BIK", number, number, static_cast<char>('A' + letter_index));
    return text;
}

std::string object_movie_path(const ObjectWorld& objects, const LevelObject& object) {
    // The letter comes from bits 8 to 15 of the subtype: 0x0200 gives index 2, the letter C, and
    // 0xFF00 gives 255 and so an empty path.
    return level_movie_path(objects, (object.subtype >> 8) & 0xFFu);
}

void place_hero_at_object(World& world, const LevelObject& object) {
    const Float3 p = object.position();
    // Set down 0.05 above the object's origin, then turned to face along the object's z axis.
    // Callers that copy the position or heading into the respawn point must do so after this call.
    world.teleport_hero({p[0], p[1] + 0.05f, p[2]});
    world.heading = std::atan2(object.matrix[8], object.matrix[10]);
}

}  // namespace pel
