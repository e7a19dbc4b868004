// The gardening gadget's sprouts, soils, plants, berries and pickup.
#include "objects/handlers/sprout_handlers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "formats/name_hash.h"
#include "math/vector.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
namespace {

// Drives helper sprouts that follow the hero, and the plants they turn into, from the position of
// a spray marker. Marking a buried sprout makes it the follower; marking a soil sends the follower
// there, where it spawns a plant and hides until that plant is gone, then returns to its spawn
// point. Sprouts, soils and plants find each other by id, through the follower id, the soil's
// occupied word and the plant's link. Plants wear down under the marker, and two kinds react to
// hits by tossing the hero or throwing a berry. The order of these names is the clip number passed
// to sprout_set_clip.
constexpr std::array<const char*, 11> kSproutClips = {
    "DEATH", "IDLE", "IDlE_EXT", "IDlE_EX2", "GROUND", "GROUND_T", "PLANT1", "PLANT2", "RUN", "WALK", "BURY_TO_",
};

Float3 forward_axis(const Mat4& m) { return {m[8], m[9], m[10]}; }

// The soil's forward axis at unit length (as it is when it has none).
Float3 unit_forward(const Mat4& m) {
    const Float3 f = forward_axis(m);
    return normalize(f, f);
}

bool is_plant_class(std::uint32_t id) {
    return id == hash_name("LadderSprout") || id == hash_name("CannonSprout") || id == hash_name("ExplodeSprout");
}

// The type word names the plant class that will be spawned, so a sprout is recognised as a ladder
// before the plant exists.
bool is_ladder(const LevelObject& sprout) { return sprout.type_word == hash_name("LadderSprout"); }

// The marker is on the sprout: within 0.8 horizontally and 1.2 vertically.
bool sprayed(const World& world, const LevelObject& o) {
    if (!world.sprout_marker_visible) return false;
    const Float3 p = o.position();
    return horizontal_distance(world.sprout_marker, p) <= 0.8f && std::fabs(world.sprout_marker[1] - p[1]) <= 1.2f;
}

LevelObject* follower_of(ObjectWorld& objects) { return objects.find_object(objects.follower); }

// Frees the soil without asking who claimed it, so callers pass the id of their own target. An id
// that finds nothing is ignored.
void release_soil(ObjectWorld& objects, std::uint32_t soil_uid) {
    if (LevelObject* soil = objects.find_object(soil_uid)) soil->words[Electrosoil::kOccupied] = 0;
}

void face_point(LevelObject& o, const Float3& target) {
    const Float3 p = o.position();
    const float heading = std::atan2(target[0] - p[0], target[2] - p[2]);
    o.set_word_f32(Sprout::kHeading, heading);
    set_yaw_at_point(o, p, heading);
}

}  // namespace

// A missing model or clip counts as finished, so states that wait for a clip move on instead of
// hanging.
bool sprout_clip_done(const ObjectWorld& objects, const LevelObject& o) {
    const ObjectModel* m = objects.model_of(o);
    if (!m || o.clip < 0 || static_cast<std::size_t>(o.clip) >= m->clips.size()) return true;
    return o.clip_time >= m->clips[static_cast<std::size_t>(o.clip)].duration;
}

void sprout_set_clip(const ObjectWorld& objects, LevelObject& o, std::uint32_t n, bool looping) {
    std::int32_t clip = static_cast<std::int32_t>(n);
    if (const ObjectModel* m = objects.model_of(o); m && n < kSproutClips.size()) {
        // The name wins over the number, since a model may store its clips in another order; if
        // the name is not found, n itself is used as the clip index.
        const std::int32_t named = m->find_clip(kSproutClips[n]);
        if (named >= 0) clip = named;
    }
    o.clip = clip;
    o.clip_time = 0.0f;
    o.loop = looping ? 1 : 0;
}

void sprout_play_clip(const ObjectWorld& objects, LevelObject& o, std::string_view name, bool looping) {
    const ObjectModel* m = objects.model_of(o);
    // Unlike sprout_set_clip there is no numeric fallback. Without a model the clip is -1, which
    // sprout_clip_done reports as finished.
    o.clip = m ? m->find_clip(name) : -1;
    o.clip_time = 0.0f;
    o.loop = looping ? 1 : 0;
}

void set_yaw_at_point(LevelObject& o, const Float3& p, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Writes the whole matrix with unit rows, so any earlier scale or tilt is lost. The forward
    // row is (sin, 0, cos), which is why atan2 of x and z gives headings in this file.
    o.matrix = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, p[0], p[1], p[2], 1};
}

