// The Dozar Ured: the hero is shrunk onto a rail network, wrenches switches that
// open gates, and is hurt by bombs and closed gates until he reaches the end.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "formats/name_hash.h"
#include "math/vector.h"
#include "objects/handlers/grindrail.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
namespace {

// Runs a rail ride as a state machine held in the lock object: lock_idle waits for the player,
// lock_enter picks the network and gathers its bombs, gates and switches, lock_ride tests the hero
// against them, and lock_leave brings him back. A struck switch sets or clears its bit in its
// gate's words, and the gate then slides by itself in its own update. What lasts between updates
// is kept in the objects' words, members and link, so lock_enter has to fill members and link
// before lock_ride reads them.
constexpr std::uint32_t kExtraRailOffset = 24;  // 19 further path ids, 4 bytes apart
constexpr std::uint32_t kExtraRails = 19;
// Both default fractions apply only while ride_controller finds nothing; otherwise the
// controller's own values replace them.
constexpr float kDefaultBombFrac = 0.2f;
constexpr float kDefaultGateFrac = 0.5f;
// Lowered by 1 per riding update and not scaled by dt, so it lasts 60 updates.
constexpr float kHitCooldown = 60.0f;
// The swing can strike a switch between these two attack_ticks values, both ends included.
constexpr float kSwingFirst = 5.3333335f;
constexpr float kSwingLast = 13.333333f;

const char* const kNoDuzNotice =
    "You'll need the Zezozu Duz to get through this door. Come back when you've acquired one.";
const char* const kEnterPrompt = "Enter the Dozar Ured";

void push_marker(ObjectWorld& w, const Float3& at, float size, std::uint32_t colour) {
    ObjectMarker m;
    m.kind = 0;
    m.a = at;
    m.size = size;
    m.colour = colour;
    w.effects.push_back(m);
}

// ceil(max_health x fraction), kept inside the u32 range for any fraction from the disc.
std::uint32_t fraction_damage(std::uint32_t max_health, float fraction) {
    // In double the product would be just above 2, because 0.2f is slightly more than 0.2, and
    // ceil would give 3.
    const float d = std::ceil(static_cast<float>(max_health) * fraction);  // in float: 10 x 0.2f is 2
    // Written as a negation so that NaN ends here too, along with zero and negative fractions.
    if (!(d > 0.0f)) return 0;
    // This is the largest float below 2^32. Converting a float beyond the u32 range is undefined,
    // so such values are capped before the cast.
    if (d >= 4294967040.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(d);
}

// A path needs two points to have a segment, so a shorter one is treated like a missing one.
const LevelPath* usable_path(const ObjectWorld& w, std::uint32_t id) {
    const LevelPath* p = w.find_path(id);
    return p && p->points.size() >= 2 ? p : nullptr;
}

Rail rail_of(const LevelPath& path) { return Rail(path.points.begin(), path.points.end()); }

// The controller of the current ride (stored at entry), or null.
const LevelObject* ride_controller(const ObjectWorld& w, const LevelObject& lock) {
    // The link is the index + 1: 0 means no ride, and a link equal to the object count still names
    // the last object.
    if (lock.link == 0 || lock.link > w.objects.size()) return nullptr;
    const LevelObject& c = w.objects[lock.link - 1];
    return is_class(c, "GrindrailController") ? &c : nullptr;
}

// Shared end of a ride, finished or not. It leaves kLockLocked alone, so after a failed ride the
// word is still 1 and lock_idle can offer the lock again.
void end_ride(ObjectWorld& w, LevelObject& lock) {
    lock.members.clear();
    lock.state = 0;
    lock.link = 0;
    w.camera_turn = 0;
}

// kGateRequired is deliberately not cleared here: a switch initialised before its gate has already
// put its bit there, and clearing would lose it.
void gate_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.set_word_f32(kGateOpening, 0.0f);
    o.words[kGateMembers] = 0;
}

void gate_update(ObjectWorld& w, LevelObject& o, World&, float dt) {
    const float before = o.word_f32(kGateOpening);
    const float step = o.state == 1 ? dt : -dt;
    // The opening runs from 0 to 1 as dt adds up to 1, and back at the same rate. A gate that
    // changes state halfway turns round from where it is.
    const float opening = std::clamp(before + step, 0.0f, 1.0f);
    if (opening != before) {
        o.set_word_f32(kGateOpening, opening);
        Float3 centre;
        const float r = w.bounding_radius(o, centre);
        const Float3 up = normalize({o.spawn_matrix[4], o.spawn_matrix[5], o.spawn_matrix[6]}, kUnitY, kDirectionMinLength);
        // Fully open, the gate has sunk by twice its bounding radius along its own up axis. With r
        // = 1.5 and opening 0.5 the drop is 1.5.
        const float drop = 2.0f * r * opening;
        // Starting from the spawn matrix each time keeps the drop from adding up over updates.
        o.matrix = o.spawn_matrix;
        o.matrix[12] -= up[0] * drop;
        o.matrix[13] -= up[1] * drop;
        o.matrix[14] -= up[2] * drop;
    }
    // The gate does not stop the hero by collision; lock_ride tests him against closed gates
    // itself.
    o.solid = 0;
}

void switch_init(ObjectWorld& w, LevelObject& o, World&) {
    o.state = 0;
    o.words[kSwitchSpent] = 0;
    // Start value meaning no attack yet, so that the first attack's count differs from it.
    o.words[kSwitchLastAttack] = static_cast<std::uint32_t>(-1);
    // Each switch adds its bit to what the gate requires: members 0 and 1 together give 3. The
    // modulo keeps the shift below 32, so member 35 shares bit 3 with member 3.
    if (LevelObject* gate = w.find_object(o.properties.get_int("gate")))
        gate->words[kGateRequired] |= 1u << (o.properties.get_int("gateMember") % 32u);
}

void switch_update(ObjectWorld& w, LevelObject& o, World&, float) {
    if (o.state == 1) push_marker(w, w.object_centre(o), 0.6f, 0xff40ff40u);
}

void bomb_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    // Bombs are not solid because lock_ride finds the contact with its own distance test.
    o.solid = 0;
}

