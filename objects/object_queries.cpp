// Lookups that handlers make through the object system. None of them fails:
// an id that names nothing gives none, false or an empty result.
#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel {
// Zero means no object, so it is refused here even if the map has an entry for it; find_object_any
// makes no such check.
LevelObject* ObjectWorld::find_object(std::uint32_t uid) { return uid == 0 ? nullptr : find_object_any(uid); }

LevelObject* ObjectWorld::find_object_any(std::uint32_t uid) {
    auto it = object_by_uid.find(uid);
    // The map holds indexes, used without a bounds check, so it must be kept in step with the
    // order of objects.
    return it == object_by_uid.end() ? nullptr : &objects[it->second];
}

// Rebuilds the uid index when the enemy array has moved or changed size. Those two tests miss a
// uid rewritten in place, which only the slower check_uids comparison finds.
void ObjectWorld::refresh_enemy_index(const World& world, bool check_uids) const {
    EnemyIndex& index = enemy_index_;
    const std::vector<Enemy>& enemies = world.enemies;
    bool same = index.data == enemies.data() && index.uids.size() == enemies.size();
    for (std::size_t i = 0; same && check_uids && i < enemies.size(); ++i) same = enemies[i].uid == index.uids[i];
    if (same) return;
    index.by_uid.clear();
    index.uids.clear();
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        // With duplicate uids the first enemy keeps the entry, as in a search from the front.
        index.by_uid.try_emplace(enemies[i].uid, i);
        index.uids.push_back(enemies[i].uid);
    }
    index.data = enemies.data();
}