bool sprout_move_toward(LevelObject& o, const World& world, const Float3& target, float speed, float dt, float stop) {
    const Float3 p = o.position();
    const float d = horizontal_distance(target, p);
    // Arrival is tested before moving, so the call that makes the last step still returns false
    // and the next one returns true.
    if (d <= stop) return true;
    // The step may go past the stop radius but only to half of it. At speed 6 and dt 1/30 the full
    // step is 0.2; with d = 0.2 and stop = 0.15 it is cut to 0.125, leaving 0.075. Not reaching
    // the target also keeps the heading below well defined.
    const float step = std::min(speed * dt, d - stop * 0.5f);
    const float k = d > 0.0f ? step / d : 0.0f;
    Float3 n{p[0] + (target[0] - p[0]) * k, p[1], p[2] + (target[2] - p[2]) * k};
    // Probes from 1.2 above to 2.5 below the old height, which limits how far one step can climb
    // or drop. Without a hit the height stays as it was.
    const RayHit ground = world.collision.ray_cast({n[0], p[1] + 1.2f, n[2]}, {n[0], p[1] - 2.5f, n[2]});
    if (ground.hit) n[1] = ground.point[1];
    const float heading = std::atan2(target[0] - n[0], target[2] - n[2]);
    o.set_word_f32(Sprout::kHeading, heading);
    set_yaw_at_point(o, n, heading);
    return false;
}

// Sprout ----------------------------------------------------------------------

std::uint8_t Sprout::choose_state(ObjectWorld& objects, LevelObject& s) {
    // A path takes precedence over following the hero, whatever the distance or area.
    if (s.properties.get_int("path") != 0) return kSproutOnPath;
    // The tick count goes back to 0 when the sprout reaches the hero, so it then rests for 30
    // ticks before following again. init starts it at 30 so that a new sprout does not wait.
    if (s.words[kTicks] < 30) return kSproutIdle;
    const std::uint32_t area = s.properties.get_int("followArea");
    if (area != 0 && !objects.point_in_area(area, objects.hero_position)) return kSproutIdle;
    const float d = horizontal_distance(objects.hero_position, s.position());
    // Distances of 5 and more mean running, 3 up to 5 walking, and less than 3 standing: at 4
    // units the sprout walks.
    if (d >= 5.0f) return kSproutRunning;
    if (d >= 3.0f) return kSproutWalking;
    return kSproutIdle;
}

void Sprout::set_state(ObjectWorld& objects, LevelObject& s, std::uint8_t state) {
    // Asking for the current state does nothing, so update can ask every tick without restarting
    // the clip. To force a fresh entry, reset and init first set kSproutNoState.
    if (s.state == state) return;
    const std::uint8_t from = s.state;
    s.state = state;
    switch (state) {
        case kSproutBuried:
            s.visible = 1;
            sprout_set_clip(objects, s, 10, false);
            break;
        case kSproutInGround: sprout_set_clip(objects, s, 4, true); break;
        case kSproutEmerging: sprout_set_clip(objects, s, 5, false); break;
        case kSproutIdle:
            // The wait is a whole number of thirtieths of a second: a random value of 0.5 gives
            // 45, or 1.5 s, before an idle variant plays.
            s.set_word_f32(kTimer, 30.0f + std::trunc(30.0f * objects.next_random()));
            sprout_set_clip(objects, s, 1, true);
            break;
        case kSproutIdleVariant: sprout_set_clip(objects, s, objects.next_random() < 0.5f ? 2 : 3, false); break;
        case kSproutWalking: sprout_set_clip(objects, s, 9, true); break;
        case kSproutRunning: sprout_set_clip(objects, s, 8, true); break;
        case kSproutToSoil:
            if (LevelObject* soil = objects.find_object(s.words[kTargetSoil])) soil->words[Electrosoil::kOccupied] = 1;
            // A sprout already running keeps its clip, since restarting it would make the stride
            // jump.
            if (from != kSproutRunning) sprout_set_clip(objects, s, 8, true);
            break;
        case kSproutPlanting: sprout_set_clip(objects, s, objects.next_random() < 0.5f ? 7 : 6, false); break;
        case kSproutPlanted:
            // The soil is given back while the plant still stands on it, so another sprout can be
            // sent there; plant_withers then clears the old plant.
            release_soil(objects, s.words[kTargetSoil]);
            // Only the sprout's own id is cleared, because a newer sprout may have become the
            // follower already.
            if (objects.follower == s.uid) objects.follower = 0;
            // Hidden rather than deactivated, because it must keep updating to notice when its
            // plant is gone.
            s.visible = 0;
            break;
        case kSproutDismissed:
            if (objects.follower == s.uid) objects.follower = 0;
            release_soil(objects, s.words[kTargetSoil]);
            s.words[kTargetSoil] = 0;
            sprout_set_clip(objects, s, 0, false);
            break;
        case kSproutOnPath:
            s.words[kPathIndex] = 0;
            sprout_set_clip(objects, s, 9, true);
            break;
        case kSproutSprayed:
            // The side-step clock starts afresh each time it is sprayed.
            s.set_word_f32(kTimer, 0.0f);
            sprout_set_clip(objects, s, 8, true);
            break;
        default: break;
    }
}