void lock_init(ObjectWorld&, LevelObject& o, World&) {
    o.state = 0;
    o.words[kLockLocked] = 1;
    o.set_word_f32(kLockTimer, 0.0f);
}

void lock_idle(ObjectWorld& w, LevelObject& o, World& world) {
    // kLockLocked must still be 1, so a completed ride is not offered again. The hero must also be
    // alive, on the ground and not in a scripted move.
    const bool offered = o.words[kLockBlocked] == 0 && o.word_i32(kLockLocked) == 1 && world.health > 0 &&
                         world.grounded && world.move_state != kMoveScripted && world.move_state != kMoveScriptedUse;
    const bool in_prompt = w.point_in_area(o.properties.get_int("promptArea"), world.position);
    if (offered && in_prompt) {
        if (!world.weapon_owned[kZezozuDuzSlot]) {
            // While idle the timer serves as a flag: it is set to 1 with the notice, which keeps
            // the notice from repeating until the hero has left the prompt area.
            if (o.word_f32(kLockTimer) <= 0.0f) {
                w.message = kNoDuzNotice;
                o.set_word_f32(kLockTimer, 1.0f);
            }
        } else {
            w.prompt = kEnterPrompt;
            if (w.action_pressed) {
                // lock_leave puts the hero back at this position and heading, so both are stored
                // before he is moved.
                for (int i = 0; i < 3; ++i) o.set_word_f32(kLockEntryX + i, world.position[i]);
                o.set_word_f32(kLockEntryHeading, world.heading);
                // lock_enter takes off 30 x dt per update, so the 20 last until dt adds up to two
                // thirds.
                o.set_word_f32(kLockTimer, 20.0f);
                o.state = 1;
                o.words[kLockTries] += 1;
                world.push_sound(kSoundLockEnter);
            }
        }
    }
    // Leaving the area clears the flag, and the notice can appear again on the next visit.
    if (o.state == 0 && !in_prompt) o.set_word_f32(kLockTimer, 0.0f);
}

