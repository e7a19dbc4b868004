// ObjectWorld::populate: one LevelObject per placement, each class bound to
// the last handler row that names it.
#include <algorithm>

#include "formats/name_hash.h"
#include "objects/object_world.h"

namespace pel {
namespace {

// Pairs a handler row with the hash of its name. Names are hashed once up front, so matching a
// class later only compares integers.
struct GatheredRow {
    std::uint32_t class_id;
    const ObjectClassHandler* row;
};

// Classes are recognised by their id, so a class whose name the level spells in
// another case, or does not spell at all, is still found.
bool is_class(std::uint32_t id, const char* name) { return id == hash_name(name); }

// The spawned variants of the ammo and health crates share the kind of the placed ones. An id that
// matches none of these names gives kObjectNone, and populate still makes objects for it.
std::uint8_t kind_of_class(std::uint32_t id) {
    if (is_class(id, "Crate")) return kObjectCrate;
    if (is_class(id, "CrateAmmo") || is_class(id, "CrateAmmoSpawned")) return kObjectAmmoCrate;
    if (is_class(id, "CrateHealth") || is_class(id, "CrateHealthSpawned")) return kObjectHealthCrate;
    if (is_class(id, "CrateExplosive")) return kObjectExplosiveCrate;
    if (is_class(id, "TitaniumBolt")) return kObjectTitaniumBolt;
    if (is_class(id, "ArmorPickup")) return kObjectArmorPickup;
    return kObjectNone;
}

}  // namespace

void ObjectWorld::populate(const LevelData& data, const ObjectCatalog& cat, const std::vector<std::uint32_t>& excluded) {
    populate(data, cat, excluded, gather_handler_tables(cat.level_number));
}

// Starts from an empty ObjectWorld, so a repeated call keeps nothing of the earlier level.
// Pointers into data, cat and the handler rows are stored, so these must stay alive and unmoved
// while the objects are in use.
void ObjectWorld::populate(const LevelData& data, const ObjectCatalog& cat, const std::vector<std::uint32_t>& excluded,
                           const std::vector<HandlerTable>& tables) {
    *this = ObjectWorld();
    level = &data;
    catalog = &cat;
    const std::vector<LevelInstance>& instances = data.content.instances;
    // try_emplace keeps the first instance when a uid occurs twice; object_by_uid at the end
    // follows the same rule.
    for (const LevelInstance& inst : instances) instances_by_uid.try_emplace(inst.uid, &inst);

    std::vector<GatheredRow> rows;
    for (const HandlerTable& table : tables)
        for (std::size_t i = 0; i < table.count; ++i)
            if (table.rows[i].name) rows.push_back({hash_name(table.rows[i].name), &table.rows[i]});

    std::vector<std::uint32_t> skip = excluded;
    std::sort(skip.begin(), skip.end());

    std::uint32_t bolt_amount = 0;
    std::uint32_t crates = 0;
    for (const LevelClass& cls : data.content.classes) {
        const ObjectClassHandler* matched = nullptr;
        // There is no break at a match: rows are gathered in table order, so a later table
        // overrides an earlier one.
        for (const GatheredRow& r : rows)
            if (r.class_id == cls.class_id) matched = r.row;
        const ClassRecord* record = cat.find_class(cls.class_id);
        const std::string name = !cls.name.empty() ? cls.name : record ? record->name : std::string();
        const bool inert_class = cls.kind() == kInertClassKind;
        const std::uint8_t class_kind = kind_of_class(cls.class_id);
        const bool bolt_controller = is_class(cls.class_id, "BoltController");
        const bool bolt_class = is_class(cls.class_id, "Bolt");
        const bool ammo_class = is_class(cls.class_id, "PowerupAmmo");

        for (std::uint64_t i = 0; i < cls.instance_count; ++i) {
            // The 64-bit sum cannot wrap, and a range that runs past the list is cut short: with
            // 10 instances, first_instance 8 and a count of 5 give two objects.
            const std::uint64_t index = std::uint64_t{cls.first_instance} + i;
            if (index >= instances.size()) break;
            const LevelInstance& inst = instances[index];
            LevelObject o;
            o.uid = inst.uid;
            o.class_id = cls.class_id;
            o.type_word = inst.type_word;
            o.class_name = name;
            o.properties = {inst.properties.data(), inst.properties.size(), record};
            // variant is the low byte and subtype the whole word, so 0x0102 gives variant 2 and
            // subtype 258.
            o.variant = static_cast<std::int32_t>(inst.variant & 0xFFu);
            o.subtype = inst.variant;
            o.spawn_matrix = o.matrix = o.previous_matrix = inst.transform;
            o.model = cat.find_model(inst.model_id, inst.anim_id);
            if (inst.collision_id != 0) o.own_collision = cat.find_collider(inst.collision_id);
            const bool at_origin = inst.transform[12] == 0.0f && inst.transform[13] == 0.0f && inst.transform[14] == 0.0f;
            const bool is_excluded = std::binary_search(skip.begin(), skip.end(), inst.uid);

            // These three reads come before the inert test, so a controller or pickup parked at
            // the origin still supplies its bolt amount or model. With several matches the last
            // placement wins.
            if (bolt_controller) bolt_amount = o.properties.get_int("boltAmnt");
            if (bolt_class && o.variant >= 0 && o.variant <= 2) bolt_models[static_cast<std::size_t>(o.variant)] = o.model;
            if (ammo_class && o.variant == 0) ammo_model = o.model;

            o.matched_handler = matched;
            // Exclusion takes precedence: an excluded object at the origin is not marked
            // respawnable here. An object that is inert only through its class keeps its handler,
            // while matched_handler records the match in all three cases.
            if (at_origin || is_excluded || inert_class) {
                o.kind = kObjectInert;
                o.visible = 0;
                o.solid = 0;
                if (is_excluded) {
                    o.handler = nullptr;
                } else if (at_origin) {
                    o.handler = nullptr;
                    o.respawnable = 1;
                } else {
                    o.handler = matched;
                }
            } else {
                o.kind = class_kind;
                o.handler = matched;
                // A handler whose flag is 0 hides its object and makes it non-solid, but kind and
                // handler stay set. An object without a handler takes the other branch.
                if (o.handler && o.handler->flag == 0) {
                    o.visible = 0;
                    o.solid = 0;
                } else {
                    o.visible = o.model >= 0 ? 1 : 0;
                    // The range test needs the crate kinds to be consecutive values. A crate with
                    // a model is solid even without a collider of its own.
                    const bool crate = o.kind >= kObjectCrate && o.kind <= kObjectExplosiveCrate;
                    o.solid = (o.own_collision || (crate && o.model >= 0)) ? 1 : 0;
                }
                // Inert crates are not counted, so they do not thin out the bolt share worked out
                // below.
                if (o.kind == kObjectCrate || o.kind == kObjectExplosiveCrate) ++crates;
            }
            if (const ObjectModel* m = o.model >= 0 ? &cat.models[static_cast<std::size_t>(o.model)] : nullptr;
                m && m->animated) {
                // Inert objects get a clip too. Without an IDLE clip the first one is used.
                o.clip = m->find_clip("IDLE");
                if (o.clip < 0 && !m->clips.empty()) o.clip = 0;
            }
            objects.push_back(std::move(o));
        }
    }

    // Three tenths of the bolts are split over the counted crates. For 1000 bolts and 10 crates
    // the share is 30 and spread is 6, so the base is 24 and bolt_drop_spread 12; base plus half
    // of that is the share again. The test also keeps the division from a zero count.
    if (bolt_amount != 0 && crates != 0) {
        // Both products stay below 2^32, so the truncations are defined.
        const std::uint32_t per_crate = static_cast<std::uint32_t>(bolt_amount * 0.3) / crates;
        const auto spread = static_cast<std::uint32_t>(per_crate * 0.2);
        bolt_drop_base = per_crate - spread;
        bolt_drop_spread = 2 * spread;
    }

    for (std::size_t i = 0; i < objects.size(); ++i) object_by_uid.try_emplace(objects[i].uid, i);
}

}  // namespace pel