void Sprout::set_target_area(ObjectWorld& objects, LevelObject& s, LevelObject& soil) {
    // The same soil again is ignored, so holding the marker on it does not restart anything; a
    // claimed soil is refused to a second sprout.
    if (s.words[kTargetSoil] == soil.uid || soil.words[Electrosoil::kOccupied] != 0) return;
    const std::uint32_t area = s.properties.get_int("setTargetArea");
    // The soil must lie inside the area named by the sprout's own property. Without such an area
    // the sprout cannot be sent to a soil by this call.
    if (area == 0 || !objects.point_in_area(area, soil.position())) return;
    // The old claim goes before the target word is overwritten; afterwards its id would be lost
    // and that soil would stay occupied.
    release_soil(objects, s.words[kTargetSoil]);
    s.words[kTargetSoil] = soil.uid;
    // Claimed here as well: a sprout already on its way enters no new state.
    soil.words[Electrosoil::kOccupied] = 1;
    set_state(objects, s, kSproutToSoil);
}

void Sprout::reset(ObjectWorld& objects, LevelObject& s) {
    release_soil(objects, s.words[kTargetSoil]);
    s.words[kTargetSoil] = 0;
    s.words[kPlant] = 0;
    // Clears the state so that the change to buried below always runs its entry step, which makes
    // the sprout visible again and starts the clip.
    s.state = kSproutNoState;
    s.matrix = s.spawn_matrix;
    set_state(objects, s, kSproutBuried);
}

void Sprout::init(ObjectWorld& objects, LevelObject& s, World&) {
    s.set_word_f32(kTimer, 0.0f);
    s.set_word_f32(kHeading, std::atan2(s.spawn_matrix[8], s.spawn_matrix[10]));
    s.words[kTargetSoil] = 0;
    s.words[kPlant] = 0;
    // Already at the limit, so choose_state does not hold the sprout back at first.
    s.words[kTicks] = 30;
    s.words[kPathIndex] = 0;
    s.state = kSproutNoState;
    set_state(objects, s, kSproutBuried);
}

namespace {

void plant_sprout(ObjectWorld& objects, LevelObject& s, World& world) {
    LevelObject* soil = objects.find_object(s.words[Sprout::kTargetSoil]);
    LevelObject* plant = nullptr;
    if (soil && is_plant_class(s.type_word)) {
        Mat4 m = soil->matrix;
        // The ladder stands 1.25 units behind the soil along its forward axis and 3 units up. For
        // a soil facing +z that is 3 added to y and 1.25 taken from z.
        if (is_ladder(s)) {
            const Float3 f = unit_forward(soil->matrix);
            m[12] -= f[0] * 1.25f;
            m[13] += 3.0f - f[1] * 1.25f;
            m[14] -= f[2] * 1.25f;
        }
        const std::uint32_t soil_uid = soil->uid;
        plant = objects.spawn(s.type_word, m, world);
        // The link lets the plant see when its soil is sprayed and read the soil's properties,
        // such as throw speeds and targets.
        if (plant) plant->link = soil_uid;
    }
    if (plant) {
        // The plant id is stored before the state changes, because the planted state looks it up
        // every tick to learn when to come back.
        s.words[Sprout::kPlant] = plant->uid;
        Sprout::set_state(objects, s, kSproutPlanted);
        return;
    }
    // Without a plant the sprout still passes through the planted state, which frees the soil and
    // the follower id. The target word is cleared only afterwards because that step reads it;
    // entering buried then makes the sprout visible again.
    s.words[Sprout::kPlant] = 0;
    Sprout::set_state(objects, s, kSproutPlanted);
    s.words[Sprout::kTargetSoil] = 0;
    s.matrix = s.spawn_matrix;
    Sprout::set_state(objects, s, kSproutBuried);
}

void walk_path(ObjectWorld& objects, LevelObject& s, World& world, float dt) {
    const LevelPath* path = objects.find_path(s.properties.get_int("path"));
    if (path && s.words[Sprout::kPathIndex] < path->points.size()) {
        const auto& p = path->points[s.words[Sprout::kPathIndex]];
        // Each point counts as reached within 0.3 units, and at most one point is passed per tick.
        if (sprout_move_toward(s, world, {p[0], p[1], p[2]}, 2.0f, dt, 0.3f)) ++s.words[Sprout::kPathIndex];
        return;
    }
    if (LevelObject* soil = objects.find_object(s.properties.get_int("endPathSoil")))
        Sprout::set_target_area(objects, s, *soil);
    // If the soil accepted the sprout, its state has already changed to walking there. Only a
    // sprout still on the path, because there was no soil or it was refused, goes idle.
    if (s.state == kSproutOnPath) Sprout::set_state(objects, s, kSproutIdle);
}

}  // namespace