std::ptrdiff_t ObjectWorld::enemy_slot(const World& world, std::uint32_t uid) const {
    refresh_enemy_index(world, false);
    auto it = enemy_index_.by_uid.find(uid);
    // The slot is in bounds because the refresh above made the index match the array's size.
    if (it != enemy_index_.by_uid.end() && world.enemies[it->second].uid != uid) {
        refresh_enemy_index(world, true);  // an enemy's uid changed in place
        it = enemy_index_.by_uid.find(uid);
    }
    return it == enemy_index_.by_uid.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

Enemy* ObjectWorld::find_enemy(World& world, std::uint32_t uid) const {
    if (uid == 0) return nullptr;
    const std::ptrdiff_t i = enemy_slot(world, uid);
    return i < 0 ? nullptr : &world.enemies[static_cast<std::size_t>(i)];
}

// Enemies are asked before objects, so a uid found in both is judged by the enemy's state. An
// unknown uid counts as gone.
bool ObjectWorld::is_gone(std::uint32_t uid, const World& world) const {
    if (uid == 0) return true;
    if (const std::ptrdiff_t i = enemy_slot(world, uid); i >= 0)
        return world.enemies[static_cast<std::size_t>(i)].state == EnemyState::dead;
    auto it = object_by_uid.find(uid);
    if (it != object_by_uid.end()) return !objects[it->second].active;
    return true;
}

const ObjectHit* ObjectWorld::hit_of(const LevelObject& object) const {
    for (const ObjectHit& h : hits)
        if (h.uid == object.uid) return &h;
    return nullptr;
}

void ObjectWorld::set_uid_flag(std::uint32_t uid, std::size_t slot, std::uint8_t value) {
    // Slots 0 and 1 are the ones accepted; a larger one is ignored without a write.
    if (slot > 1) return;
    uid_flags[uid][slot] = value;
}

const LevelArea* ObjectWorld::find_area(std::uint32_t id) const {
    if (id == 0 || !level) return nullptr;
    for (const LevelArea& a : level->content.areas)
        if (a.id == id) return &a;
    return nullptr;
}

bool ObjectWorld::point_in_area(std::uint32_t id, const Float3& p) const {
    const LevelArea* a = find_area(id);
    return a && a->contains(p[0], p[1], p[2]);
}

bool ObjectWorld::point_in_listed_areas(std::uint32_t uid, const Float3& p) const {
    const PropertyBlock block = properties_of(uid);
    if (block.size < 4) return false;
    // Reads at most 14 ids (56 / 4) from the start of the block, ending early at a zero id or the
    // block's end. A 10-byte block gives two ids, at offsets 0 and 4.
    for (std::uint64_t at = 0; at < 56 && at + 4 <= block.size; at += 4) {
        const std::uint32_t id = block.get_u32_at(at);
        if (id == 0) break;
        if (point_in_area(id, p)) return true;
    }
    return false;
}

const LevelPath* ObjectWorld::find_path(std::uint32_t id) const {
    if (id == 0 || !level) return nullptr;
    for (const LevelPath& path : level->content.paths)
        if (path.id == id) return &path;
    return nullptr;
}

PropertyBlock ObjectWorld::properties_of(std::uint32_t uid) const {
    if (uid == 0) return {};
    auto it = instances_by_uid.find(uid);
    if (it == instances_by_uid.end()) return {};
    const LevelInstance& inst = *it->second;
    PropertyBlock block{inst.properties.data(), inst.properties.size(), nullptr};
    // The class record stays null without a catalog, a level or a known class, so callers must
    // test it before use; the raw bytes are there regardless.
    if (catalog && level) {
        const LevelClass* cls = class_of(inst, level->content.classes);
        if (cls) block.class_record = catalog->find_class(cls->class_id);
    }
    return block;
}

bool ObjectWorld::links_to(std::uint32_t a, std::uint32_t b) const {
    // Without this test, a link field holding 0 would count as a link.
    if (b == 0) return false;
    const PropertyBlock block = properties_of(a);
    if (!block.class_record) return false;
    for (const ClassProperty& p : block.class_record->properties) {
        if (p.pointer || p.type != "MobyLink") continue;
        for (std::uint32_t i = 0; i < p.count; ++i)
            if (block.get_u32_at(std::uint64_t{p.offset} + 4ull * i) == b) return true;
    }
    return false;
}

const ObjectModel* ObjectWorld::model_of(const LevelObject& object) const {
    if (!catalog || object.model < 0 || static_cast<std::size_t>(object.model) >= catalog->models.size()) return nullptr;
    return &catalog->models[static_cast<std::size_t>(object.model)];
}

Float3 ObjectWorld::object_centre(const LevelObject& object) const {
    const ObjectModel* m = model_of(object);
    if (!m) return object.position();
    const Float3 c{0.5f * (m->bounds_min[0] + m->bounds_max[0]), 0.5f * (m->bounds_min[1] + m->bounds_max[1]),
                   0.5f * (m->bounds_min[2] + m->bounds_max[2])};
    // The middle of the model's bounds is found in model space, then transformed, so it follows
    // the object's turn and scale.
    return transform_point(c, object.matrix);
}

// Half the longest side of the bounds, times the length of the matrix's first axis, which takes
// the scale as uniform. Sides 2, 4 and 1 at scale 1.5 give 3. Box corners can lie outside this
// radius. Without a model the centre is still set and the radius is 0.5.
float ObjectWorld::bounding_radius(const LevelObject& object, Float3& centre) const {
    centre = object_centre(object);
    const ObjectModel* m = model_of(object);
    if (!m) return 0.5f;
    float half = 0.0f;
    for (int i = 0; i < 3; ++i) half = std::max(half, 0.5f * (m->bounds_max[i] - m->bounds_min[i]));
    const float sx = std::sqrt(object.matrix[0] * object.matrix[0] + object.matrix[1] * object.matrix[1] +
                               object.matrix[2] * object.matrix[2]);
    return half * sx;
}

float segment_distance_sq(const Float3& p, const Float3& a, const Float3& b) {
    const Float3 ab = sub(b, a);
    const float l = dot(ab, ab);
    float t = 0.0f;
    // Clamping keeps the nearest point on the segment. For p (5, 3, 0) and a segment from the
    // origin to (4, 0, 0), 20 / 16 becomes 1 and the result is 10. A segment of almost no length
    // skips the division and measures from a.
    if (l > 1e-10f) t = std::clamp(dot(sub(p, a), ab) / l, 0.0f, 1.0f);
    const Float3 d = sub(p, add(a, scale(ab, t)));
    return dot(d, d);
}

void ObjectWorld::deactivate(LevelObject& object) {
    object.visible = 0;
    object.solid = 0;
    object.active = 0;
    // A respawnable object becomes a dormant template instead: it stays hidden and not solid,
    // loses its handler and link, and active goes back to 1.
    if (object.respawnable) {
        object.kind = kObjectInert;
        object.handler = nullptr;
        object.targetable = 0;
        object.top_only_collider = 0;
        object.link = 0;
        object.active = 1;
    }
}

void ObjectWorld::restore_spawn_pose(std::uint32_t uid, float amount) {
    LevelObject* o = find_object(uid);
    if (!o) return;
    o->matrix = o->spawn_matrix;
    // Height is taken from the spawn matrix, not the current one, so repeated calls do not add up.
    // A spawn height of 10 with amount 3 gives 7.
    o->matrix[13] = o->spawn_matrix[13] - amount;
}

std::int32_t ObjectWorld::play_clip(LevelObject& object, std::string_view name, std::uint8_t loop) {
    const ObjectModel* m = model_of(object);
    if (!m) return object.model < 0 ? object.model : -1;
    const std::int32_t idx = m->find_clip(name);
    // A looping clip that is already set keeps its time, so a handler may ask for it every tick; a
    // non-looping request starts again from 0. An unknown name leaves the clip and its time alone,
    // though the loop flag still changes.
    if (idx >= 0 && (idx != object.clip || loop == 0)) {
        object.clip = idx;
        object.clip_time = 0.0f;
    }
    object.loop = loop;
    return idx;
}

void ObjectWorld::loop_clip(LevelObject& object, std::string_view name) { play_clip(object, name, 1); }

}  // namespace pel