// Puts every bomb, gate and switch spawned inside the box back to its start.
void gather_members(ObjectWorld& w, LevelObject& lock, const Float3& lo, const Float3& hi) {
    lock.members.clear();
    for (LevelObject& m : w.objects) {
        const bool bomb = is_class(m, "GrindrailBomb"), gate = is_class(m, "GrindrailGate"),
                   sw = is_class(m, "GrindrailSwitch");
        if (!bomb && !gate && !sw) continue;
        // The spawn position is tested rather than the current one, so a gate that has sunk is
        // still found.
        const float* p = &m.spawn_matrix[12];
        bool inside = true;
        for (int i = 0; i < 3; ++i) inside = inside && p[i] >= lo[i] && p[i] <= hi[i];
        if (!inside) continue;
        lock.members.push_back(m.uid);
        // gate_update rewrites the matrix only when the opening changes. With the opening set
        // straight to 0 below, a sunken gate would stay down unless its matrix were reset here.
        m.matrix = m.previous_matrix = m.spawn_matrix;
        // Brings back bombs that went off in an earlier try, since lock_ride hides and deactivates
        // them.
        m.visible = 1;
        m.active = 1;
        m.state = 0;
        if (gate) {
            // Only the bits set so far are cleared. kGateRequired stays, as switch_init alone
            // fills it.
            m.words[kGateMembers] = 0;
            m.set_word_f32(kGateOpening, 0.0f);
        }
        if (sw) {
            m.words[kSwitchSpent] = 0;
            m.words[kSwitchLastAttack] = static_cast<std::uint32_t>(-1);
        }
    }
}

void lock_enter(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    const float timer = o.word_f32(kLockTimer) - dt * 30.0f;
    o.set_word_f32(kLockTimer, timer);
    if (timer > 0.0f) return;
    // This object's position both selects the network and is the place the hero is moved to.
    const LevelObject* marker = w.find_object_any(o.properties.get_int("matrixMoby"));
    std::vector<Rail> rails;
    const LevelObject* controller = marker ? nearest_grindrail_path(w, marker->position(), rails) : nullptr;
    // Without a marker or a usable network the lock goes back to idle. The try was already counted
    // in lock_idle.
    if (!controller) {
        o.state = 0;
        return;
    }
    Float3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const Rail& rail : rails)
        for (const Float3& p : rail)
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
    // Widens the box around the rail points by 5 on each side, so that objects beside the rail are
    // gathered too: points from x 10 to 40 give 5 to 45.
    for (int i = 0; i < 3; ++i) {
        lo[i] -= 5.0f;
        hi[i] += 5.0f;
    }
    gather_members(w, o, lo, hi);
    // Stored as index + 1, so that 0 can mean no controller; ride_controller undoes it.
    o.link = static_cast<std::uint32_t>(controller - w.objects.data()) + 1;
    world.teleport_hero(marker->position());
    // The rails are moved away here, so the box has to be worked out from them before this call.
    world.attach_grind_rail(std::move(rails), controller->properties.get_float("grindrailSp"));
    o.set_word_f32(kLockBombCooldown, 0.0f);
    o.set_word_f32(kLockGateCooldown, 0.0f);
    // Whether the hero got onto the rail is read from his move state. If he did not, the lock
    // returns to idle and drops its link.
    o.state = world.move_state == kMoveGrind ? 2 : 0;
    if (o.state == 0) o.link = 0;
}

// Tests two spheres ahead of the hero, at 0.5 with radius r + 2 and at 1.75 with radius r + 1. The
// first covers his surroundings, while the second reaches 0.25 further forward, to r + 2.75. At
// heading 0, ahead is +z.
bool switch_struck(const World& world, const Float3& q, float r) {
    const float sh = std::sin(world.heading), ch = std::cos(world.heading);
    const Float3 near{world.position[0] + 0.5f * sh, world.position[1], world.position[2] + 0.5f * ch};
    const Float3 far{world.position[0] + 1.75f * sh, world.position[1], world.position[2] + 1.75f * ch};
    return length_squared(sub(q, near)) < (r + 2.0f) * (r + 2.0f) ||
           length_squared(sub(q, far)) < (r + 1.0f) * (r + 1.0f);
}

void strike_switch(ObjectWorld& w, LevelObject& sw, World& world) {
    // Remembered before the spent test, so that one swing, which overlaps the switch for several
    // updates, toggles it once.
    sw.words[kSwitchLastAttack] = world.grind.attacks;
    if (sw.words[kSwitchSpent] != 0) return;
    sw.state = sw.state == 1 ? 0 : 1;
    // A switch with toggleOnOff 0 works once per ride; gather_members makes it usable again.
    if (sw.properties.get_byte("toggleOnOff") == 0) sw.words[kSwitchSpent] = 1;
    world.push_sound(kSoundSwitchToggle);
    LevelObject* gate = w.find_object(sw.properties.get_int("gate"));
    if (!gate) return;
    const std::uint32_t bit = 1u << (sw.properties.get_int("gateMember") % 32u);
    if (sw.state == 1)
        gate->words[kGateMembers] |= bit;
    else
        gate->words[kGateMembers] &= ~bit;
    const std::uint8_t was = gate->state;
    // The gate opens only when the set bits equal the required ones. With 3 required, the first
    // switch gives 1 and it stays closed, the second gives 3 and it opens; turning one off closes
    // it again.
    gate->state = gate->words[kGateMembers] == gate->words[kGateRequired] ? 1 : 0;
    if (gate->state == 1 && was != 1) world.push_sound(kSoundGateOpen);
}

