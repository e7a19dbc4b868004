/*
 * Prints a textual snapshot of the running game to standard output, grouped by topic.
 * print_status_lines calls the topic functions in a fixed order; they read the world, the level
 * loop and the player assets through one shared context, and many print nothing when their subject
 * is absent. Lists of objects are gathered into strings first and printed in a single line after
 * the loop. The functions assign nothing in the game state; what they do change is the environment
 * variables that ask for the one-time clip dumps.
 */
#include "host/status_lines.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <optional>

#include "formats/disc_text.h"
#include "level_loop/level_loop.h"
#include "levels/object_catalog.h"
#include "math/vector.h"
#include "objects/handlers/grindrail.h"
#include "objects/handlers/level03.h"
#include "objects/handlers/mungo.h"
#include "platform/environment.h"
#include "world/enemy_type.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {
namespace {

// Looked up through find_power_model in the debug part of armour_lines; the order here is the
// order of the printed lines.
constexpr std::uint32_t kPowerClasses[7] = {0x3fdd057b, 0x850fa0b4, 0x702127e9, 0x3448a16b,
                                            0x3795cb33, 0xd0f68f21, 0xea0fa0a2};
// This constant and the next index weapon_owned, and pick out single ownership flags for the
// vendor and sprout lines.
constexpr std::uint32_t kHookshotWeapon = 14;
constexpr std::uint32_t kSproutGadgetWeapon = 15;

// Formats one piece and adds it to the end of out. The attribute lets the compiler check the
// arguments against the format; its positions count from 1, with out as the first.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not the length it wrote, so a longer piece is cut to
    // 511 characters here. A negative n means a formatting error and adds nothing.
    if (n > 0) out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// Callers take c_str() of the returned temporary inside the printf call itself, where it is still
// alive; keeping that pointer any longer would leave it dangling.
std::string text(std::string_view s) { return disc_text(s); }

bool is(const LevelObject& o, const char* name) { return o.class_name == name; }
// Serves classes that occur under two spellings, such as gorbubot and GorbuBot, and also pairs of
// different classes that are treated alike.
bool is(const LevelObject& o, const char* a, const char* b) { return o.class_name == a || o.class_name == b; }

// Which words hold floats and which hold integers depends on the object's class, so an index means
// something only after the class has been checked.
float f32(const LevelObject& o, std::size_t word) { return o.word_f32(word); }
std::int32_t i32(const LevelObject& o, std::size_t word) { return o.word_i32(word); }
unsigned state(const LevelObject& o) { return o.state; }

Float3 position(const LevelObject& o) { return o.position(); }
// The matrices keep the right axis at 0 to 2, the forward axis at 8 to 10 and the translation at
// 12 to 14. The spawn helpers read spawn_matrix; right_of and forward_of read the same places in
// matrix.
Float3 spawn_position(const LevelObject& o) { return {o.spawn_matrix[12], o.spawn_matrix[13], o.spawn_matrix[14]}; }
Float3 spawn_axis(const LevelObject& o) { return {o.spawn_matrix[8], o.spawn_matrix[9], o.spawn_matrix[10]}; }
Float3 spawn_right(const LevelObject& o) { return {o.spawn_matrix[0], o.spawn_matrix[1], o.spawn_matrix[2]}; }
Float3 right_of(const LevelObject& o) { return {o.matrix[0], o.matrix[1], o.matrix[2]}; }
Float3 forward_of(const LevelObject& o) { return {o.matrix[8], o.matrix[9], o.matrix[10]}; }

// Shared by the nearest-enemy search and the enemies_in_level count, so that both leave out
// inactive enemies as well as dead ones.
bool enemy_alive(const Enemy& e) { return e.state != EnemyState::dead && !e.inactive; }

// The pointer is borrowed from the player's assets and can be null, which the callers test for.
const ObjectCatalog* catalog_of(const PlayerAssets& player) { return player.actors.catalog.get(); }

std::int32_t piece_model(const ObjectCatalog* catalog, const World& world, std::size_t slot) {
    if (!catalog) return -1;
    // The mask keeps the index within 0 to 7, so a worn value of 9 would read entry 1.
    return catalog->worn_armor_models[slot][world.armor.worn[slot] & 7];
}

// With with_hex the index is given twice, so clip 26 starts as "clip 26 (0x1a)". The clip's events
// follow on the same line as [name@time].
void print_clip(std::size_t i, const AnimClip& clip, bool with_hex) {
    if (with_hex) std::printf("  clip %zu (0x%zx): %s %.3f s", i, i, text(clip.name).c_str(), clip.duration);
    else std::printf("  clip %zu: %s %.3f s", i, text(clip.name).c_str(), clip.duration);
    for (const AnimEvent& e : clip.events) std::printf(" [%s@%.2f]", text(e.name).c_str(), e.time);
    std::printf("\n");
}

// Comes first in the snapshot and carries the caller's token at its head, which marks where one
// group of lines begins in the output.
void hero_line(const StatusLineContext& ctx, const std::string& token) {
    const World& w = ctx.world;
    std::printf("%s: position=%.3f,%.3f,%.3f grounded=%d clip=%s shots=%u impacts=%u health=%u defeated=%u "
                "swimming=%d underwater=%d swim_pitch=%.3f combo_swings=%u panel=%u checkpoint=%d\n",
                text(token).c_str(), w.position[0], w.position[1], w.position[2], w.grounded,
                text(w.hero_clip_name(ctx.player.hero_clips)).c_str(), w.shots_fired, w.impacts, w.health,
                w.defeated, w.swimming, w.underwater, w.swim_pitch, w.combo_swings,
                static_cast<unsigned>(ctx.level_loop.panel), ctx.level_loop.last_checkpoint);
}

void vendor_line(const StatusLineContext& ctx) {
    const World& w = ctx.world;
    const LevelLoop& loop = ctx.level_loop;
    // The line appears while the vendor panel is open and, once something has been bought, after
    // it closes too, then with open=0.
    if (loop.panel != kPanelVendor && loop.purchases == 0) return;
    std::string stock;
    // Each entry is a weapon number and its price, led by a space. That space is why the format
    // reads "[%s ]", which gives "[ ]" for an empty list; the other bracketed lists follow the
    // same pattern.
    for (std::uint32_t n : w.weapons_on_sale()) appendf(stock, " %u:%u", n, w.weapon_price(n));
    std::printf("Vendor: open=%d row=%u stock=[%s ] bolts=%u purchases=%u tethershot=%d\n",
                loop.panel == kPanelVendor ? 1 : 0, loop.row, stock.c_str(), w.bolts, loop.purchases,
                w.weapon_owned[kHookshotWeapon] ? 1 : 0);
}

void nearest_enemy_line(const World& w) {
    const Enemy* nearest = nullptr;
    float best = 1e30f;
    for (const Enemy& e : w.enemies) {
        if (!enemy_alive(e)) continue;
        const float dx = e.position[0] - w.position[0], dy = e.position[1] - w.position[1],
                    dz = e.position[2] - w.position[2];
        // Squares are enough for comparing, so the root is taken once, for printing. Offsets of 3,
        // 0 and 4 give 25 here and 5.00 m in the line.
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Strictly less, so of two enemies at the same distance the earlier one in the list is
        // kept.
        if (d2 < best) {
            best = d2;
            nearest = &e;
        }
    }
    if (!nearest) return;
    // The type can be null; the name is then printed as empty text and the rest of the line stays
    // as usual.
    const EnemyType* type = w.enemy_type_of(*nearest);
    std::printf("Nearest enemy: %s %.2f m at %.2f,%.2f,%.2f state=%s health=%.1f burning=%.1f poisoned=%.1f "
                "frozen=%.1f\n",
                type ? text(type->name).c_str() : "", std::sqrt(best), nearest->position[0], nearest->position[1],
                nearest->position[2], enemy_state_name(static_cast<std::int64_t>(nearest->state)), nearest->health,
                nearest->burning, nearest->poisoned, nearest->frozen);
}

void weapon_line(const World& w) {
    // current_weapon may lie outside the table. The level and xp shown are then those of slot 0,
    // while the name still comes from current_weapon_name.
    const std::uint32_t slot = w.current_weapon < kWeaponSlots ? w.current_weapon : 0;
    // Tiers count from 0 but are shown from 1, so tier 0 prints as level=1.
    std::printf("Weapon: %s level=%u xp=%.0f ammo=%u/%u level_ups=%u bolts=%u in_flight=%zu explosions=%u "
                "shield=%.1f\n",
                text(w.current_weapon_name()).c_str(), w.weapon_tier[slot] + 1u, w.weapon_experience[slot], w.ammo,
                w.ammo_capacity, w.level_ups, w.bolts, w.shots.size(), w.explosions, w.shield_time);
}

void armour_lines(const StatusLineContext& ctx, bool debug) {
    const World& w = ctx.world;
    const ObjectCatalog* catalog = catalog_of(ctx.player);
    // One model number per armour slot, -1 throughout when there is no catalog. The debug part
    // uses them again.
    std::int32_t models[6];
    for (std::size_t s = 0; s < 6; ++s) models[s] = piece_model(catalog, w, s);
    const std::uint8_t* worn = w.armor.worn;
    std::printf("Armour: worn=%u,%u,%u,%u,%u,%u set=%u protection=%.2f blocked=%u powers=%u charge=%.2f charged=%d "
                "cloaked=%d shots=%zu pieces=%d,%d,%d,%d,%d,%d\n",
                worn[0], worn[1], worn[2], worn[3], worn[4], worn[5], w.armor_set(), w.armor_protection(), w.blocked,
                w.powers, w.charge, w.charged, w.is_cloaked() ? 1 : 0, w.shots.size(), models[0], models[1],
                models[2], models[3], models[4], models[5]);
    if (!debug) return;
    for (std::uint32_t hash : kPowerClasses) {
        const std::int32_t m = catalog ? catalog->find_power_model(hash) : -1;
        // A missing catalog gives m = -1, and the test stops at m < 0 before the null pointer
        // would be followed. The same order of tests guards the pieces further down.
        if (m < 0 || static_cast<std::size_t>(m) >= catalog->models.size()) {
            std::printf("  power class %08x: no model\n", hash);
            continue;
        }
        const ObjectModel& model = catalog->models[static_cast<std::size_t>(m)];
        std::printf("  power class %08x: %s skinned=%d clips=%zu box %.2f %.2f %.2f .. %.2f %.2f %.2f\n", hash,
                    text(model.name).c_str(), model.animated ? 1 : 0, model.clips.size(), model.bounds_min[0],
                    model.bounds_min[1], model.bounds_min[2], model.bounds_max[0], model.bounds_max[1],
                    model.bounds_max[2]);
    }
    for (std::size_t s = 0; s < 6; ++s) {
        if (models[s] < 0 || static_cast<std::size_t>(models[s]) >= catalog->models.size()) continue;
        const ObjectModel& model = catalog->models[static_cast<std::size_t>(models[s])];
        const SkinnedModel& skin = model.skinned;
        std::printf("  piece %zu: %s skinned=%d bones=%zu meshes=%zu clips=%zu box %.2f %.2f %.2f .. %.2f %.2f %.2f\n",
                    s, text(model.name).c_str(), model.animated ? 1 : 0, skin.bones.size(), skin.meshes.size(),
                    model.clips.size(), model.bounds_min[0], model.bounds_min[1], model.bounds_min[2],
                    model.bounds_max[0], model.bounds_max[1], model.bounds_max[2]);
        std::printf("    ids:");
        // Each bone prints as id<parent, and the root marker becomes -1, so a root bone with id 5
        // reads 5<-1.
        for (const Bone& b : skin.bones) std::printf(" %u<%d", b.id, b.parent == kRootBone ? -1 : int{b.parent});
        unsigned parts[8] = {};
        // The mask keeps the index inside the eight counters, so a mesh with part 9 is counted
        // under 1.
        for (const SkinMesh& mesh : skin.meshes) ++parts[mesh.part & 7];
        std::printf(" | parts:");
        for (unsigned p : parts) std::printf(" %u", p);
        std::printf("\n");
    }
}

// Mixes two sources: the counters of ObjectWorld and, from World, the bolts, the object targets
// and the living enemies, which are counted afresh at each call. The explosions here are those of
// ObjectWorld, not the figure that weapon_line prints.
void objects_line(const StatusLineContext& ctx) {
    const World& w = ctx.world;
    const ObjectWorld& o = ctx.level_loop.objects;
    std::size_t alive = 0;
    for (const Enemy& e : w.enemies) alive += enemy_alive(e) ? 1 : 0;
    std::printf("Objects: crates_broken=%u pickups=%zu bolts=%u bolts_collected=%u explosions=%u titanium=%u armor=%u "
                "targets=%zu waves=%u enemies_in_level=%zu teleports=%u deaths=%u death_by=%x prompt=%s\n",
                o.crates_broken, o.pickups.size(), w.bolts, o.bolts_collected, o.explosions, o.titanium, o.armor,
                w.object_targets.size(), o.waves, alive, o.teleports, o.deaths, o.death_by,
                o.prompt.empty() ? "-" : text(o.prompt).c_str());
}

// Makes two passes over the objects: the first feeds the Zuzidozir line, the second the Temple
// line.
void gorbu_lines(const StatusLineContext& ctx, bool debug) {
    const World& w = ctx.world;
    const std::vector<LevelObject>& objects = ctx.level_loop.objects.objects;
    // Without an active controller the line shows controller=0 command=-1; with several, the last
    // one in the list wins.
    int controller = 0, command = -1;
    std::string bots, doors, buttons;
    for (const LevelObject& o : objects) {
        if (o.respawnable || !o.active) continue;
        const Float3 p = position(o);
        if (is(o, "gorbubot", "GorbuBot")) {
            appendf(bots, " %u@%.1f,%.1f,%.1f", state(o), p[0], p[1], p[2]);
        } else if (is(o, "GorbuBotController")) {
            controller = o.state;
            command = i32(o, 8);
        } else if (is(o, "Level02TriggeredDoor")) {
            appendf(doors, " %u", state(o));
        } else if (is(o, "Level02Button")) {
            appendf(buttons, " %u", state(o));
            // Debug details are printed from inside the loop, so they come out above the summary
            // line they belong to.
            if (debug) {
                const Float3 s = spawn_position(o), a = spawn_axis(o), r = spawn_right(o);
                std::printf("  button %x at %.2f,%.2f,%.2f axis %.2f %.2f %.2f right %.2f %.2f %.2f\n", o.uid, s[0],
                            s[1], s[2], a[0], a[1], a[2], r[0], r[1], r[2]);
            }
        }
    }
    std::printf("Zuzidozir: controller=%d command=%d bots=[%s ] buttons=[%s ] doors=[%s ]\n", controller, command,
                bots.c_str(), buttons.c_str(), doors.c_str());

    unsigned houses = 0;
    std::string flinger, ports, extra;
    for (const LevelObject& o : objects) {
        if (o.respawnable) continue;
        if (is(o, "GorbuBotHouse")) {
            houses += o.active ? 1 : 0;
            continue;
        }
        if (!o.active) continue;
        const Float3 p = position(o);
        if (is(o, "BOTFLINGER", "BotFlinger")) {
            const float dx = p[0] - w.position[0], dz = p[2] - w.position[2];
            // A flinger in state 0 is listed only within 10 units of the hero, measured flat and
            // compared as squares: offsets of 6 and 7 give 85 and pass, 8 and 7 give 113 and
            // don't. In other states distance doesn't matter. Word 0 is an angle in radians and is
            // printed in degrees.
            if (o.state != 0 || dx * dx + dz * dz < 100.0f)
                appendf(flinger, " %u:facing=%.0f,force=%.2f,aim=%d@%.1f,%.1f,%.1f,throws=%d", state(o),
                        f32(o, 0) * 180.0f / kPi, f32(o, 1), i32(o, 9), f32(o, 2), f32(o, 3), f32(o, 4),
                        i32(o, 10));
        } else if (is(o, "GorbuBotPort")) {
            appendf(ports, " %d", i32(o, 8));
            if (debug) {
                const Float3 s = spawn_position(o), a = spawn_axis(o);
                std::printf("  port %x at %.2f,%.2f,%.2f axis %.2f %.2f %.2f\n", o.uid, s[0], s[1], s[2], a[0], a[1],
                            a[2]);
            }
        } else if (is(o, "Level02Column")) {
            appendf(extra, " column=%u@%.2f", state(o), p[1]);
        } else if (is(o, "Level02ExpandableBridge")) {
            appendf(extra, " bridge=%u@%.2f", state(o), f32(o, 0));
        } else if (is(o, "Level02Statue")) {
            appendf(extra, " statue=%u@%.2f", state(o), f32(o, 1));
        }
    }
    // extra has no brackets of its own, so with no active column, bridge or statue it adds nothing
    // to the end of the line.
    std::printf("Temple: houses=%u flinger=[%s ] ports_need=[%s ]%s\n", houses, flinger.c_str(), ports.c_str(),
                extra.c_str());
}

void grind_lines(const StatusLineContext& ctx) {
    const World& w = ctx.world;
    std::string locks, gates, doors;
    unsigned switches = 0, switches_on = 0, bombs = 0;
    for (const LevelObject& o : ctx.level_loop.objects.objects) {
        if (o.respawnable) continue;
        if (is(o, "GrindrailLock")) {
            appendf(locks, " %x:%u,locked=%d,tries=%d", o.uid, state(o), i32(o, kLockLocked), i32(o, kLockTries));
        } else if (is(o, "GrindrailGate")) {
            appendf(gates, " %x:%u", o.uid, state(o));
        } else if (is(o, "GrindrailSwitch")) {
            // Both counts go into one field as on/total, where a switch is on in state 1: three
            // switches with two on print as 2/3.
            ++switches;
            switches_on += o.state == 1 ? 1 : 0;
        } else if (is(o, "GrindrailBomb")) {
            bombs += o.active ? 1 : 0;
        } else if (o.class_name.find("Door") != std::string::npos && o.class_name.rfind("Lvl", 0) == 0) {
            // Reached by names that begin with "Lvl" and contain "Door", since rfind from position
            // 0 can match only at the start. "Lvl3Door" would pass, while "Level02TriggeredDoor"
            // doesn't.
            appendf(doors, " %x:%u", o.uid, state(o));
        }
    }
    // Gates, switches and bombs are printed only along with at least one lock. Doors have a line
    // and a condition of their own.
    if (!locks.empty()) {
        const GrindState& g = w.grind;
        // Some labels differ from the fields behind them: g.switches is printed as crossings,
        // g.attacks as swings and g.hits as knocks. switches_on counts the level's switch objects
        // instead.
        std::printf("Grind: locks=[%s ] riding=%d phase=%d rail=%d along=%.1f height=%.2f jumps=%u crossings=%u "
                    "swings=%u knocks=%u gates=[%s ] switches_on=%u/%u bombs=%u\n",
                    locks.c_str(), w.move_state == kMoveGrind ? 1 : 0, static_cast<int>(g.sub_state), g.rail,
                    g.progress, g.height, g.jumps, g.switches, g.attacks, g.hits, gates.c_str(), switches_on,
                    switches, bombs);
    }
    if (!doors.empty()) std::printf("Doors:%s\n", doors.c_str());
}

void lake_lines(const StatusLineContext& ctx) {
    ObjectWorld& world = ctx.level_loop.objects;
    for (std::size_t i = 0; i < world.objects.size(); ++i) {
        const LevelObject& cranker = world.objects[i];
        if (cranker.respawnable || !is(cranker, "Lvl3BoltCranker")) continue;
        std::string platforms;
        for (std::uint32_t e = 0; e < 10; ++e) {
            const LevelObject* o = world.find_object_any(cranker.properties.get_int("platforms", e));
            // An entry without an object is left out altogether, while one that exists but isn't
            // shown prints as "-", so the list can hold fewer than ten items.
            if (!o) continue;
            const bool hookshot = is(*o, "Hookshot");
            const bool shown = hookshot ? o->words[kWordHookshotOff] == 0 : o->visible != 0;
            if (shown) appendf(platforms, " %s%u@%.1f", hookshot ? "h" : "p", state(*o), position(*o)[1]);
            else platforms += " -";
        }
        // The lookups above may not move the list, so `cranker` stays valid.
        std::printf("Lake: cranker=%u progress=%.2f platforms=[%s ]\n", state(cranker), f32(cranker, 0),
                    platforms.c_str());
    }
}

void crane_mungo_belt_lines(const StatusLineContext& ctx) {
    ObjectWorld& world = ctx.level_loop.objects;
    for (const LevelObject& o : world.objects) {
        if (o.respawnable || !is(o, "Level04Crane")) continue;
        // The end point is worked out from the spawn position: 27.1 units along the adjusted angle
        // and 1.81 up. Sine goes to x and cosine to z, so at a = 0 the end lies straight along z.
        // The angle printed is the unadjusted one.
        const float a = f32(o, 1) + 0.069f;
        const Float3 s = spawn_position(o);
        std::printf("Crane: state=%u angle=%.3f frames=%.0f end=%.2f,%.2f,%.2f\n", state(o), f32(o, 1), f32(o, 0),
                    s[0] + std::sin(a) * 27.1f, s[1] + 1.81f, s[2] + std::cos(a) * 27.1f);
    }
    for (const LevelObject& o : world.objects) {
        if (o.respawnable || !is(o, "Mungo")) continue;
        const Float3 p = position(o);
        std::printf("Mungo: state=%u health=%.1f/%.1f phase=%d entries=%d at %.2f,%.2f,%.2f clip=%d time=%.2f "
                    "repos=%.2f\n",
                    state(o), f32(o, kMungoHealth), f32(o, kMungoMaxHealth), i32(o, kMungoPhase),
                    i32(o, kMungoEntries), p[0], p[1], p[2], o.clip, o.clip_time, f32(o, kMungoRepos));
    }
    for (std::size_t i = 0; i < world.objects.size(); ++i) {
        const LevelObject& belt = world.objects[i];
        if (belt.respawnable || !is(belt, "ConveyerJunkController")) continue;
        std::string items;
        for (std::uint32_t uid : belt.members) {
            const LevelObject* o = world.find_object_any(uid);
            // A belt lists its members by uid, and a uid that no longer finds an object is
            // skipped.
            if (!o) continue;
            // A missing model is reported ahead of a hidden object, and a visible object with a
            // model gets no mark. The number after @ is the z coordinate.
            appendf(items, " %d@%.1f%s", i32(*o, kItemState), position(*o)[2],
                    o->model < 0 ? "(no model)" : o->visible ? "" : "(hidden)");
        }
        std::printf("Belt: %x state=%u run=%.2f items=[%s ]\n", belt.uid, state(belt), f32(belt, 0), items.c_str());
    }
}

void shaft_lines(const StatusLineContext& ctx) {
    const std::vector<LevelObject>& objects = ctx.level_loop.objects.objects;
    // Prints one line per platform, with a full pass over the objects for each. Only the waves and
    // the fluid are tied to the platform; lifts, ledges, bombs and huts aren't filtered, so two
    // platforms would show the same ones.
    for (const LevelObject& p : objects) {
        if (p.respawnable || !is(p, "Lvl3Platform")) continue;
        const Float3 pp = spawn_position(p);
        const std::uint32_t fluid_uid = p.properties.get_int("fluidMoby", 0);
        std::string waves, lifts, huts;
        unsigned ledges = 0, bombs_live = 0;
        float fluid = 0.0f;
        for (const LevelObject& o : objects) {
            const Float3 os = spawn_position(o);
            // A wave belongs to the platform when their spawn points differ by less than 1 in x
            // and less than 2 in z. Height is left out, so waves at different levels of the shaft
            // all match.
            if (is(o, "EnemyWave") && std::fabs(os[0] - pp[0]) < 1.0f && std::fabs(os[2] - pp[2]) < 2.0f) {
                // Gives the state, an x if the wave is inactive, then released and total members:
                // "2x:3/5" is an inactive wave in state 2 with 3 of 5 released.
                appendf(waves, " %u%s:%d/%zu", state(o), o.active ? "" : "x", i32(o, kWaveReleased),
                        o.members.size());
            } else if (is(o, "Lvl3Elevator")) {
                appendf(lifts, " %u@%.1f%s%s", state(o), position(o)[1], o.own_collision ? "" : "(no collision)",
                        o.solid ? "s" : "");
            } else if (is(o, "Lvl3StaticPlatform")) {
                ledges += o.visible ? 1 : 0;
            } else if (is(o, "PODBomb")) {
                bombs_live += o.state >= 1 && o.state <= 3 ? 1 : 0;
            } else if (is(o, "HutDoor") && o.state != 0) {
                appendf(huts, " %x:%u", o.uid, state(o));
            } else if (o.uid == fluid_uid) {
                // The uid is compared last, so an object taken by a branch above isn't considered
                // as the fluid. If nothing matches, fluid stays at 0.00.
                fluid = position(o)[1];
            }
        }
        std::printf("Shaft: state=%u y=%.2f stop=%d wave=%d bombset=%d bomb=%d bombs_live=%u fluid=%.2f lifts=[%s ] "
                    "ledges=%u huts_open=[%s ] waves=[%s ]\n",
                    state(p), position(p)[1], i32(p, 8), i32(p, 9), i32(p, 10), i32(p, 11), bombs_live, fluid,
                    lifts.c_str(), ledges, huts.c_str(), waves.c_str());
    }
}

// The object's first matching class by name dumps its model and clips, once per run.
void object_clips_dump(const StatusLineContext& ctx) {
    const std::optional<std::string> name = platform::environment_variable("PEL_OBJECT_CLIPS");
    if (!name || name->empty()) return;
    // Cleared before the search, so a name that matches no object is used up as well and later
    // calls stay silent.
    platform::set_environment_variable("PEL_OBJECT_CLIPS", std::nullopt);
    const ObjectWorld& world = ctx.level_loop.objects;
    for (const LevelObject& o : world.objects) {
        if (o.class_name != *name) continue;
        const Float3 p = position(o);
        std::printf("ObjectModel %s@%x: model=%d at %.2f,%.2f,%.2f\n", text(o.class_name).c_str(), o.uid, o.model,
                    p[0], p[1], p[2]);
        const ObjectCatalog* catalog = catalog_of(ctx.player);
        // The model number has to fall inside the catalog before it is used as an index. The
        // ObjectModel line above is printed either way, so an object without a model still shows
        // up.
        if (o.model >= 0 && catalog && static_cast<std::size_t>(o.model) < catalog->models.size()) {
            const ObjectModel& m = catalog->models[static_cast<std::size_t>(o.model)];
            std::printf("  skinned=%d bones=%zu bounds=%.2f,%.2f,%.2f..%.2f,%.2f,%.2f collision=%d\n",
                        m.animated ? 1 : 0, m.skinned.bones.size(), m.bounds_min[0], m.bounds_min[1],
                        m.bounds_min[2], m.bounds_max[0], m.bounds_max[1], m.bounds_max[2],
                        o.own_collision ? 1 : 0);
            for (std::size_t i = 0; i < m.clips.size(); ++i) print_clip(i, m.clips[i], true);
        }
        return;
    }
}

// Only the first character is tested, so "1" and "10" both count as set. The variable is then
// changed to "0", which makes the next call return false until it is set again.
bool one_shot_flag(const char* name) {
    const std::optional<std::string> value = platform::environment_variable(name);
    if (!value || value->empty() || (*value)[0] != '1') return false;
    platform::set_environment_variable(name, std::string("0"));
    return true;
}

void enemy_and_hero_clip_dumps(const StatusLineContext& ctx) {
    if (one_shot_flag("PEL_ENEMY_CLIPS")) {
        for (const EnemyType& t : ctx.player.actors.enemy_types) {
            // The first six entries are printed in index order as idle, alert, run, attack, hurt
            // and death.
            const auto& c = t.state_clips;
            std::printf("EnemyModel %s: speed=%.2f reach=%.2f health=%u damage=%u idle=%u alert=%u run=%u attack=%u "
                        "hurt=%u death=%u\n",
                        text(t.name).c_str(), t.speed, t.reach, static_cast<unsigned>(t.health),
                        static_cast<unsigned>(t.damage), c[0], c[1], c[2], c[3], c[4], c[5]);
            for (std::size_t i = 0; i < t.clips.size(); ++i) print_clip(i, t.clips[i], false);
        }
    }
    if (one_shot_flag("PEL_CLIPS")) {
        const AnimBank& clips = ctx.player.hero_clips;
        for (std::size_t i = 0; i < clips.size(); ++i)
            std::printf("Clip %zu (0x%zx): %s %.3f s\n", i, i, text(clips[i].name).c_str(), clips[i].duration);
    }
}

// The ladder's collision by flag and surface, then its treads by height.
void ladder_dump(const LevelObject& o) {
    // Needs an object that has its own collision; sprout_lines checks this before the call.
    const ColModel& col = *o.own_collision;
    std::map<std::uint32_t, unsigned> keys;
    // Flags go into the upper 16 bits and are xored with the surface: flags 0x0002 and surface
    // 0x00000005 give 00020005. Surface bits above the lower 16 mix with the flags.
    for (const ColFace& f : col.faces) ++keys[(std::uint32_t{f.flags} << 16) ^ f.surface];
    std::printf("  ladder collision: %zu faces, box %.2f %.2f %.2f .. %.2f %.2f %.2f; flags^surface:", col.faces.size(),
                col.bounds_min[0], col.bounds_min[1], col.bounds_min[2], col.bounds_max[0], col.bounds_max[1],
                col.bounds_max[2]);
    for (const auto& [key, count] : keys) std::printf(" %08x x%u", key, count);
    // Shows flags and surface separately for one face, since a key can't always be taken apart
    // again.
    if (!col.faces.empty()) {
        const ColFace& f = col.faces[0];
        std::printf("; first face flags %04x surface %08x normal %.2f %.2f %.2f", f.flags, f.surface, f.plane[0],
                    f.plane[1], f.plane[2]);
    }
    const Float3 fw = forward_of(o);
    std::printf("; forward %.2f %.2f %.2f\n", fw[0], fw[1], fw[2]);
    struct Range {
        float x0, x1, z0, z1;
    };
    std::map<double, Range> steps;  // by the rounded tenth of the tread's top
    for (const ColFace& f : col.faces) {
        // Keeps the faces that point upwards: for a unit normal, 0.7 allows a tilt of about 45
        // degrees. The negated form also drops a normal that is NaN.
        if (!(f.plane[1] >= 0.7f)) continue;
        // The bounds start inside out, so the first vertex replaces both ends of each range.
        Range r{1e30f, -1e30f, 1e30f, -1e30f};
        float top = -1e30f;
        bool inside = true;
        for (std::uint16_t index : f.indices) {
            // One index past the vertex list rejects the whole face; its partly built box is
            // thrown away below.
            if (index >= col.vertices.size()) {
                inside = false;
                break;
            }
            const auto& v = col.vertices[index];
            r = {std::min(r.x0, v[0]), std::max(r.x1, v[0]), std::min(r.z0, v[2]), std::max(r.z1, v[2])};
            top = std::max(top, v[1]);
        }
        // Tops that round to the same tenth share a step: 1.18 and 1.23 both give key 12. Rounding
        // yields whole numbers, which compare exactly as map keys.
        const double key = std::round(static_cast<double>(top) * 10.0);
        // A NaN key would break the ordering that the map relies on, so it must not get in.
        if (!inside || !std::isfinite(key)) continue;
        // emplace leaves an existing step untouched and returns it, so another face at that height
        // widens the box instead of replacing it.
        auto [it, fresh] = steps.emplace(key, r);
        if (!fresh) {
            Range& m = it->second;
            m = {std::min(m.x0, r.x0), std::max(m.x1, r.x1), std::min(m.z0, r.z0), std::max(m.z1, r.z1)};
        }
    }
    // The map is sorted by key, so the steps run from the lowest to the highest; key 12 is printed
    // as 1.2.
    for (const auto& [key, r] : steps)
        std::printf("    step y %.1f x %.2f..%.2f z %.2f..%.2f\n", key * 0.1, r.x0, r.x1, r.z0, r.z1);
}

void sprout_lines(const StatusLineContext& ctx, bool debug) {
    const std::vector<LevelObject>& objects = ctx.level_loop.objects.objects;
    unsigned wall_pieces = 0;
    std::string sprouts, soils, plants;
    for (const LevelObject& o : objects) {
        // Filters by active and kind, not by respawnable as most of the functions above do.
        if (!o.active || o.kind == kObjectInert) continue;
        const Float3 p = position(o);
        // This count and the debug tests stand apart from the chain below, so one object can be
        // both dumped in detail and listed in the summary.
        if (is(o, "Level02WallPiece", "Level02WallChunk") && o.solid) ++wall_pieces;
        if (debug && is(o, "ElectroSoil", "CannonSprout")) {
            const Float3 r = right_of(o), f = forward_of(o);
            std::printf("  %s %x at %.1f,%.1f,%.1f right %.2f %.2f %.2f forward %.2f %.2f %.2f\n",
                        text(o.class_name).c_str(), o.uid, p[0], p[1], p[2], r[0], r[1], r[2], f[0], f[1], f[2]);
        }
        if (debug && is(o, "LadderSprout") && o.own_collision) ladder_dump(o);
        if (debug && is(o, "Level02WallPiece"))
            std::printf("  wall piece %x at %.1f,%.1f,%.1f model=%d collision=%d solid=%d visible=%d state=%u\n", o.uid,
                        p[0], p[1], p[2], o.model, o.own_collision ? 1 : 0, o.solid, o.visible, state(o));
        if (is(o, "SPROUT", "Sprout")) appendf(sprouts, " %u@%.1f,%.1f,%.1f", state(o), p[0], p[1], p[2]);
        else if (is(o, "ElectroSoil", "Electrosoil")) appendf(soils, " %u/%d", state(o), i32(o, 8));
        else if (is(o, "LadderSprout", "CannonSprout") || is(o, "ExplodeSprout"))
            appendf(plants, " %s:%u@%.1f,%.1f,%.1f%s", text(o.class_name).c_str(), state(o), p[0], p[1], p[2],
                    o.solid ? " solid" : "");
    }
    // Plants or wall pieces alone don't bring up the summary; it takes a sprout or a soil. Debug
    // details have already been printed by this point.
    if (sprouts.empty() && soils.empty()) return;
    const World& w = ctx.world;
    std::printf("Sprouts: gadget=%d spray=%d at %.1f,%.1f,%.1f follower=%x sprouts=[%s ] soils=[%s ] plants=[%s ] "
                "launched=%d wall_pieces=%u\n",
                w.weapon_owned[kSproutGadgetWeapon] ? 1 : 0, w.sprout_marker_visible, w.sprout_marker[0],
                w.sprout_marker[1], w.sprout_marker[2], ctx.level_loop.objects.follower, sprouts.c_str(), soils.c_str(),
                plants.c_str(), w.launched, wall_pieces);
}

void tethershot_line(const World& w) {
    if (w.hookshot_targets.empty()) return;
    // The phase is shown only while the hero is in the hookshot move; in other moves a 0 takes the
    // place of whatever the field still holds.
    std::printf("Tethershot: hooks=%zu in_reach=%d phase=%d grapples=%u\n", w.hookshot_targets.size(),
                w.find_hookshot_target() ? 1 : 0, w.move_state == kMoveHookshot ? static_cast<int>(w.hookshot.phase) : 0,
                w.grapples);
}

}  // namespace

