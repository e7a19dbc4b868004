// The level-3 main shaft: Lvl3Platform, the lifts it drives (Lvl3Elevator)
// and the bombs it drops (PODBomb), with their rows of the level-3 table.
#include <algorithm>
#include <cmath>

#include "formats/name_hash.h"
#include "math/vector.h"
#include "objects/handlers/level03_common.h"
#include "objects/handlers/level03_shaft.h"
#include "objects/handlers/mungo.h"
#include "world/world.h"

namespace pel {
namespace {

// Drives the whole shaft sequence from one state machine in Lvl3Platform, which looks up its
// lifts, bombs, fluid and bridge by uid from its properties on each use. The platform sinks with
// the hero, pausing for waves and dropping bombs, then crashes; the console starts a flood that
// leads into the climb. Bombs and lifts sit idle until the platform changes their state, after
// which their own updates take over. Progress lives in the handler words, and some words change
// meaning between states, so each state must reset them for the next.
constexpr std::uint32_t kShaftPlatformCount = 20;
constexpr float kShaftCarryRadius = 8.3f;
// The height sits just above lift 0, which flood puts at -89.2269, and 3 units above the fluid,
// reset to -92.
constexpr Float3 kClimbStart{36.922f, -89.0f, -9.418f};

// Counts the blast and shows it as a glow of that size.
void explode(ObjectWorld& objects, World& world, const Float3& at, float size, std::uint32_t sound) {
    // Deals no damage; a caller that wants to hurt the hero does so itself.
    ++objects.explosions;
    ObjectMarker m;
    m.kind = 0;
    m.a = at;
    m.size = size;
    m.colour = 0xff30a0ffu;
    objects.effects.push_back(m);
    world.push_sound(sound);
}

Float3 word3(const LevelObject& o, std::size_t x, std::size_t y, std::size_t z) {
    return {o.word_f32(x), o.word_f32(y), o.word_f32(z)};
}

void show(LevelObject& o) {
    o.visible = 1;
    // An object without collision of its own stays passable even when shown.
    o.solid = o.own_collision ? 1 : 0;
}

void hide(LevelObject& o) {
    o.visible = 0;
    o.solid = 0;
}

// Lift A and B.
Float3 lift_a(const LevelObject& lift) { return word3(lift, kLiftA, kLiftA + 1, kLiftA + 2); }
Float3 lift_b(const LevelObject& lift) { return word3(lift, kLiftB, kLiftB + 1, kLiftB + 2); }

// PODBomb ---------------------------------------------------------------------

// A bomb between its drop and its blast. Only a bomb that runs its own update
// can leave those states, so no other one holds the shaft up.
bool bomb_in_flight(const LevelObject& bomb) {
    return bomb.state >= 1 && bomb.state <= 3 && bomb.active && bomb.handler && bomb.handler->update;
}

}  // namespace

void PODBomb::init(ObjectWorld&, LevelObject& bomb, World&) {
    // State 0 makes update return at once, so the bomb waits until drop_bomb fills in its words
    // and sets state 1.
    bomb.state = 0;
    bomb.solid = 0;
    bomb.words[kBombTarget] = 0;
}

void PODBomb::update(ObjectWorld& objects, LevelObject& bomb, World& world, float dt) {
    const LevelObject* target = objects.find_object(bomb.words[kBombTarget]);
    if (!target || bomb.state < 1 || bomb.state > 3) return;
    // Read anew each tick because the platform goes on sinking while its bombs fall, hop and burn.
    const float ty = target->matrix[13];
    float t = bomb.word_f32(kBombT);
    switch (bomb.state) {
        case 1: {
            // Doubling dt makes the fall last half a second at most.
            t = std::min(t + dt * 2.0f, 1.0f);
            const float e = level3_smoothstep(t);
            const float sx = bomb.word_f32(kBombStartX), sy = bomb.word_f32(kBombStartY),
                        sz = bomb.word_f32(kBombStartZ);
            bomb.matrix[12] = sx + (bomb.word_f32(kBombDropEnd) - sx) * e;
            bomb.matrix[14] = sz + (bomb.word_f32(kBombDropEnd + 1) - sz) * e;
            // The extra factor t makes the height lag behind the sideways motion, so the bomb
            // drifts out first and drops steeply towards the end.
            bomb.matrix[13] = sy + e * (ty - sy) * t;
            if (bomb.matrix[13] <= ty + 0.25f || t >= 1.0f) {
                // Each phase counts from 0 again, as the same word serves the fall, the hops and
                // the fuse.
                t = 0.0f;
                bomb.state = 2;
            }
            break;
        }
        case 2:
            t += dt;
            if (t <= 1.0f) {
                const float e = level3_smoothstep(t);
                const float dx = bomb.word_f32(kBombDropEnd), dz = bomb.word_f32(kBombDropEnd + 1);
                bomb.matrix[12] = dx + (bomb.word_f32(kBombBounceEnd) - dx) * e;
                bomb.matrix[14] = dz + (bomb.word_f32(kBombBounceEnd + 1) - dz) * e;
                // 9.424778 is 3 pi, so one second holds three hops of height 0.5: the bomb peaks
                // at t = 1/6 and touches down at 1/3, 2/3 and 1.
                bomb.matrix[13] = ty + std::fabs(0.5f * std::sin(9.424778f * t));
            } else {
                t = 0.0f;
                bomb.state = 3;
            }
            break;
        case 3:
            // For its one-second fuse the bomb rests a quarter unit above the platform's origin
            // and sinks along with it.
            bomb.matrix[13] = ty + 0.25f;
            t += dt;
            if (t >= 1.0f) {
                // Leaving states 1 to 3 is also what lets drop_bombs carry on.
                bomb.state = 4;
                bomb.visible = 0;
                explode(objects, world, bomb.position(), 2.0f, kSoundBombBlast);
                // The blast reaches 2 units horizontally; a difference in height doesn't protect
                // the hero.
                if (horizontal_distance(objects.hero_position, bomb.position()) < 2.0f)
                    world.damage_hero(1, bomb.position(), false);
            }
            break;
        default: break;
    }
    bomb.set_word_f32(kBombT, t);
}

// Lvl3Elevator ----------------------------------------------------------------

void Lvl3Elevator::init(ObjectWorld& objects, LevelObject& lift, World&) {
    lift.state = 0;
    hide(lift);
    Float3 a = lift.position();
    // Without a path of exactly two points the lift runs straight up 15.6 units from where it was
    // placed.
    Float3 b{a[0], a[1] + 15.6f, a[2]};
    const LevelPath* path = objects.find_path(lift.properties.get_int("path"));
    if (path && path->points.size() == 2) {
        a = path->points[0];
        b = path->points[1];
        // Keeps A as the lower end, which the going-up flag and the choice of the nearer end rely
        // on.
        if (b[1] < a[1]) std::swap(a, b);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        lift.set_word_f32(kLiftA + i, a[i]);
        lift.set_word_f32(kLiftB + i, b[i]);
    }
    set_position(lift, a);
    lift.previous_matrix = lift.matrix;
    lift.set_word_f32(kLiftProgress, 0.0f);
    lift.set_word_f32(kLiftEnd, 0.0f);
}

void Lvl3Elevator::update(ObjectWorld& objects, LevelObject& lift, World& world, float dt) {
    // In states 0 and 1 the shaft moves the lift itself, so this update must keep its hands off.
    if (lift.state != 2 && lift.state != 3) return;
    const float radius = std::max(lift.properties.get_float("radius"), 1.0f);
    const bool on = hero_on_platform(objects, lift, radius, 0.0f);
    const Float3 a = lift_a(lift), b = lift_b(lift);
    if (lift.state == 2) {
        const float end = lift.word_f32(kLiftEnd);
        float target = end;
        if (on) {
            // A hero on the lift sends it to the other end, unless he has just arrived on it. He
            // must step off first, which clears the flag, or the lift would shuttle him back and
            // forth.
            if (lift.words[kLiftRode] == 0) target = 1.0f - end;
        } else {
            lift.words[kLiftRode] = 0;
            const bool one_way = lift.properties.get_byte("oneWay") != 0;
            // An empty lift goes to the end nearer the hero's height: with ends at 0 and 15.6 and
            // the hero at 9, it goes up, as 6.6 is less than 9. A tie picks A. An empty one-way
            // lift that has reached B stays there.
            if (!one_way || end < 0.5f) {
                const float hy = objects.hero_position[1];
                target = std::fabs(hy - b[1]) < std::fabs(hy - a[1]) ? 1.0f : 0.0f;
            } else {
                target = 1.0f;
            }
        }
        if (target != end) {
            lift.words[kLiftGoingUp] = target > 0.5f ? 1 : 0;
            lift.set_word_f32(kLiftProgress, 0.0f);
            lift.state = 3;
        }
        return;
    }
    // The lower limit keeps the division below away from zero.
    const float move_time = std::max(lift.properties.get_float("moveTime"), 0.1f);
    const float p = std::min(lift.word_f32(kLiftProgress) + dt / move_time, 1.0f);
    lift.set_word_f32(kLiftProgress, p);
    // Eases in and out: a quarter of the time gives 0.15625 of the way. Going down uses the
    // mirrored value 0.84375, as e always measures from A.
    float e = 3.0f * p * p - 2.0f * p * p * p;
    if (!lift.words[kLiftGoingUp]) e = 1.0f - e;
    const Float3 before = lift.position();
    const Float3 now{a[0] + (b[0] - a[0]) * e, a[1] + (b[1] - a[1]) * e, a[2] + (b[2] - a[2]) * e};
    set_position(lift, now);
    // The hero gets the lift's real displacement, sideways parts included, so sloping paths carry
    // him too. Whether he stands on it was tested before the move.
    if (on) world.carry_hero({now[0] - before[0], now[1] - before[1], now[2] - before[2]});
    if (p >= 1.0f) {
        lift.set_word_f32(kLiftEnd, lift.words[kLiftGoingUp] ? 1.0f : 0.0f);
        lift.words[kLiftRode] = on ? 1 : 0;
        lift.state = 2;
    }
}

// Lvl3Platform ----------------------------------------------------------------

void carry_hero(ObjectWorld& objects, LevelObject& platform, World& world, float dy) {
    // Tested before the platform moves, or the step itself could put the hero out of contact. The
    // descent calls this with a negative dy.
    const bool on = hero_on_platform(objects, platform, kShaftCarryRadius, 0.0f);
    platform.matrix[13] += dy;
    if (on) world.carry_hero({0.0f, dy, 0.0f});
}

bool shaft_wave_beaten(const ObjectWorld& objects, std::uint32_t uid, const World& world) {
    // The order matters: a gone uid or one that names no object counts as beaten, so an empty list
    // entry can't hold up the shaft, while an existing object that isn't an EnemyWave holds it
    // until it is gone.
    if (objects.is_gone(uid, world)) return true;
    for (const Enemy& e : world.enemies)
        if (e.uid == uid) return false;  // a live enemy named directly
    auto it = objects.object_by_uid.find(uid);
    if (it == objects.object_by_uid.end()) return true;
    const LevelObject& wave = objects.objects[it->second];
    if (!is_class(wave, "EnemyWave")) return false;
    // A wave whose members are all dead, missing or out of play can never end.
    for (std::uint32_t member : wave.members)
        for (const Enemy& e : world.enemies)
            if (e.uid == member && e.state != EnemyState::dead && !e.inactive) return false;
    return true;
}

namespace {

LevelObject* shaft_platform(ObjectWorld& objects, const LevelObject& shaft, std::uint32_t index) {
    return objects.find_object(shaft.properties.get_int("platforms", index));
}

void drop_bomb(ObjectWorld& objects, LevelObject& shaft, LevelObject& bomb) {
    bomb.visible = 1;
    bomb.active = 1;
    // Back to the spawn point in both matrices, so the bomb starts clean wherever it was before.
    bomb.matrix = bomb.previous_matrix = bomb.spawn_matrix;
    bomb.words[kBombTarget] = shaft.uid;
    const Float3 start{bomb.spawn_matrix[12], bomb.spawn_matrix[13], bomb.spawn_matrix[14]};
    bomb.set_word_f32(kBombStartX, start[0]);
    bomb.set_word_f32(kBombStartY, start[1]);
    bomb.set_word_f32(kBombStartZ, start[2]);
    const Float3& h = objects.hero_position;
    const float dx = start[0] - h[0], dz = start[2] - h[2];
    // The floor avoids dividing by zero when the bomb hangs straight above the hero.
    const float len = std::max(std::sqrt(dx * dx + dz * dz), 0.0001f);
    // Lands one unit short of the hero, on the bomb's side: an offset of (3, 4) gives a landing
    // point (0.6, 0.8) from him. The hops then end where he stood at the drop, so he can move
    // away.
    bomb.set_word_f32(kBombDropEnd, h[0] + dx / len);
    bomb.set_word_f32(kBombDropEnd + 1, h[2] + dz / len);
    bomb.set_word_f32(kBombBounceEnd, h[0]);
    bomb.set_word_f32(kBombBounceEnd + 1, h[2]);
    bomb.set_word_f32(kBombT, 0.0f);
    bomb.state = 1;
}

void start_shaft(ObjectWorld& objects, LevelObject& shaft) {
    // Empty list entries are skipped. Lifts also return to state 0, where climb expects to find
    // those it has yet to call.
    for (std::uint32_t i = 0; i < kShaftPlatformCount; ++i) {
        LevelObject* p = shaft_platform(objects, shaft, i);
        if (!p) continue;
        hide(*p);
        if (is_class(*p, "Lvl3Elevator")) p->state = 0;
    }
    if (LevelObject* bridge = objects.find_object(shaft.properties.get_int("bridge"))) hide(*bridge);
    shaft.state = 1;
}

void stop_for_waves(ObjectWorld& objects, LevelObject& shaft, World& world) {
    static constexpr const char* kLists[4] = {"stop1Waves", "stop2Waves", "stop3Waves", "stop4Waves"};
    const std::int32_t stop = std::clamp(shaft.word_i32(kShaftStop), 0, 3);
    const std::int32_t wave = shaft.word_i32(kShaftWave);
    const std::uint32_t uid = shaft.properties.get_int(kLists[stop], static_cast<std::uint32_t>(std::max(wave, 0)));
    std::int32_t beaten = wave;
    // Waves are taken in list order, at most one per tick; the index also counts those beaten.
    if (shaft_wave_beaten(objects, uid, world)) shaft.words[kShaftWave] = static_cast<std::uint32_t>(++beaten);
    // The first stop needs one wave and the others two. At stop 1, beating wave 0 stores 1 and
    // waits, and beating wave 1 stores 2 and moves on.
    if (beaten < (stop == 0 ? 1 : 2)) return;
    if (stop + 1 >= 4) {
        shaft.words[kShaftStop] = 4;
        shaft.state = 5;
        shaft.set_word_f32(kShaftTimer, 0.0f);
        shaft.set_word_f32(kShaftAux, 0.0f);
    } else {
        // The stop must advance before the descent resumes, since the platform is already below
        // the old height and would halt again at once.
        shaft.words[kShaftStop] = static_cast<std::uint32_t>(stop + 1);
        shaft.state = 2;
    }
}

void drop_bombs(ObjectWorld& objects, LevelObject& shaft, World& world, float dt) {
    const char* list = shaft.word_i32(kShaftBombset) == 0 ? "firstBombs" : "secondBombs";
    carry_hero(objects, shaft, world, -1.0f * dt);
    const float timer = shaft.word_f32(kShaftTimer) + dt;
    shaft.set_word_f32(kShaftTimer, timer);
    std::int32_t dropped = shaft.word_i32(kShaftBomb);
    // descend presets the timer to 1.75, so the first bomb falls on the first tick and the rest
    // follow 1.75 seconds apart. A missing bomb still uses up its turn.
    if (timer >= 1.75f && dropped < 4) {
        if (LevelObject* bomb = objects.find_object(shaft.properties.get_int(list, static_cast<std::uint32_t>(dropped))))
            drop_bomb(objects, shaft, *bomb);
        shaft.words[kShaftBomb] = static_cast<std::uint32_t>(++dropped);
        shaft.set_word_f32(kShaftTimer, 0.0f);
    }
    if (dropped < 4) return;
    // After the fourth drop the platform keeps sinking slowly until none of the set is in flight.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const LevelObject* bomb = objects.find_object(shaft.properties.get_int(list, i));
        if (bomb && bomb_in_flight(*bomb)) return;
    }
    // Advancing the set keeps descend from starting the same bombs again, as its height has been
    // passed.
    shaft.words[kShaftBombset] = static_cast<std::uint32_t>(shaft.word_i32(kShaftBombset) + 1);
    shaft.state = 2;
}

void descend(ObjectWorld& objects, LevelObject& shaft, World& world, float dt) {
    carry_hero(objects, shaft, world, -4.0f * dt);
    const float y = shaft.matrix[13];
    const std::int32_t bombset = shaft.word_i32(kShaftBombset);
    // Going by the two height tables, the order is stops at -4.1 and -14, bombs at -26, a stop at
    // -38.7, bombs at -49 and the last stop at -62.7. Testing with <= catches a height that a long
    // tick jumps over.
    if (bombset >= 0 && bombset <= 1 && y <= kShaftBombHeights[bombset]) {
        shaft.state = 4;
        shaft.set_word_f32(kShaftTimer, 1.75f);
        shaft.words[kShaftBomb] = 0;
        return;
    }
    const std::int32_t stop = shaft.word_i32(kShaftStop);
    if (stop >= 0 && stop < 4 && y <= kShaftStopHeights[stop]) {
        shaft.state = 3;
        shaft.words[kShaftWave] = 0;
    }
}

void lower_shaft(ObjectWorld& objects, LevelObject& shaft, World& world, float dt) {
    const Float3& h = objects.hero_position;
    // Once the hero has left the main shaft the platform drops three times as fast, and the count
    // below starts at a hero height under -84 rather than -92.
    if (!objects.point_in_area(shaft.properties.get_int("mainShaft"), h)) {
        carry_hero(objects, shaft, world, -12.0f * dt);
        if (h[1] >= -84.0f) return;
    } else {
        carry_hero(objects, shaft, world, -4.0f * dt);
        if (shaft.matrix[13] < -76.0f) objects.prompt = "Jump off the elevator, Vandrel!";
        if (h[1] >= -92.0f) return;
    }
    // Counts thirtieths of a second, so 20 takes two thirds of a second. Time already counted is
    // kept if the hero rises again.
    const float ticks = shaft.word_f32(kShaftAux) + dt * 30.0f;
    shaft.set_word_f32(kShaftAux, ticks);
    if (ticks >= 20.0f) {
        shaft.state = 6;
        // Must be zero, because crash reads the same word as its flag for having hit the bottom.
        shaft.set_word_f32(kShaftAux, 0.0f);
    }
}

void crash(ObjectWorld& objects, LevelObject& shaft, World& world, float dt) {
    // Zero means still falling. Setting the flag at -109 makes the blast happen once, and the
    // platform is hidden from then on.
    if (shaft.word_f32(kShaftAux) == 0.0f) {
        carry_hero(objects, shaft, world, -20.0f * dt);
        if (shaft.matrix[13] <= -109.0f) {
            hide(shaft);
            explode(objects, world, shaft.position(), 6.0f, kSoundCrash);
            shaft.set_word_f32(kShaftAux, 1.0f);
            shaft.set_word_f32(kShaftTimer, 0.0f);
        }
        return;
    }
    // Above -92 the hero waits one second for the console stage. At or below it he dies, and the
    // health test keeps one death from being counted on each tick.
    if (objects.hero_position[1] > -92.0f) {
        const float timer = shaft.word_f32(kShaftTimer) + dt;
        shaft.set_word_f32(kShaftTimer, timer);
        if (timer >= 1.0f) shaft.state = 7;
    } else if (world.health > 0) {
        ++objects.deaths;
        objects.death_by = shaft.uid;
        world.kill_hero();
    }
}

void console(ObjectWorld& objects, LevelObject& shaft) {
    if (!objects.point_in_area(shaft.properties.get_int("consoleArea"), objects.hero_position)) return;
    objects.prompt = "Activate console";
    if (!objects.action_pressed) return;
    if (LevelObject* fluid = objects.find_object(shaft.properties.get_int("fluidMoby"))) fluid->matrix[13] = -109.5f;
    if (LevelObject* lift = shaft_platform(objects, shaft, 0)) {
        show(*lift);
        lift->matrix[13] = -107.0f;
        // State 1 keeps the lift's own update idle while flood moves it.
        lift->state = 1;
    }
    shaft.set_word_f32(kShaftTimer, 0.0f);
    shaft.state = 8;
}

void flood(ObjectWorld& objects, LevelObject& shaft, World& world, float dt) {
    LevelObject* fluid = objects.find_object(shaft.properties.get_int("fluidMoby"));
    LevelObject* lift = shaft_platform(objects, shaft, 0);
    if (fluid) fluid->matrix[13] += 1.0f * dt;
    // The fluid needs 2.5 seconds from -109.5 to reach the lift at -107. The lift then climbs a
    // little faster, staying above the surface until the five seconds are up.
    if (lift && fluid && fluid->matrix[13] > -107.0f) lift->matrix[13] += 1.33f * dt;
    const float timer = shaft.word_f32(kShaftTimer) + dt;
    shaft.set_word_f32(kShaftTimer, timer);
    if (timer < 5.0f) return;
    world.teleport_hero(kClimbStart);
    if (fluid) fluid->matrix[13] = -92.0f;
    if (lift) {
        lift->matrix[13] = -89.2269f;
        lift->set_word_f32(kLiftEnd, 0.0f);
        // From here the lift's own update runs it, starting from its lower end.
        lift->state = 2;
    }
    // The first four entries are lifts, which appear when called; the static platforms for the
    // climb follow them.
    for (std::uint32_t i = 4; i < kShaftPlatformCount; ++i) {
        LevelObject* p = shaft_platform(objects, shaft, i);
        if (p && is_class(*p, "Lvl3StaticPlatform")) show(*p);
    }
    shaft.set_word_f32(kShaftFluidSpeed, 0.01f);
    shaft.set_word_f32(kShaftFluidVelocity, 0.0f);
    shaft.set_word_f32(kShaftGroundY, objects.hero_position[1]);
    // A negative value means the bridge hasn't been called yet.
    shaft.set_word_f32(kShaftBridgeProgress, -1.0f);
    shaft.state = 9;
}

// Halves away from zero, without a minimum; dt is at most 0.05 here.
int substeps(float dt) {
    // Counts steps of a sixtieth of a second: a dt of 0.05 gives 3, and one below 1/120 gives 0,
    // which leaves the fluid's speed unchanged for that tick.
    const float n = dt * 60.0f;
    return n > 0.0f ? static_cast<int>(std::lround(std::min(n, 600.0f))) : 0;
}

// Does three jobs each tick: raises the bridge at the top, lets the fluid chase the hero and
// brings up the lifts he calls. The order lets a called lift start from this tick's fluid height.
void climb(ObjectWorld& objects, LevelObject& shaft, World& world, float dt) {
    const Float3& h = objects.hero_position;
    LevelObject* fluid = objects.find_object(shaft.properties.get_int("fluidMoby"));
    LevelObject* bridge = objects.find_object(shaft.properties.get_int("bridge"));

    float progress = shaft.word_f32(kShaftBridgeProgress);
    if (!bridge || progress < 0.0f) {
        // Measured from the spawn point because the platform itself now lies at the bottom.
        const Float3 spawn{shaft.spawn_matrix[12], shaft.spawn_matrix[13], shaft.spawn_matrix[14]};
        if (h[1] > 10.0f && world.grounded && horizontal_distance(h, spawn) < 14.0f && fluid) {
            shaft.set_word_f32(kShaftBridgeProgress, 0.0f);
            // The start height is stored, so the bridge eases from a fixed point while the fluid
            // goes on rising.
            const float base = fluid->matrix[13] - 5.0f;
            shaft.set_word_f32(kShaftBridgeBase, base);
            if (bridge) {
                show(*bridge);
                bridge->matrix[13] = base;
            }
        }
    } else {
        progress = std::min(progress + dt, 1.0f);
        shaft.set_word_f32(kShaftBridgeProgress, progress);
        const float base = shaft.word_f32(kShaftBridgeBase);
        // Ends at 10.8, above the fluid's ceiling of 10. State 10 then stops the fluid too, as
        // update does nothing there.
        bridge->matrix[13] = base + (10.8f - base) * level3_smoothstep(progress);
        if (progress >= 1.0f) shaft.state = 10;
    }

    // Holds the last height stood on, so a jump doesn't change how fast the fluid follows.
    if (world.grounded) shaft.set_word_f32(kShaftGroundY, h[1]);

    if (fluid) {
        float& y = fluid->matrix[13];
        if (y >= 10.0f) {
            y = 10.0f;
        } else {
            const bool scripted = world.move_state == kMoveScripted || world.move_state == kMoveScriptedUse;
            const float f = scripted ? 0.5f : 1.0f;
            // The speed is per thirtieth of a second: 0.01 means 0.3 units a second and 0.1 means
            // 3. Scripted moves halve it.
            y = std::min(y + f * shaft.word_f32(kShaftFluidSpeed) * dt * 30.0f, 10.0f);
        }
        // The fluid hurries when the hero's footing is more than 3 units above it and slows once
        // it is close.
        const float target = shaft.word_f32(kShaftGroundY) - y <= 3.0f ? 0.010000001f : 0.10000001f;
        float speed = shaft.word_f32(kShaftFluidSpeed), velocity = shaft.word_f32(kShaftFluidVelocity);
        for (int i = substeps(dt); i > 0; --i) {
            // Eases the speed towards the target with damping. From 0.01 with a target of 0.1, the
            // first step adds 0.009 and the second about 0.0063. The new speed takes effect on the
            // next tick.
            velocity = std::clamp((target - speed) * 0.1f - velocity * 0.2f, -0.20000002f, 0.20000002f);
            speed += velocity;
        }
        shaft.set_word_f32(kShaftFluidSpeed, speed);
        shaft.set_word_f32(kShaftFluidVelocity, velocity);
    }

    // Each pair is a lift and the platform that calls it, as indices into the platforms list.
    static constexpr std::uint32_t kLifts[3][2] = {{1, 12}, {2, 17}, {3, 9}};
    for (const auto& pair : kLifts) {
        LevelObject* lift = shaft_platform(objects, shaft, pair[0]);
        if (!lift) continue;
        const Float3 a = lift_a(*lift);
        if (lift->state == 0) {
            const LevelObject* caller = shaft_platform(objects, shaft, pair[1]);
            if (!caller || !hero_on_platform(objects, *caller, 2.5f, 0.0f)) continue;
            show(*lift);
            // The lift emerges from the fluid, but no higher than A, or it would start above its
            // lower end.
            set_position(*lift, {a[0], fluid ? std::min(fluid->matrix[13], a[1]) : a[1], a[2]});
            lift->state = 1;
        } else if (lift->state == 1) {
            // The step is cut to the distance left, so the lift doesn't overshoot A before its own
            // update takes over in state 2.
            lift->matrix[13] += std::min(7.0f * dt, a[1] - lift->matrix[13]);
            if (lift->matrix[13] >= a[1]) {
                lift->set_word_f32(kLiftEnd, 0.0f);
                lift->state = 2;
            }
        }
    }
}

}  // namespace