void lock_ride(ObjectWorld& w, LevelObject& o, World& world) {
    // Death or leaving the grind state ends the ride without a completion, so the lock can be
    // tried again.
    if (world.health == 0 || world.move_state != kMoveGrind) {
        world.leave_grind_rail();
        end_ride(w, o);
        return;
    }
    w.camera_turn = 1;
    w.camera_turn_yaw = world.heading;
    // The ride is not ended here; the test at the top does that on a later update.
    if (world.grind.fell_off) {
        world.kill_hero();
        return;
    }
    if (w.point_in_area(o.properties.get_int("endArea"), world.position)) {
        o.state = 3;
        o.set_word_f32(kLockTimer, 30.0f);
        return;
    }
    float bomb_cd = std::max(0.0f, o.word_f32(kLockBombCooldown) - 1.0f);
    float gate_cd = std::max(0.0f, o.word_f32(kLockGateCooldown) - 1.0f);
    // The fractions of the network being ridden.
    float bomb_frac = kDefaultBombFrac, gate_frac = kDefaultGateFrac;
    if (const LevelObject* c = ride_controller(w, o)) {
        bomb_frac = c->properties.get_float("bombDamageFrac");
        gate_frac = c->properties.get_float("gateDamageFrac");
    }
    const GrindState& g = world.grind;
    const Float3 v = g.step;
    const Float3 s_end = world.position;
    // The stretch covered in the last step, so that a fast hero cannot jump over a bomb between
    // two updates.
    const Float3 s_start = sub(s_end, v);
    const bool vulnerable = g.hit_cooldown <= 0.0f && g.sub_state != GrindMove::fly_off &&
                            g.sub_state != GrindMove::bomb_hit && g.sub_state != GrindMove::gate_hit;
    const bool swinging = world.move_state == kMoveGrind && g.sub_state == GrindMove::attack &&
                          g.attack_ticks >= kSwingFirst && g.attack_ticks <= kSwingLast;

    for (const std::uint32_t uid : o.members) {
        LevelObject* m = w.find_object(uid);
        // A bomb that has gone off is inactive and is skipped for the rest of the ride.
        if (!m || !m->active) continue;
        Float3 q;
        const float r = w.bounding_radius(*m, q);
        bool acted = false;
        if (is_class(*m, "GrindrailSwitch")) {
            if (swinging && m->words[kSwitchLastAttack] != world.grind.attacks && switch_struck(world, q, r)) {
                strike_switch(w, *m, world);
                acted = true;
            }
        } else if (vulnerable && is_class(*m, "GrindrailBomb")) {
            // With r = 0.6 the bomb goes off when the hero's stretch passes within 1.0 of its
            // centre.
            if (bomb_cd <= 0.0f && segment_distance_sq(q, s_start, s_end) < (r + 0.4f) * (r + 0.4f)) {
                bomb_cd = kHitCooldown;
                m->visible = 0;
                m->active = 0;
                w.explosions += 1;
                world.push_sound(kSoundBombBlast);
                push_marker(w, q, 1.5f, 0xff30a0ffu);
                world.hit_on_grind_rail(0, length(v), fraction_damage(world.max_health, bomb_frac));
                acted = true;
            }
        } else if (vulnerable && is_class(*m, "GrindrailGate")) {
            // A gate hurts only when it is closed and has slid fully shut; one still moving lets
            // the hero through.
            if (gate_cd <= 0.0f && m->state != 1 && m->word_f32(kGateOpening) <= 0.0f) {
                const Float3 d = sub({world.position[0], world.position[1] + 0.75f, world.position[2]}, q);
                const Float3 f{m->spawn_matrix[8], m->spawn_matrix[9], m->spawn_matrix[10]};
                const float fl = std::max(length(f), 1e-6f);
                // The first term is the distance from the gate's plane, found by dividing by the
                // length of its forward axis. The hero must be within 1 of that plane and also
                // near the centre, measured from 0.75 above his position.
                if (std::fabs(dot(d, f)) / fl <= 1.0f && length_squared(d) < (r + 0.4f) * (r + 0.4f)) {
                    gate_cd = kHitCooldown;
                    world.hit_on_grind_rail(1, length(v), fraction_damage(world.max_health, gate_frac));
                    acted = true;
                }
            }
        }
        // Once a hit has taken the hero out of the grind state the other members no longer count.
        // It breaks rather than returns so that the cooldowns are still stored.
        if (acted && world.move_state != kMoveGrind) break;
    }
    o.set_word_f32(kLockBombCooldown, bomb_cd);
    o.set_word_f32(kLockGateCooldown, gate_cd);
}