void Sprout::update(ObjectWorld& objects, LevelObject& s, World& world, float dt) {
    ++s.words[kTicks];
    // Timers in this class count thirtieths of a second, so dt is scaled once here.
    const float k = dt * 30.0f;
    switch (s.state) {
        case kSproutBuried:
            if (sprout_clip_done(objects, s)) set_state(objects, s, kSproutInGround);
            break;
        case kSproutInGround: {
            if (!world.sprout_marker_visible) break;
            const Float3 p = s.position();
            // The negated comparisons also reject NaN. The marker may be up to 3 units away along
            // the ground but only 0.8 in height.
            if (!(std::fabs(world.sprout_marker[1] - p[1]) <= 0.8f) ||
                !(horizontal_distance(world.sprout_marker, p) <= 3.0f))
                break;
            LevelObject* current = follower_of(objects);
            // The former follower is sent away unless it is already heading for a soil or
            // planting; those finish their work even though the follower id passes to the new
            // sprout.
            if (current && current != &s && current->state != kSproutToSoil && current->state != kSproutPlanting)
                set_state(objects, *current, kSproutDismissed);
            objects.follower = s.uid;
            set_state(objects, s, kSproutEmerging);
            break;
        }
        case kSproutEmerging:
            // Repeated every tick, so the sprout keeps facing a moving hero while it comes up.
            face_point(s, objects.hero_position);
            if (sprout_clip_done(objects, s)) set_state(objects, s, choose_state(objects, s));
            break;
        case kSproutIdle:
        case kSproutIdleVariant: {
            const std::uint8_t next = choose_state(objects, s);
            // Following the hero comes first, then the reaction to the marker, and only then the
            // idle timer, so a sprout left behind does not stop for either.
            if (next != kSproutIdle) {
                set_state(objects, s, next);
            } else if (sprayed(world, s)) {
                set_state(objects, s, kSproutSprayed);
            } else if (s.state == kSproutIdle) {
                s.set_word_f32(kTimer, s.word_f32(kTimer) - k);
                if (s.word_f32(kTimer) <= 0.0f) set_state(objects, s, kSproutIdleVariant);
            } else if (sprout_clip_done(objects, s)) {
                set_state(objects, s, kSproutIdle);
            }
            break;
        }
        case kSproutWalking:
        case kSproutRunning: {
            const float speed = s.state == kSproutWalking ? 2.0f : 6.0f;
            if (sprout_move_toward(s, world, objects.hero_position, speed, dt, 1.6f)) {
                set_state(objects, s, kSproutIdle);
                // Starts the rest that choose_state enforces: for the next ticks it answers idle
                // even if the hero walks off, unless the sprout has a path.
                s.words[kTicks] = 0;
            } else {
                set_state(objects, s, choose_state(objects, s));
            }
            break;
        }
        case kSproutToSoil: {
            LevelObject* soil = objects.find_object(s.words[kTargetSoil]);
            if (!soil) {
                set_state(objects, s, kSproutIdle);
                break;
            }
            Float3 goal = soil->position();
            if (is_ladder(s)) {
                const Float3 f = unit_forward(soil->matrix);
                // The same offset as in plant_sprout, so the sprout walks to where the ladder will
                // stand rather than to the middle of the soil.
                for (int i = 0; i < 3; ++i) goal[i] -= f[i] * 1.25f;
            }
            if (sprout_move_toward(s, world, goal, 6.0f, dt, 0.15f)) set_state(objects, s, kSproutPlanting);
            break;
        }
        case kSproutPlanting:
            if (sprout_clip_done(objects, s)) plant_sprout(objects, s, world);
            break;
        case kSproutPlanted: {
            const LevelObject* plant = objects.find_object(s.words[kPlant]);
            // The plant may be gone, turned inert or deactivated; any of these brings the sprout
            // back to its spawn point.
            if (!plant || plant->kind == kObjectInert || !plant->active) reset(objects, s);
            break;
        }
        case kSproutDismissed:
            if (sprout_clip_done(objects, s)) reset(objects, s);
            break;
        case kSproutOnPath: walk_path(objects, s, world, dt); break;
        case kSproutSprayed: {
            s.set_word_f32(kTimer, s.word_f32(kTimer) + k);
            // Side-stepping ends after 12 thirtieths, 0.4 s, or as soon as the marker leaves the
            // sprout. If it is still marked when idle, it can start again with a fresh clock.
            if (s.word_f32(kTimer) > 12.0f || !sprayed(world, s)) {
                set_state(objects, s, kSproutIdle);
                break;
            }
            const Float3 p = s.position();
            const float dx = p[0] - objects.hero_position[0], dz = p[2] - objects.hero_position[2];
            const float l = std::max(std::sqrt(dx * dx + dz * dz), 0.01f);
            // Aims 1.5 units at right angles to the line from the hero. With the sprout 4 units
            // away along z the goal is 1.5 units along x; as it is worked out anew each tick, the
            // sprout moves round the hero.
            sprout_move_toward(s, world, {p[0] + dz / l * 1.5f, p[1], p[2] - dx / l * 1.5f}, 6.0f, dt, 0.05f);
            break;
        }
        default: break;
    }
}

