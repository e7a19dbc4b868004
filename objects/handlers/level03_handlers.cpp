// Level 3's handler table, and its rooms and platforms: the magnetic room, the
// showcases, the sinking platforms, the bolt-crank platforms and the deadly fluid.
#include <algorithm>
#include <array>
#include <iterator>

#include "formats/name_hash.h"
#include "objects/handlers/level03.h"
#include "objects/handlers/level03_common.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
namespace {

// Holds the per-frame logic of the level's rooms, cages and moving platforms, and builds the table
// that ties class names to their init and update functions. Each handler keeps its phase in the
// object's state byte and its numbers in the object's words, and reaches other objects by uid. The
// crank and the sinking platforms are coupled: the crank shifts and shows the platforms, and a
// resting sinking platform has its upper height updated with each shift.
constexpr std::size_t kCagedEnemy = 0;      // Lvl3Showcase
constexpr std::size_t kCrankProgress = 0;   // Lvl3BoltCranker
constexpr std::size_t kCrankEngaged = 1;
constexpr std::uint32_t kCrankPlatforms = 10;

void suppress(ObjectWorld& w, std::uint32_t uid) {
    if (LevelObject* t = w.find_object(uid)) t->words[kWordDeathSkip] = 1;
}

// The bolt crank platforms: a Hookshot point switched on or off, anything else shown or hidden.
void show_platform(LevelObject& p, bool shown) {
    // A hookshot point is switched by a word with the opposite sense, 1 meaning off.
    if (is_class(p, "Hookshot")) {
        p.words[kWordHookshotOff] = shown ? 0 : 1;
    } else {
        p.visible = shown ? 1 : 0;
        // A platform without collision of its own must not become solid just because it is shown.
        p.solid = shown && p.own_collision ? 1 : 0;
    }
}

// Moves every platform so that platform 0 stands at y; nothing without platform 0.
void place_platforms(ObjectWorld& w, const LevelObject& cranker, float y, bool shown) {
    const LevelObject* first = w.find_object(cranker.properties.get_int("platforms", 0));
    if (!first) return;
    // Taken once before the loop, because the loop moves platform 0 first. With platform 0 at -3
    // and y at 2, each platform rises by 5 and their relative heights stay the same.
    const float offset = y - first->matrix[13];
    for (std::uint32_t i = 0; i < kCrankPlatforms; ++i) {
        LevelObject* p = w.find_object(cranker.properties.get_int("platforms", i));
        if (!p) continue;
        show_platform(*p, shown);
        p->matrix[13] += offset;
        // Keeps the height to return to in step with the crank. A platform that is already in its
        // sinking cycle keeps the top it stored.
        if (p->state == 0 && is_class(*p, "Lvl3SinkingPlatform")) p->set_word_f32(kSinkTop, p->matrix[13]);
    }
}

void raise_platforms(ObjectWorld& w, const LevelObject& cranker, float e) {
    // The eased progress 0 to 1 maps to heights -3 to 7, so halfway platform 0 stands at 2.
    place_platforms(w, cranker, 10.0f * e - 3.0f, true);
}

}  // namespace

void magna_room_init(ObjectWorld& w, LevelObject& o, World&) {
    o.state = 0;
    suppress(w, o.properties.get_int("deathTrigger"));
}

// State 0 is outside, state 1 inside after passing a doorway. The skip word of the death trigger
// is set on each update outside and in the doorways; deeper in the room this handler leaves it
// alone. Leaving the update area returns to state 0.
void magna_room_update(ObjectWorld& w, LevelObject& o, World&, float) {
    const std::uint32_t trigger = o.properties.get_int("deathTrigger");
    const Float3& h = w.hero_position;
    const bool in_doorway =
        w.point_in_area(o.properties.get_int("doorway1"), h) || w.point_in_area(o.properties.get_int("doorway2"), h);
    if (o.state == 0) {
        suppress(w, trigger);
        if (in_doorway) o.state = 1;
    } else if (!w.point_in_area(o.properties.get_int("updateArea"), h)) {
        o.state = 0;
        suppress(w, trigger);
    } else if (in_doorway) {
        suppress(w, trigger);
    }
}

