// One 30 Hz tick of the level objects: hits, bolt drops, handlers, crates,
// pickups, and the colliders and targets handed back to the World.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "input/pad_state.h"
#include "math/vector.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
namespace {

// Drops the low 8 bits, so the remaining 24-bit integer fits a float exactly and the result stays
// in [0, 1): 0x80000000 gives 0.5, and the largest input gives 16777215/16777216.
float unit(std::uint32_t r) { return static_cast<float>(r >> 8) * (1.0f / 16777216.0f); }

// The range test depends on the crate kinds being numbered consecutively, with the explosive crate
// last.
bool is_crate(std::uint8_t kind) { return kind >= kObjectCrate && kind <= kObjectExplosiveCrate; }

Float3 hero_point(const Float3& hero) { return {hero[0], hero[1] + 0.6f, hero[2]}; }

// A bolt count that saturates at the u32 maximum instead of wrapping.
std::uint32_t add_saturated(std::uint32_t a, std::uint32_t b) {
    // Compares b with the room left above a, because testing the sum itself would come after the
    // wrap. With a = 0xFFFFFFFE and b = 3 the room is 1, so the result is the maximum.
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

// A value already at or over the limit is returned unchanged, so a pickup cannot lower it: with
// limit 100, 95 + 10 gives 100, while 120 stays 120.
std::uint32_t raise_to(std::uint32_t value, std::uint32_t add, std::uint32_t limit) {
    if (value >= limit) return value;
    return std::min(limit, add_saturated(value, add));
}

// Both horizontal distances below 0.9 x the sum of the two half extents.
bool same_footprint(const LevelObject& a, const ObjectModel& ma, const LevelObject& b, const ObjectModel& mb) {
    // The 0.9 keeps neighbours from counting as stacked: two crates of half extent 0.5 standing
    // side by side are 1.0 apart, beyond the reach of 0.9.
    const float reach = 0.9f * (ma.half_extent() + mb.half_extent());
    return std::fabs(a.matrix[12] - b.matrix[12]) < reach && std::fabs(a.matrix[14] - b.matrix[14]) < reach;
}

// The faces of the model that face up (normal y at least 0.7) and whose highest
// corner through the matrix is at most the height; the vertices stay whole.
void cut_top_only(const ColModel& model, const Mat4& matrix, float height, ColModel& reduced) {
    reduced.vertices.assign(model.vertices.begin(), model.vertices.end());
    reduced.faces.clear();
    for (const ColFace& f : model.faces) {
        // Written as a negated test so that a NaN normal is rejected too.
        if (!(f.plane[1] >= 0.7f)) continue;
        float top = -1e9f;
        bool inside = true;
        for (std::uint16_t k : f.indices) {
            // One index outside the vertex list discards the whole face.
            if (k >= reduced.vertices.size()) {
                inside = false;
                break;
            }
            const float y = transform_point(reduced.vertices[k], matrix)[1];
            top = std::max(top, std::isnan(y) ? -1e9f : std::max(y, -1e9f));
        }
        if (inside && top <= height) reduced.faces.push_back(f);
    }
}

}  // namespace

// Advances the shared state by one step modulo 2^32, so a given seed yields a fixed sequence.
// drop_bolts continues the same sequence, which means that adding or removing a draw anywhere
// shifts the later ones.
float ObjectWorld::next_random() {
    random_state = random_state * 1664525u + 1013904223u;
    return unit(random_state);
}

// Presses accumulate until update clears them, so several calls before one tick lose none. The
// stick is simply the latest reading, with y negated.
void ObjectWorld::feed_pad(const PadEdges& edges) {
    pad_buttons |= edges.pressed;
    if (edges.pressed & kPadY) action_pressed = 1;
    stick_x = edges.left_x;
    stick_y = -edges.left_y;
}

void ObjectWorld::update(World& world, float dt) {
    // Returning here leaves the World's queued hits and bolt drops, and the collected pad presses,
    // in place for a later tick.
    if (!level || !catalog) return;

    hero_position = world.position;
    refresh_enemy_index(world, true);
    // Clearing before the swap hands the World an empty list, so each hit is taken in a single
    // tick. The hits stay readable here until the next update.
    hits.clear();
    hits.swap(world.object_hits);
    // Blasts made during the last tick become the readable list, and new ones gather separately.
    // Handlers therefore see the same blasts whatever their object's place in the list.
    blasts.swap(next_blasts);
    next_blasts.clear();
    world.hookshot_targets.clear();
    effects.clear();
    effect_flag = 0;
    camera_turn = 0;

    for (const ObjectHit& hit : hits) {
        LevelObject* o = nullptr;
        auto it = object_by_uid.find(hit.uid);
        if (it != object_by_uid.end()) {
            // The first active object of that uid.
            for (std::size_t i = it->second; i < objects.size(); ++i) {
                if (objects[i].uid == hit.uid && objects[i].active) {
                    o = &objects[i];
                    break;
                }
            }
        }
        if (!o) continue;
        if (o->kind == kObjectExplosiveCrate) {
            // A negative fuse means unlit, so further hits do not restart a burning one. At 30 Hz,
            // 0.08 s runs out in the third object update, counting this tick's.
            if (o->fuse < 0.0f) o->fuse = 0.08f;
        } else if (o->kind >= kObjectCrate && o->kind <= kObjectHealthCrate) {
            break_crate(*o, world, false);
        }
    }

    prompt.clear();
    // Runs after the prompt is emptied, so text set by a handler's init survives into this tick.
    if (!started) first_tick(world);

    world.bolt_drops_enabled = bolt_models[0] >= 0 ? 1 : 0;
    // Queued drops become pickups before update_pickups runs, so they already move in this tick.
    for (const BoltDrop& drop : world.bolt_drops) drop_bolts(drop.position, drop.bolts);
    world.bolt_drops.clear();

    // Handlers run inside this loop and must not grow or shrink objects, which would invalidate
    // the reference being iterated. spawn fits this by reusing an existing entry.
    for (LevelObject& o : objects) update_object(o, world, dt);

    // Cleared after the handlers have run, so a press is visible to them for one tick.
    action_pressed = 0;
    pad_buttons = 0;

    for (Enemy& e : world.enemies) {
        auto it = uid_flags.find(e.uid);
        if (it == uid_flags.end()) continue;
        const UidFlags& f = it->second;
        // Any one slot holds the enemy; it is released when all three are zero. Enemies without an
        // entry keep the held_back they had. Doing this after the handlers makes their flag
        // changes count in the same tick.
        e.held_back = (f[0] || f[1] || f[2]) ? 1 : 0;
    }

    update_pickups(world, dt);
    build_colliders(world);
}

// Records enemies that start out held in slot 2; otherwise an entry made later for another slot
// would release them once that slot cleared. Handler inits come last, so they find the hold flags
// and enemy paths already set, and they run for inactive objects too.
void ObjectWorld::first_tick(World& world) {
    started = 1;
    for (const Enemy& e : world.enemies)
        if (e.held_back) uid_flags[e.uid][2] = 1;
    for (Enemy& e : world.enemies) {
        const PropertyBlock props = properties_of(e.uid);
        const std::uint32_t path_id = props.get_int("initPath");
        if (path_id == 0) continue;
        const LevelPath* path = find_path(path_id);
        // A path needs two points to have a direction to walk; with fewer, the enemy keeps its
        // path and trigger as they were.
        if (!path || path->points.size() < 2) continue;
        e.path = path->points;
        e.path_index = 0;
        e.path_trigger = props.get_int("initPathTrigger");
    }
    for (LevelObject& o : objects)
        if (o.handler && o.handler->init) o.handler->init(*this, o, world);
}

void ObjectWorld::update_object(LevelObject& o, World& world, float dt) {
    // Copied before the active test, so an object that has stopped updating has equal matrices and
    // is not drawn between two old poses.
    o.previous_matrix = o.matrix;
    if (!o.active) return;
    o.clip_time += dt;
    switch (o.kind) {
        case kObjectExplosiveCrate:
            if (o.fuse >= 0.0f) {
                o.fuse -= dt;
                if (o.fuse < 0.0f) {
                    explode_crate(o, world);
                    // Leaves the switch without settling the crate; break_crate has cleared
                    // active, so the handler call below is skipped as well.
                    break;
                }
            }
            // A crate that has not blown up this tick still falls like the others.
            [[fallthrough]];
        case kObjectCrate:
        case kObjectAmmoCrate:
        case kObjectHealthCrate:
            if (o.falling && o.model >= 0) settle_object(o, world, dt);
            break;
        case kObjectTitaniumBolt:
        case kObjectArmorPickup: {
            const float a = o.clip_time * 2.2f;
            const float c = std::cos(a), s = std::sin(a);
            // The turn about y is rebuilt from clip_time and the spawn matrix each tick, so
            // rounding errors do not build up. At 2.2 radians per second one turn takes about 2.86
            // s.
            const Mat4 spin{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
            o.matrix = multiply_mat4(spin, o.spawn_matrix);
            if (world.health > 0 && distance(hero_point(hero_position), object_centre(o)) < 1.3f) {
                o.visible = 0;
                o.active = 0;
                world.push_sound(kSoundPickup);
                if (o.kind == kObjectTitaniumBolt) {
                    ++titanium;
                } else {
                    ++armor;
                    // The armor count rises even without a table; the table only translates the
                    // type word into the pickup index the World expects.
                    if (catalog->armor_found)
                        for (std::size_t i = 0; i < kArmorPickupCount; ++i)
                            if (catalog->armor_table.pickups[i].type_word == o.type_word)
                                world.pick_up_armor(static_cast<std::uint32_t>(i));
                }
            }
            break;
        }
        default: break;
    }
    // Tests active again, since the switch may have collected or destroyed the object.
    if (o.active && o.handler && o.handler->update) o.handler->update(*this, o, world, dt);
}

void ObjectWorld::build_colliders(World& world) {
    colliders.clear();
    world.object_targets.clear();
    const float hero_y = hero_position[1];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        LevelObject& o = objects[i];
        if (!o.active || !o.solid) continue;
        // Keeps objects within a square of 90 units either way from the hero. The negated
        // comparisons also skip a NaN position.
        if (!(std::fabs(o.matrix[12] - hero_position[0]) <= 90.0f) ||
            !(std::fabs(o.matrix[14] - hero_position[2]) <= 90.0f))
            continue;
        const ObjectModel* m = model_of(o);
        // The object's own collision wins over its model's box; with neither, no collider is
        // added.
        const ColModel* col = o.own_collision ? o.own_collision : m ? &m->box : nullptr;
        if (col) {
            if (o.top_only_collider && o.own_collision) {
                // The collider list keeps a pointer to this model. A std::map leaves its elements
                // in place when others are added, so earlier pointers stay valid through the loop.
                ColModel& reduced = top_only[i];
                // Cut again only when the object moved, the hero's height changed or the model is another.
                TopOnlyCut& cut = top_only_cuts_[i];
                // Faces higher than this are left out of the cut, so such a platform collides once
                // the hero is level with it or above.
                const float height = hero_y + 0.1f;
                // Matrix and height are compared as bytes: a NaN would differ from itself under ==
                // and force a new cut every tick.
                if (cut.source != o.own_collision || reduced.vertices.size() != o.own_collision->vertices.size() ||
                    std::memcmp(&cut.matrix, &o.matrix, sizeof(Mat4)) != 0 ||
                    std::memcmp(&cut.height, &height, sizeof(float)) != 0) {
                    cut_top_only(*o.own_collision, o.matrix, height, reduced);
                    cut = {o.own_collision, o.matrix, height};
                }
                colliders.push_back({&reduced, o.matrix});
            } else if (!o.no_collider) {
                colliders.push_back({col, o.matrix});
            }
        }
        if ((o.kind != kObjectNone || o.targetable) && m) {
            const float dx = m->bounds_max[0] - m->bounds_min[0], dy = m->bounds_max[1] - m->bounds_min[1],
                        dz = m->bounds_max[2] - m->bounds_min[2];
            // The radius is slightly more than half the diagonal of the bounds: a 1 x 1 x 1 model
            // has a diagonal of 1.732 and a radius of about 0.95.
            world.object_targets.push_back({o.uid, object_centre(o), 0.55f * std::sqrt(dx * dx + dy * dy + dz * dz)});
        }
    }
}

// Clears active before anything is dropped, so a second hit or blast in the same tick finds the
// guard and drops nothing more. The sound is left to explode_crate when the crate breaks in an
// explosion.
void ObjectWorld::break_crate(LevelObject& o, World& world, bool in_explosion) {
    if (!o.active) return;
    const Float3 centre = object_centre(o);
    o.visible = 0;
    o.solid = 0;
    o.active = 0;
    ++crates_broken;
    if (!in_explosion) world.push_sound(kSoundBreak);
    switch (o.kind) {
        case kObjectCrate:
        case kObjectExplosiveCrate: {
            std::uint32_t value = bolt_drop_base;
            // The draw is below 1, so a spread of 2 adds 0 or 1. With the default base of 3 the
            // value is 3 or 4, and drop_bolts rounds both to 4.
            if (bolt_drop_spread != 0)
                value = add_saturated(value, static_cast<std::uint32_t>(next_random() * static_cast<float>(bolt_drop_spread)));
            drop_bolts(centre, value);
            break;
        }
        case kObjectAmmoCrate:
        case kObjectHealthCrate: {
            SpawnedPickup p;
            const bool ammo = o.kind == kObjectAmmoCrate;
            p.kind = ammo ? kPickupAmmo : kPickupHealth;
            p.model = ammo ? ammo_model : -1;
            p.position = p.previous_position = centre;
            p.velocity = {0.0f, ammo ? 3.5f : 3.0f, 0.0f};
            p.value = ammo ? 10 : 2;
            p.scale = 1.0f;
            p.sound = 0;
            p.colour = 0xffffffffu;
            pickups.push_back(p);
            break;
        }
        default: break;
    }
    const ObjectModel* m = model_of(o);
    if (!m) return;
    // Objects resting on the broken crate lose their support; settle_object later works out how
    // far a marked crate drops.
    for (LevelObject& other : objects) {
        if (&other == &o || !other.active || !other.solid || other.kind == kObjectNone || !model_of(other)) continue;
        if (stands_on(other, o)) other.falling = 1;
    }
}

bool ObjectWorld::stands_on(const LevelObject& upper, const LevelObject& lower) const {
    const ObjectModel* mu = model_of(upper);
    const ObjectModel* ml = model_of(lower);
    if (!mu || !ml) return false;
    if (!same_footprint(upper, *mu, lower, *ml)) return false;
    const float top = ml->bounds_max[1] + lower.matrix[13];
    const float bottom = mu->bounds_min[1] + upper.matrix[13];
    // Allows the upper base to sink up to 0.25 into the lower top, and sets no limit on the gap
    // above. With a top at 1.0, a base at 0.8 counts and one at 0.75 does not. Marking too many
    // crates costs little, as settle_object clears falling for one that is still supported.
    return top - 0.25f < bottom;
}

void ObjectWorld::explode_crate(LevelObject& o, World& world) {
    const Float3 centre = object_centre(o);
    ++explosions;
    // Breaking the crate first makes it inactive before the blast spreads to others.
    break_crate(o, world, true);
    world.push_sound(kSoundBreak);
    if (world.health > 0 && distance(hero_point(hero_position), centre) < 3.2f)
        world.damage_hero(2, centre, false);
    world.damage_enemies_near(centre, 3.5f, 4.0f);
    for (LevelObject& other : objects) {
        if (&other == &o || !other.active || !is_crate(other.kind)) continue;
        if (!(distance(object_centre(other), centre) <= 3.5f)) continue;
        if (other.kind == kObjectExplosiveCrate) {
            // Nearby explosive crates are lit rather than blown up here, so a chain spreads over
            // several ticks instead of recursing. Crates already burning keep their shorter time.
            if (other.fuse < 0.0f) other.fuse = 0.12f;
        } else {
            break_crate(other, world, true);
        }
    }
}

// Moves a falling crate one step towards the highest support beneath it, either another solid
// object or the ground, then wakes what stood on it. The flag stays set between ticks until the
// crate lands.
void ObjectWorld::settle_object(LevelObject& o, World& world, float dt) {
    const ObjectModel* m = model_of(o);
    if (!m) return;
    const float bottom = o.matrix[13] + m->bounds_min[1];
    float support = -1e30f;
    bool found = false;
    for (const LevelObject& other : objects) {
        if (&other == &o || !other.active || !other.solid) continue;
        const ObjectModel* om = model_of(other);
        if (!om || !same_footprint(o, *m, other, *om)) continue;
        const float top = other.matrix[13] + om->bounds_max[1];
        // A top up to 0.05 above the base still supports, which tolerates slight overlap; anything
        // higher is beside or above the crate.
        if (top <= bottom + 0.05f && top > support) {
            support = top;
            found = true;
        }
    }
    // Looks no further than 60 units below the base. With no ground or object found, the crate
    // stops where it is instead of falling without end.
    const RayHit ground = world.collision.ray_cast({o.matrix[12], bottom - 0.02f, o.matrix[14]},
                                                   {o.matrix[12], bottom - 60.0f, o.matrix[14]});
    if (ground.hit && ground.point[1] > support) {
        support = ground.point[1];
        found = true;
    }
    if (!found || support < -1e29f || bottom - support < 0.01f) {
        o.falling = 0;
        o.fall_speed = 0.0f;
        return;
    }
    o.fall_speed += 22.0f * dt;
    // Limited to the remaining distance, so a fast crate cannot pass through its support. From
    // rest at 30 Hz the speed becomes 0.733 and the first drop is about 0.024.
    const float drop = std::min(bottom - support, o.fall_speed * dt);
    o.matrix[13] -= drop;
    if (bottom - drop - support < 0.005f) {
        o.falling = 0;
        o.fall_speed = 0.0f;
    }
    const float new_top = o.matrix[13] + m->bounds_max[1];
    for (LevelObject& other : objects) {
        if (&other == &o || !other.active || !other.solid || other.kind == kObjectNone || other.falling) continue;
        const ObjectModel* om = model_of(other);
        if (!om || !same_footprint(o, *m, other, *om)) continue;
        const float gap = other.matrix[13] + om->bounds_min[1] - new_top;
        // The upper object is woken once this one has moved more than 0.01 away, so a stack
        // follows from the bottom up. Gaps of 1.0 or more are treated as not having rested here.
        if (gap > 0.01f && gap < 1.0f) other.falling = 1;
    }
}

void ObjectWorld::drop_bolts(const Float3& p, std::uint32_t value) {
    // Raised to a multiple of 4; a value within 3 of the maximum stays at the last multiple.
    std::uint64_t v = (std::uint64_t{value} + 3) / 4 * 4;
    // Splits the value greedily, which needs the rows in descending order and ending in 1 so that
    // no remainder is left. For example, 130 becomes 132: one 100, one 20, two 5s and two 1s.
    for (const BoltDenomination& row : kBoltDenominations) {
        const std::uint64_t n = v / row.value;
        v %= row.value;
        // The pickup limit also bounds this loop for huge values; whatever does not fit is not
        // dropped.
        for (std::uint64_t k = 0; k < n && pickups.size() < kMaxPickups; ++k) {
            // r1 to r4 are the next four states of next_random's sequence, each computed directly
            // from x. Storing r4 leaves the state as four separate calls would.
            const std::uint32_t x = random_state;
            const std::uint32_t r1 = x * 1664525u + 1013904223u;
            const std::uint32_t r2 = x * 389569705u + 1196435762u;
            const std::uint32_t r3 = x * 2940799637u - 775096599u;
            const std::uint32_t r4 = x * 158984081u - 1426500812u;
            random_state = r4;
            const float angle = unit(r1) * kTwoPi;
            const float speed = 1.2f + 2.2f * unit(r2);
            const float up = 3.2f + 2.3f * unit(r3);
            const float spin = unit(r4) * kTwoPi;
            SpawnedPickup b;
            b.kind = kPickupBolts;
            b.model = bolt_models[row.variant];
            b.position = {p[0] + 0.15f * std::sin(angle), p[1] + 0.2f, p[2] + 0.15f * std::cos(angle)};
            // Previous position and spin start equal to the current ones, so the first drawn frame
            // does not sweep in from zero.
            b.previous_position = b.position;
            b.velocity = {speed * std::sin(angle), up, speed * std::cos(angle)};
            b.spin = b.previous_spin = spin;
            b.value = row.value;
            b.scale = bolt_scale;
            b.sound = row.sound;
            b.colour = row.colour;
            pickups.push_back(b);
        }
    }
}

void ObjectWorld::update_pickups(World& world, float dt) {
    const Float3 hero = hero_point(hero_position);
    for (SpawnedPickup& p : pickups) {
        p.previous_position = p.position;
        p.previous_spin = p.spin;
        p.spin += 5.5f * dt;
        p.age += dt;
        const float d = distance(hero, p.position);
        // Ammunition and health are left lying while the hero is full; bolts are wanted at any
        // count.
        const bool wanted = p.kind == kPickupBolts || (p.kind == kPickupAmmo && world.ammo < world.ammo_capacity) ||
                            (p.kind == kPickupHealth && world.health < world.max_health);
        if (world.health > 0 && wanted && p.age > 0.45f && d < 4.5f) {
            // Divided by the distance because the loop multiplies by the full offset to the hero.
            // The resulting speed is 7 at 4.5 units, 15 at 2.25 and nearly 23 up close; the 0.001
            // floor avoids dividing by zero.
            const float speed = ((1.0f - d / 4.5f) * 16.0f + 7.0f) / std::max(d, 0.001f);
            for (int k = 0; k < 3; ++k) {
                p.velocity[k] = (hero[k] - p.position[k]) * speed;
                p.position[k] += p.velocity[k] * dt;
            }
            // Lets the pickup fall again if the pull ends in mid-air.
            p.resting = 0;
        } else if (!p.resting) {
            p.velocity[1] -= 20.0f * dt;
            Float3 next{p.position[0] + p.velocity[0] * dt, p.position[1] + p.velocity[1] * dt,
                        p.position[2] + p.velocity[2] * dt};
            // Starts slightly above the pickup and ends 0.12 below its next position, the height
            // at which it rests over the ground.
            const RayHit hit = world.collision.ray_cast({p.position[0], p.position[1] + 0.05f, p.position[2]},
                                                        {next[0], next[1] - 0.12f, next[2]});
            if (hit.hit && p.velocity[1] <= 0.0f) {
                next[1] = hit.point[1] + 0.12f;
                // Slow landings come to rest; faster ones bounce with 38% of the vertical speed,
                // so landing at -5 rebounds at 1.9.
                if (std::fabs(p.velocity[1]) < 1.5f) {
                    p.resting = 1;
                    p.velocity = {0.0f, 0.0f, 0.0f};
                } else {
                    p.velocity[0] *= 0.55f;
                    p.velocity[2] *= 0.55f;
                    p.velocity[1] = -0.38f * p.velocity[1];
                }
            }
            p.position = next;
        }
        // The distance is measured again after the move, so a pickup pulled in during this tick
        // can be collected at once.
        if (world.health > 0 && wanted && p.age > 0.3f && distance(hero, p.position) <= 0.75f) {
            if (p.kind == kPickupAmmo) {
                world.ammo = raise_to(world.ammo, p.value, world.ammo_capacity);
            } else if (p.kind == kPickupHealth) {
                world.health = raise_to(world.health, p.value, world.max_health);
            } else {
                world.bolts = add_saturated(world.bolts, p.value);
                bolts_collected = add_saturated(bolts_collected, p.value);
            }
            if (p.sound != 0) world.push_sound(p.sound);
            // Marks the pickup as collected without erasing during the loop; the sweep below
            // removes it together with those left for more than 30 seconds.
            p.age = 1e9f;
        }
    }
    std::erase_if(pickups, [](const SpawnedPickup& p) { return p.age > 30.0f; });
}

// Reuses the first inert, respawnable entry of the class and returns null when there is none.
// Setting the kind to kObjectNone stops a later call from taking the same entry while it is in
// use.
LevelObject* ObjectWorld::spawn(std::uint32_t class_id, const Mat4& matrix, World& world) {
    for (LevelObject& o : objects) {
        if (o.class_id != class_id || !o.respawnable || o.kind != kObjectInert) continue;
        const ObjectModel* m = model_of(o);
        o.handler = o.matched_handler;
        o.kind = kObjectNone;
        // Setting previous_matrix as well stops the object being drawn on its way from its old
        // place.
        o.spawn_matrix = o.matrix = o.previous_matrix = matrix;
        o.visible = m ? 1 : 0;
        o.solid = 0;
        o.active = 1;
        o.state = 0;
        o.clip_time = 0.0f;
        o.fuse = -1.0f;
        o.words.fill(0);
        o.clip = m && m->animated && !m->clips.empty() ? 0 : -1;
        o.loop = 0;
        // Runs after the state, words and clip are reset, so init starts from a fresh object and
        // its own settings are kept.
        if (o.handler && o.handler->init) o.handler->init(*this, o, world);
        return &o;
    }
    return nullptr;
}

}  // namespace pel