// Electrosoil and the plants -------------------------------------------------------

void Electrosoil::update(ObjectWorld& objects, LevelObject& soil, World& world, float) {
    // The state is a countdown that the marker sets back to 2. After the marker leaves it reads 1
    // for one more tick and then 0, so a plant that updates before its soil still sees the spray.
    if (soil.state > 0) --soil.state;
    if (!world.sprout_marker_visible || !objects.point_in_area(soil.properties.get_int("bound"), world.sprout_marker))
        return;
    soil.state = 2;
    LevelObject* f = follower_of(objects);
    // A follower on a path is not diverted; any other is offered this soil, and set_target_area
    // decides whether it may take it.
    if (f && f->state != kSproutOnPath) Sprout::set_target_area(objects, *f, soil);
}

// Returns true when the plant should start to die. Health is counted in thirtieths of a second of
// spraying and grows back at the same rate, up to its full value, whenever neither the soil nor
// the plant is marked.
bool plant_withers(ObjectWorld& objects, LevelObject& plant, const World& world, float ticks) {
    const LevelObject* soil = objects.find_object(plant.link);
    if (soil && soil->state != 0) {
        const LevelObject* f = follower_of(objects);
        // A follower that can be sent here clears the plant at once to make room; without one, the
        // spray has to wear its health down.
        if (f && f->state != kSproutOnPath) return true;
        plant.set_word_f32(kPlantHealthWord, plant.word_f32(kPlantHealthWord) - ticks);
        return plant.word_f32(kPlantHealthWord) <= 0.0f;
    }
    if (world.sprout_marker_visible && horizontal_distance(world.sprout_marker, plant.position()) <= 1.2f) {
        plant.set_word_f32(kPlantHealthWord, plant.word_f32(kPlantHealthWord) - ticks);
        return plant.word_f32(kPlantHealthWord) <= 0.0f;
    }
    plant.set_word_f32(kPlantHealthWord, std::min(plant.word_f32(kPlantHealthWord) + ticks, kPlantHealth));
    return false;
}

void LadderSprout::init(ObjectWorld& objects, LevelObject& plant, World&) {
    // The ladder is not made solid here. It turns solid partway through its growth, after the hero
    // has been moved out of the way.
    plant.top_only_collider = 1;
    plant.set_word_f32(kPlantHealthWord, kPlantHealth);
    plant.set_word_f32(kGrowTicks, 0.0f);
    sprout_play_clip(objects, plant, "GROW", false);
}

namespace {

// Moves the hero out of the ladder's footprint along its forward axis.
void push_hero_off_ladder(ObjectWorld& objects, const LevelObject& plant, World& world) {
    const Mat4& m = plant.matrix;
    const float rx = m[0], rz = m[2], fx = m[8], fy = m[9], fz = m[10];
    const Float3 c{m[12] - fx * 0.4f, m[13] - fy * 0.4f, m[14] - fz * 0.4f};
    const Float3& hero = world.position;
    const float vx = hero[0] - c[0], vz = hero[2] - c[2];
    // Projects the hero's offset onto the ladder's side and forward axes, which turns the
    // footprint into plain limits of 1.75 across and 0.75 along.
    const float across = vx * rx + vz * rz;
    const float along = vx * fx + vz * fz;
    if (!(std::fabs(across) < 1.75f) || !(std::fabs(along) < 0.75f) || !(std::fabs(hero[1] - c[1]) < 7.0f)) return;
    const float ff = fx * fx + fz * fz;
    if (!(ff > 1e-12f)) return;
    // Moves the hero to the nearer face, 0.75 from the centre on the side already occupied. With a
    // unit axis and along = 0.25, k is 0.5. Dividing by the squared length allows for an axis that
    // is not of unit length on the ground.
    const float k = ((along >= 0.0f ? 0.75f : -0.75f) - along) / ff;
    world.carry_hero({fx * k, 0.0f, fz * k});
    // The object world keeps its own hero position, so it is refreshed here for the handlers that
    // read it later in the tick.
    objects.hero_position = world.position;
}

}  // namespace