void lock_leave(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    w.camera_turn = 1;
    w.camera_turn_yaw = world.heading;
    const float timer = o.word_f32(kLockTimer) - dt * 30.0f;
    o.set_word_f32(kLockTimer, timer);
    // Death cuts the wait short.
    if (timer > 0.0f && world.health > 0) return;
    world.leave_grind_rail();
    // Only a living hero is put back and credited. If he died while leaving, kLockLocked stays 1
    // and the ride can be repeated.
    if (world.health > 0) {
        world.teleport_hero({o.word_f32(kLockEntryX), o.word_f32(kLockEntryX + 1), o.word_f32(kLockEntryX + 2)});
        world.heading = o.word_f32(kLockEntryHeading);
        world.push_sound(kSoundLockReturn);
        o.words[kLockLocked] = 0;
        o.words[kLockCompletions] += 1;
    }
    end_ride(w, o);
}

void lock_update(ObjectWorld& w, LevelObject& o, World& world, float dt) {
    switch (o.state) {
        case 0: lock_idle(w, o, world); break;
        case 1: lock_enter(w, o, world, dt); break;
        case 2: lock_ride(w, o, world); break;
        case 3: lock_leave(w, o, world, dt); break;
        default: break;
    }
}

// Controllers and matrixMoby objects have no handlers because the lock only reads them. Bombs have
// no update because lock_ride sets them off.
constexpr ObjectClassHandler kGrindrailHandlers[] = {
    {"GrindrailLock", lock_init, lock_update, 1},
    {"GrindrailController", nullptr, nullptr, 0},
    {"GrindrailBomb", bomb_init, nullptr, 1},
    {"GrindrailSwitch", switch_init, switch_update, 1},
    {"GrindrailGate", gate_init, gate_update, 1},
    {"matrixMoby", nullptr, nullptr, 0},
};

}  // namespace

HandlerTable grindrail_class_handlers() { return {kGrindrailHandlers, std::size(kGrindrailHandlers)}; }

// Measures the point against each segment of the main paths, not just their corner points. On
// equal distance the earlier object wins, as only a strictly smaller one replaces it. With no
// winner, rails is left unchanged.
LevelObject* nearest_grindrail_path(ObjectWorld& w, const Float3& point, std::vector<Rail>& rails) {
    LevelObject* best = nullptr;
    float best_d = 1e30f;
    for (LevelObject& c : w.objects) {
        if (!is_class(c, "GrindrailController")) continue;
        const LevelPath* path = usable_path(w, c.properties.get_int("path"));
        if (!path) continue;
        for (std::size_t i = 0; i + 1 < path->points.size(); ++i) {
            const float d = segment_distance_sq(point, path->points[i], path->points[i + 1]);
            if (d < best_d) {
                best_d = d;
                best = &c;
            }
        }
    }
    if (!best) return nullptr;
    rails.clear();
    // The result can be used without a test, because a controller becomes best only after its main
    // path passed usable_path.
    rails.push_back(rail_of(*usable_path(w, best->properties.get_int("path"))));
    // Reads ids at offsets 24, 28 and so on up to 96. Those without a usable path are skipped, so
    // rails holds 1 to 20 entries with the main path first.
    for (std::uint32_t i = 0; i < kExtraRails; ++i)
        if (const LevelPath* p = usable_path(w, best->properties.get_u32_at(kExtraRailOffset + 4 * i)))
            rails.push_back(rail_of(*p));
    return best;
}

}  // namespace pel