void Lvl3Platform::init(ObjectWorld&, LevelObject& shaft, World&) {
    shaft.state = 0;
    // Clears the shaft's progress but leaves the trigger counter with the value it already has.
    for (std::size_t i = 0; i < kHandlerWords; ++i)
        if (i != kWordTriggerCounter) shaft.words[i] = 0;
}

void Lvl3Platform::update(ObjectWorld& objects, LevelObject& shaft, World& world, float dt) {
    switch (shaft.state) {
        case 0: start_shaft(objects, shaft); break;
        case 1:
            // Needs the hero both in the trigger area and on the platform, so it can't leave
            // without him.
            if (objects.point_in_area(shaft.properties.get_int("startTrigger"), objects.hero_position) &&
                hero_on_platform(objects, shaft, kShaftCarryRadius, 0.0f)) {
                shaft.words[kShaftStop] = 0;
                shaft.state = 2;
            }
            break;
        case 2: descend(objects, shaft, world, dt); break;
        case 3: stop_for_waves(objects, shaft, world); break;
        case 4: drop_bombs(objects, shaft, world, dt); break;
        case 5: lower_shaft(objects, shaft, world, dt); break;
        case 6: crash(objects, shaft, world, dt); break;
        case 7: console(objects, shaft); break;
        case 8: flood(objects, shaft, world, dt); break;
        case 9: climb(objects, shaft, world, dt); break;
        default: break;
    }
}

namespace {

// Lvl3StaticPlatform has no functions of its own; the shaft shows and hides it. The row order
// matches the one promised in the header.
constexpr ObjectClassHandler kShaftRows[] = {
    {"PODBomb", &PODBomb::init, &PODBomb::update, 1},
    {"Lvl3StaticPlatform", nullptr, nullptr, 1},
    {"Lvl3Elevator", &Lvl3Elevator::init, &Lvl3Elevator::update, 1},
    {"Lvl3Platform", &Lvl3Platform::init, &Lvl3Platform::update, 1},
    {"Mungo", &Mungo::init, &Mungo::update, 1},
};

}  // namespace

HandlerTable level03_shaft_class_handlers() { return {kShaftRows, std::size(kShaftRows)}; }

}  // namespace pel