void print_status_lines(const StatusLineContext& ctx, const std::string& token) {
    const World& w = ctx.world;
    // One flag adds the extra detail in the armour, Gorbu and sprout parts.
    const bool debug = w.debug.hero;
    hero_line(ctx, token);
    vendor_line(ctx);
    nearest_enemy_line(w);
    weapon_line(w);
    armour_lines(ctx, debug);
    objects_line(ctx);
    // Appears when gorbu_mode is on or a movie is pending, and "-" stands for no movie.
    if (w.gorbu_mode || !ctx.level_loop.pending_movie.empty())
        std::printf("Character: %s movie=%s\n", w.gorbu_mode ? "Gorbu" : "Vandrel",
                    ctx.level_loop.pending_movie.empty() ? "-" : text(ctx.level_loop.pending_movie).c_str());
    if (w.gorbu_mode) gorbu_lines(ctx, debug);
    // This and the next three calls need no test, because they print nothing in a level without
    // their object classes.
    grind_lines(ctx);
    lake_lines(ctx);
    crane_mungo_belt_lines(ctx);
    shaft_lines(ctx);
    if (w.move_state == kMoveGripboots) {
        const GripBasis& g = w.grip;
        // normal is taken from target_up and not from up, so the two vectors can differ. air is 1
        // in every jump phase except on_surface.
        std::printf("Gripboots: normal=%.2f,%.2f,%.2f up=%.2f,%.2f,%.2f forward=%.2f,%.2f,%.2f air=%d\n",
                    g.target_up[0], g.target_up[1], g.target_up[2], g.up[0], g.up[1], g.up[2], g.forward[0],
                    g.forward[1], g.forward[2], g.jump_phase != GripJump::on_surface ? 1 : 0);
    }
    object_clips_dump(ctx);
    enemy_and_hero_clip_dumps(ctx);
    tethershot_line(w);
    sprout_lines(ctx, debug);
    for (const LevelObject& o : ctx.level_loop.objects.objects) {
        // Objects of class MovedObject are reported under the label Gate, with the height to two
        // decimals and x and z to one.
        if (o.respawnable || !is(o, "MovedObject")) continue;
        const Float3 p = position(o);
        std::printf("Gate: %x state=%u at %.1f,%.2f,%.1f solid=%d\n", o.uid, state(o), p[0], p[1], p[2], o.solid);
    }
}

}  // namespace pel