// A showcase is solid by its model and a target of the weapons, so a hit breaks it.
void showcase_init(ObjectWorld& w, LevelObject& o, World& world) {
    o.state = 0;
    o.solid = o.model >= 0 ? 1 : 0;
    o.targetable = 1;
    o.words[kCagedEnemy] = 0;
    for (Enemy& e : world.enemies) {
        if (!w.links_to(e.uid, o.uid)) continue;
        // The enemy stays held until the case breaks; showcase_update also treats a release from
        // elsewhere as a break.
        e.held_back = 1;
        o.words[kCagedEnemy] = e.uid;
    }
}

void showcase_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    if (o.state != 0) return;
    Enemy* caged = w.find_enemy(world, o.words[kCagedEnemy]);
    bool broken = w.point_in_area(o.properties.get_int("breakTrigger"), w.hero_position) || w.hit_of(o) ||
                  (caged && caged->held_back == 0);
    if (!broken) {
        // Looked up only if nothing else broke the case: it also breaks when the object named by
        // its wave's "destroyedMoby" is gone.
        const std::uint32_t wave = o.properties.get_int("enemyWave");
        if (wave != 0) {
            const std::uint32_t destroyed = w.properties_of(wave).get_int("destroyedMoby");
            broken = destroyed != 0 && w.is_gone(destroyed, world);
        }
    }
    if (!broken) return;
    o.state = 1;
    o.visible = 0;
    o.solid = 0;
    if (caged) caged->held_back = 0;
    ObjectMarker m;
    m.kind = 0;
    m.a = w.object_centre(o);
    m.size = 1.5f;
    m.colour = 0xc0ffffe0u;
    w.effects.push_back(m);
}

void sinking_platform_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kSinkTimer, 0.0f);
}

void sinking_platform_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    // Platforms hidden by the crank do not run their cycle; the state and timer wait.
    if (!o.visible) return;
    const bool on = hero_on_platform(w, o, 2.2f, 0.0f);
    float timer = o.word_f32(kSinkTimer);
    switch (o.state) {
        case 0:
            // The standing test accepts the hero up to 0.6 above the platform, so the grounded
            // test keeps a jump across it from starting the cycle. Once started, stepping off does
            // not cancel it.
            if (on && world.grounded) {
                o.state = 1;
                timer = 0.0f;
            }
            break;
        case 1:
            timer += dt;
            if (timer >= 1.25f) {
                // Stored only now, so crank movement during the 1.25 s wait is included in the
                // return height.
                o.set_word_f32(kSinkTop, o.matrix[13]);
                o.state = 2;
            }
            break;
        case 2: {
            const float drop = 8.0f * dt;
            o.matrix[13] -= drop;
            // Moves the hero down by the same amount, which keeps his height over the platform
            // within the standing test.
            if (on) world.carry_hero({0.0f, -drop, 0.0f});
            if (o.matrix[13] <= -2.0f) {
                o.state = 3;
                timer = 0.0f;
            }
            break;
        }
        case 3:
            timer += dt;
            if (timer >= 4.0f) {
                // The real height is stored because the last drop can pass -2, by up to 0.13 at 60
                // updates a second.
                o.set_word_f32(kSinkBottom, o.matrix[13]);
                o.state = 4;
                timer = 0.0f;
            }
            break;
        case 4: {
            // The timer is now a progress from 0 to 1 and grows by half of dt, so the rise takes 2
            // s.
            timer = std::min(timer + dt * 0.5f, 1.0f);
            const float top = o.word_f32(kSinkTop), bottom = o.word_f32(kSinkBottom);
            o.matrix[13] = bottom + (top - bottom) * (3.0f * timer * timer - 2.0f * timer * timer * timer);
            if (timer >= 1.0f) o.state = 0;
            break;
        }
        default: break;
    }
    o.set_word_f32(kSinkTimer, timer);
}

void bolt_cranker_init(ObjectWorld& w, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kCrankProgress, 0.0f);
    o.words[kCrankEngaged] = 0;
    // Only hides the platforms; the first raise moves them. sinking_platform_init leaves
    // visibility alone, so either order of init keeps them hidden.
    for (std::uint32_t i = 0; i < kCrankPlatforms; ++i)
        if (LevelObject* p = w.find_object(o.properties.get_int("platforms", i))) show_platform(*p, false);
}