void LadderSprout::update(ObjectWorld& objects, LevelObject& plant, World& world, float dt) {
    const float k = dt * 30.0f;
    switch (plant.state) {
        case 0:
            plant.set_word_f32(kGrowTicks, plant.word_f32(kGrowTicks) + k);
            // After 11 thirtieths, about 0.37 s, the ladder becomes solid. The push comes first,
            // or the hero could end up inside the collider; the solid flag makes this happen once.
            if (plant.word_f32(kGrowTicks) >= 11.0f && !plant.solid) {
                push_hero_off_ladder(objects, plant, world);
                plant.solid = 1;
            }
            if (sprout_clip_done(objects, plant)) plant.state = 1;
            break;
        case 1:
            if (plant_withers(objects, plant, world, k)) {
                plant.state = 2;
                // Collision ends as the dying clip begins, not when the plant is removed.
                plant.solid = 0;
                sprout_play_clip(objects, plant, "DIE", false);
            }
            break;
        case 2:
            if (sprout_clip_done(objects, plant)) objects.deactivate(plant);
            break;
        default: break;
    }
}

void CannonSprout::init(ObjectWorld& objects, LevelObject& plant, World&) {
    plant.set_word_f32(kPlantHealthWord, kPlantHealth);
    // A negative delay means no toss is waiting; state 2 counts down only from 0 or above.
    plant.set_word_f32(kTossDelay, -1.0f);
    plant.targetable = 1;
    plant.solid = 1;
    sprout_play_clip(objects, plant, "GROW", false);
}

namespace {

void toss_hero(ObjectWorld& objects, const LevelObject& plant, World& world) {
    const Float3 p = plant.position();
    // Tested when the toss happens, not when the plant is hit, so the hero has the delay to step
    // within 2.5 units or to leave. The negated test also rejects a NaN distance.
    if (world.health == 0 || !(distance(world.position, p) <= 2.5f)) return;
    float fx = plant.matrix[8], fz = plant.matrix[10];
    const float l = std::max(std::sqrt(fx * fx + fz * fz), 0.001f);
    fx /= l;
    fz /= l;
    const ObjectModel* m = objects.model_of(plant);
    world.heading = std::atan2(fx, fz);
    // The hero is first set above the plant and half a unit forward, so the launch starts clear of
    // its top. Without a model a height of 2 stands in for the bounds.
    world.position = {p[0] + fx * 0.5f, p[1] + (m ? m->bounds_max[1] + 0.4f : 2.0f), p[2] + fz * 0.5f};
    // The throw speeds belong to the soil, reached through the link, so the same plant throws
    // differently from place to place.
    const PropertyBlock soil = objects.properties_of(plant.link);
    const float xz = soil.get_float("throwSpeedXZ");
    world.launch_hero({fx * xz, soil.get_float("throwSpeedY"), fz * xz}, 25.0f);
    objects.hero_position = world.position;
    world.push_sound(kSoundSproutToss);
}

}  // namespace

void CannonSprout::update(ObjectWorld& objects, LevelObject& plant, World& world, float dt) {
    const ObjectHit* h = objects.hit_of(plant);
    switch (plant.state) {
        case 0:
            if (sprout_clip_done(objects, plant)) {
                plant.state = 1;
                sprout_play_clip(objects, plant, "IDLE", true);
            }
            break;
        case 1:
            if (plant_withers(objects, plant, world, dt * 30.0f)) {
                plant.state = 3;
                plant.solid = 0;
                plant.targetable = 0;
                sprout_play_clip(objects, plant, "DIE", false);
            } else if (h && h->kind <= kHitThrownWrench) {
                plant.state = 2;
                plant.set_word_f32(kTossDelay, 0.83f);
                sprout_play_clip(objects, plant, "TOSS", false);
            }
            break;
        case 2:
            // The delay drops below zero once and then fails this test, so each hit tosses once.
            // It runs only in this state, so the clip has to last longer than 0.83 s for the toss
            // to happen, and the countdown comes before the clip check.
            if (plant.word_f32(kTossDelay) >= 0.0f) {
                plant.set_word_f32(kTossDelay, plant.word_f32(kTossDelay) - dt);
                if (plant.word_f32(kTossDelay) < 0.0f) toss_hero(objects, plant, world);
            }
            if (sprout_clip_done(objects, plant)) {
                plant.state = 1;
                sprout_play_clip(objects, plant, "IDLE", true);
            }
            break;
        case 3:
            if (sprout_clip_done(objects, plant)) objects.deactivate(plant);
            break;
        default: break;
    }
}

void ExplodeSprout::init(ObjectWorld& objects, LevelObject& plant, World&) {
    // A quarter turn about the vertical axis: rows z, y, -x.
    const Mat4& p = plant.spawn_matrix;
    // An unturned spawn matrix faces +z; after the turn the forward row is (-1, 0, 0) and the
    // heading minus a quarter turn.
    const Mat4 turned{p[8], p[9], p[10], p[11], p[4], p[5], p[6], p[7], -p[0], -p[1], -p[2], p[3],
                      p[12], p[13], p[14], p[15]};
    // The spawn and previous matrices are turned too, so that all three agree on the plant's
    // direction.
    plant.spawn_matrix = plant.matrix = plant.previous_matrix = turned;
    plant.set_word_f32(kHeading, std::atan2(turned[8], turned[10]));
    plant.set_word_f32(kPlantHealthWord, kPlantHealth);
    plant.solid = 1;
    plant.targetable = 1;
    sprout_play_clip(objects, plant, "GROW", false);
}

namespace {

void throw_berry(ObjectWorld& objects, LevelObject& plant, World& world) {
    const Float3 start = transform_point({0.0f, 0.927f, 1.135f}, plant.matrix);
    const float heading = plant.word_f32(ExplodeSprout::kHeading);
    const float hx = std::sin(heading), hz = std::cos(heading);
    // Straight ahead is the default, used when neither target qualifies.
    float dx = hx, dz = hz;
    const PropertyBlock soil = objects.properties_of(plant.link);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const LevelObject* target = objects.find_object(soil.get_int("target", i));
        if (!target) continue;
        const Float3 t = target->position();
        const float ux = t[0] - start[0], uz = t[2] - start[2];
        const float l = std::sqrt(ux * ux + uz * uz);
        if (!(l >= 0.001f)) continue;
        // The dot product of unit directions is the cosine of the angle between them, so 0.7
        // accepts targets within about 45 degrees of the heading. The first one that fits wins,
        // even if the second is closer to straight ahead.
        if ((ux * hx + uz * hz) / l >= 0.7f) {
            dx = ux / l;
            dz = uz / l;
            break;
        }
    }
    Mat4 m = plant.matrix;
    m[12] = start[0];
    m[13] = start[1];
    m[14] = start[2];
    const std::uint32_t plant_uid = plant.uid;
    LevelObject* berry = objects.spawn(hash_name("ExplodeBerry"), m, world);
    if (!berry) return;
    const float a = soil.get_float("angle") * (kPi / 180.0f);
    const float speed = 35.000004f;
    // The angle splits a fixed speed of 35 between ground and height: 30 degrees gives about 30.3
    // along the ground and 17.5 upward. Aiming changes only the ground direction, not the arc.
    berry->set_word_f32(ExplodeBerry::kVelocity + 0, std::cos(a) * speed * dx);
    berry->set_word_f32(ExplodeBerry::kVelocity + 1, std::sin(a) * speed);
    berry->set_word_f32(ExplodeBerry::kVelocity + 2, std::cos(a) * speed * dz);
    // Kept so that the berry can tell how far it has fallen below its starting height.
    berry->set_word_f32(ExplodeBerry::kStartY, start[1]);
    berry->link = plant_uid;
    world.push_sound(kSoundSproutToss);
}

}  // namespace

void ExplodeSprout::update(ObjectWorld& objects, LevelObject& plant, World& world, float dt) {
    const float k = dt * 30.0f;
    const ObjectHit* h = objects.hit_of(plant);
    // Growth ends before the switch, so a hit in that same tick already counts.
    if (plant.state == 0 && sprout_clip_done(objects, plant)) plant.state = 1;
    switch (plant.state) {
        case 0:
        case 1:
            if (plant_withers(objects, plant, world, k)) {
                plant.state = 4;
                plant.solid = 0;
                plant.targetable = 0;
                sprout_play_clip(objects, plant, "WITHER", false);
            } else if (plant.state == 1 && h && h->kind <= kHitThrownWrench) {
                // Hits count only in state 1, when the berry is ripe, while withering can also
                // interrupt the growth. States 2 and 3 do neither, so a throw and the regrowth
                // that follows run to their end.
                const Float3& hero = objects.hero_position;
                // The sign gives the hero's side of the plant's forward axis. For a plant facing
                // +z it is simply the hero's x minus the plant's, and a negative value plays
                // HIT_L.
                const float side = (hero[0] - plant.matrix[12]) * plant.matrix[10] -
                                   (hero[2] - plant.matrix[14]) * plant.matrix[8];
                sprout_play_clip(objects, plant, side < 0.0f ? "HIT_L" : "HIT_R", false);
                plant.state = 2;
                throw_berry(objects, plant, world);
            }
            break;
        case 2:
            if (sprout_clip_done(objects, plant)) {
                plant.state = 3;
                sprout_play_clip(objects, plant, "GROW_BER", false);
            }
            break;
        case 3:
            if (sprout_clip_done(objects, plant)) plant.state = 1;
            break;
        case 4:
            if (sprout_clip_done(objects, plant)) objects.deactivate(plant);
            break;
        default: break;
    }
}