// In state 0 the platforms follow the bolt, in state 2 they sink back after it is let go too
// early, and state 1 is final. The bolt's progress is ignored while they sink.
void bolt_cranker_update(ObjectWorld& w, LevelObject& o, World&, float dt) {
    CrankState crank;
    if (auto it = w.crank_states.find(o.properties.get_int("bolt")); it != w.crank_states.end()) crank = it->second;
    float progress = o.word_f32(kCrankProgress);
    if (o.state == 0) {
        const bool engaged_before = o.words[kCrankEngaged] != 0;
        // The second case catches a bolt that is already complete although this object never saw
        // it being cranked.
        if (crank.cranking || (crank.progress >= 0.99f && !engaged_before && progress < 0.99f)) {
            progress = crank.progress;
            o.words[kCrankEngaged] = 1;
            raise_platforms(w, o, level3_smoothstep(std::min(progress, 1.0f)));
            if (crank.progress >= 0.99f) o.state = 1;
        } else if (engaged_before) {
            o.words[kCrankEngaged] = 0;
            if (progress < 0.99f) {
                // Flipping keeps the height continuous: let go at 0.3, sinking starts at 0.7,
                // which eases to the same 0.216 and takes the remaining 0.3 s.
                progress = 1.0f - progress;
                o.state = 2;
            } else {
                place_platforms(w, o, 7.0f, true);
                o.state = 1;
            }
        }
    } else if (o.state == 2) {
        raise_platforms(w, o, 1.0f - level3_smoothstep(progress));
        progress += dt;
        if (progress > 1.0f) {
            // The final placement hides them at the exact bottom, since the last step may have
            // passed 1.
            place_platforms(w, o, -3.0f, false);
            progress = 0.0f;
            o.state = 0;
        }
    }
    o.set_word_f32(kCrankProgress, progress);
}

void deadly_fluid_update(ObjectWorld& w, LevelObject& o, World& world, float) {
    // Not solid, so the hero can get below the surface height, which is what kills him.
    o.solid = 0;
    // The health test keeps one death from being counted again on later frames.
    if (world.health == 0 || !w.point_in_area(o.properties.get_int("activeArea"), w.hero_position)) return;
    if (!(w.hero_position[1] < o.matrix[13])) return;
    ++w.deaths;
    w.death_by = o.uid;
    world.kill_hero();
}

HandlerTable level03_class_handlers() {
    // Built once, on the first call. Being static, the rows outlive the call, as the returned
    // table only points to them.
    static const std::array<ObjectClassHandler, 15> rows = [] {
        std::array<ObjectClassHandler, 15> r{{
            {"Lvl3MagnaRoom", magna_room_init, magna_room_update, 0},
            {"Lvl3Showcase", showcase_init, showcase_update, 1},
            {"Lvl3Hooks", hooks_init, hooks_update, 0},
            {"Lvl3SinkingPlatform", sinking_platform_init, sinking_platform_update, 1},
            {"Lvl3BoltCranker", bolt_cranker_init, bolt_cranker_update, 0},
            {"Lvl3Door", door_init, door_update, 1},
            {"HutDoor", hut_door_init, hut_door_update, 1},
            {"ConveyerItem", conveyor_item_init, nullptr, 1},
            {"ConveyerJunkController", conveyor_init, conveyor_update, 1},
            {"Lvl3DeadlyFluid", nullptr, deadly_fluid_update, 1},
        }};
        // The shaft and its boss fill the last five rows.
        const HandlerTable shaft = level03_shaft_class_handlers();
        // The bound drops shaft rows beyond the fifth, so the array cannot overflow.
        for (std::size_t i = 0; i < shaft.count && 10 + i < r.size(); ++i) r[10 + i] = shaft.rows[i];
        return r;
    }();
    // Counts up to the first row without a name, so a shaft table of three rows gives 13 and the
    // empty rows stay out of the table.
    std::size_t count = 10;
    while (count < rows.size() && rows[count].name) ++count;
    return {rows.data(), count};
}

}  // namespace pel