void ExplodeBerry::update(ObjectWorld& objects, LevelObject& berry, World& world, float dt) {
    // The fall is added to the speed before the position moves, so this tick already uses the new
    // vertical speed.
    Float3 v{berry.word_f32(kVelocity), berry.word_f32(kVelocity + 1) - dt * 25.000002f, berry.word_f32(kVelocity + 2)};
    berry.set_word_f32(kVelocity + 1, v[1]);
    const std::uint32_t ticks = ++berry.words[kTicks];
    const Float3 p = berry.position();
    Float3 n{p[0] + v[0] * dt, p[1] + v[1] * dt, p[2] + v[2] * dt};
    // A berry that meets nothing bursts 20 units below its start, so it cannot fall forever.
    bool burst = n[1] < berry.word_f32(kStartY) - 20.0f;
    // Contacts are ignored for the first three ticks, which gives the berry time to get clear of
    // the plant that threw it.
    if (!burst && ticks >= 4) {
        if (const LevelObject* plant = objects.find_object(berry.link);
            plant && horizontal_distance(n, plant->position()) <= 0.475f) {
            burst = true;
        } else if (const RayHit hit = world.collision.sphere_cast(p, n, 0.475f); hit.hit) {
            burst = true;
            n = hit.point;
        } else {
            for (const Enemy& e : world.enemies) {
                if (!world.enemy_live(e)) continue;
                // The vertical test is centred 0.6 above the enemy's position, so it covers
                // heights from 0.6 below to 1.8 above that position.
                if (horizontal_distance(n, e.position) <= 1.0f && std::fabs(n[1] - e.position[1] - 0.6f) < 1.2f) {
                    burst = true;
                    break;
                }
            }
        }
    }
    berry.matrix[12] = n[0];
    berry.matrix[13] = n[1];
    berry.matrix[14] = n[2];
    // The matrix has been moved by now, so a bursting berry also ends at the burst point, which is
    // the contact point after a collision.
    if (!burst) return;
    objects.next_blasts.push_back({n[0], n[1], n[2], 2.0f, hash_name("ExplodeBerry")});
    world.damage_enemies_near(n, 2.0f, 3.0f);
    world.particles.burst(n, 2.2f, 0xff40a0ffu, 26, 0.0f);
    world.push_sound(kSoundBerryBurst);
    ++objects.explosions;
    objects.deactivate(berry);
}

void GrowcasterPickup::update(ObjectWorld& objects, LevelObject& pickup, World& world, float) {
    if (pickup.state != 0) return;
    // A hero who already owns the gadget makes the pickup disappear without sound or message.
    if (world.weapon_owned[kGadgetSlot]) {
        objects.deactivate(pickup);
        return;
    }
    if (world.health == 0 || !objects.point_in_area(pickup.properties.get_int("trigger"), objects.hero_position)) return;
    // If the weapon is not given, nothing has changed yet and the pickup tries again next tick.
    if (!world.give_weapon(kGadgetSlot, true)) return;
    // State 2 marks it as taken, and the first line of this method then skips it. Without that the
    // next tick would find the weapon owned and deactivate the object.
    pickup.state = 2;
    pickup.visible = 0;
    world.push_sound(kSoundPickup);
    objects.message = "You have acquired the Zeduze-D-Idozu!";
}

namespace {

// The plant class names must match the type words carried by the sprouts, since planting spawns by
// that value. A null entry means the class has no start-up step here; the berry's speed, for
// instance, is filled in by throw_berry after spawning.
constexpr ObjectClassHandler kSproutHandlers[] = {
    {"GrowcasterPickup", nullptr, GrowcasterPickup::update, 1},
    {"Sprout", Sprout::init, Sprout::update, 1},
    {"Electrosoil", nullptr, Electrosoil::update, 1},
    {"LadderSprout", LadderSprout::init, LadderSprout::update, 1},
    {"CannonSprout", CannonSprout::init, CannonSprout::update, 1},
    {"ExplodeSprout", ExplodeSprout::init, ExplodeSprout::update, 1},
    {"ExplodeBerry", nullptr, ExplodeBerry::update, 1},
};

}  // namespace

// The result points into the static array above, so it stays valid for the whole run.
HandlerTable sprout_class_handlers() { return {kSproutHandlers, std::size(kSproutHandlers)}; }

}  // namespace pel
