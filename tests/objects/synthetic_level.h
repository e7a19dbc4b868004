/*
 * Classes and placements are only collected here until populate() lays them out as class records
 * and property bytes and hands them to the object world. Models, colliders, areas and paths go
 * straight into the catalogue or the level content as they are added. Everything that describes
 * the level, including enemies, whose uids are excluded from population, therefore has to be added
 * before populate(). After that, tick() advances the objects, and object() and heard() look at the
 * outcome.
 */
#pragma once
// A level built in memory: classes with named properties, placements, box
// areas, paths, animated models with named clips, enemies and a flat floor,
// populated with the gathered handler tables of its level number (or the
// given tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "formats/name_hash.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel::test {

struct SyntheticLevel {
    // A property of `count` elements of `element_size` bytes (1 for bytes).
    struct Prop {
        std::string name;
        std::uint32_t count = 1;
        // populate() gives a size of 1 the type name "byte" and any other size the name "int".
        std::uint32_t element_size = 4;
    };
    // A property value: name (with [i] for the first element) and the element words.
    struct Value {
        std::string key;
        std::vector<std::uint32_t> words;
        // Only integral types match, so a float cannot be truncated by accident and has to go
        // through f32(). Negative numbers wrap: -1 is stored as 0xFFFFFFFF.
        template <typename W, typename = std::enable_if_t<std::is_integral_v<W>>>
        Value(std::string k, W word) : key(std::move(k)), words{static_cast<std::uint32_t>(word)} {}
        Value(std::string k, std::initializer_list<std::uint32_t> w) : key(std::move(k)), words(w) {}
        Value(std::string k, std::vector<std::uint32_t> w) : key(std::move(k)), words(std::move(w)) {}
    };
    // One future level instance. The values stay as text keys and are resolved against the class
    // only in populate(), so a class may be declared after it is placed.
    struct Placement {
        std::string class_name;
        Mat4 matrix;
        // An index into catalog.models as returned by add_model(), not a model id; negative means
        // no model.
        std::int32_t model;
        std::uint32_t type_word;
        std::uint32_t collision_id;
        // Applied in order, so a later value for the same element overwrites an earlier one.
        std::vector<Value> values;
        std::uint32_t uid;
        std::uint32_t variant = 0;
    };
    // A class declared from its declaration text.
    struct ParsedClass {
        std::vector<ClassProperty> properties;
        // The byte size of the properties from the text; properties given through declare() for
        // the same class are laid out after it.
        std::uint32_t size = 0;
        // Ends up in the top byte of the level class's class_word.
        std::uint32_t kind = 0;
    };

    LevelData level;
    ObjectCatalog catalog;
    World world;
    ObjectWorld objects;
    WeaponTables weapons;
    // Class names in order of first mention, without duplicates. A class's position here becomes
    // its class index.
    std::vector<std::string> class_order;
    std::map<std::string, std::vector<Prop>> declared;
    std::map<std::string, ParsedClass> parsed;
    std::vector<std::uint32_t> excluded;  // uids population leaves to the enemies
    std::vector<Placement> placements;
    std::uint32_t next_uid = 0x100;
    // One counter serves models, animations, colliders, areas and paths, so no two of them share
    // an id.
    std::uint32_t next_id = 0x9000;

    explicit SyntheticLevel(std::uint32_t level_number = 0) {
        catalog.level_number = level_number;
        weapons.defs.resize(kWeaponSlots);
        // The world points at this fixture's own tables, so the fixture has to stay where it was
        // constructed; a copy's world would still point into the first one.
        world.weapon_tables = &weapons;
    }

    // A flat floor, 1 thick, with its top at y.
    void add_floor(float y = 0.0f, float half = 200.0f) {
        // With y = 2 and half = 200 the box runs from (-200, 1, -200) to (200, 2, 200).
        const float lo[3] = {-half, y - 1.0f, -half}, hi[3] = {half, y, half};
        world.collision.build_from_terrain(make_box_collision(lo, hi));
    }

    // Declares the class's properties in layout order; the class is in the
    // level even without placements.
    void declare(const std::string& cls, std::vector<Prop> props) {
        // Declaring a class again replaces its property list but keeps its place in the class
        // order.
        declared[cls] = std::move(props);
        add_class(cls);
    }
    // Declares the class from its declaration text, of the class kind.
    void declare_text(const std::string& cls, const char* declaration, std::uint32_t kind = 0) {
        ParsedClass& c = parsed[cls];
        // Emptied first so that a second declaration of the same class starts from nothing.
        c.properties.clear();
        c.kind = kind;
        parse_class_declaration(declaration, std::strlen(declaration), c.properties, c.size);
        add_class(cls);
    }
    void add_class(const std::string& cls) {
        if (std::find(class_order.begin(), class_order.end(), cls) == class_order.end()) class_order.push_back(cls);
    }

    // An animated model with the clips (name, seconds) and the bounds.
    std::int32_t add_model(std::vector<std::pair<std::string, float>> clips, Float3 lo = {-0.5f, 0, -0.5f},
                           Float3 hi = {0.5f, 1, 0.5f}) {
        ObjectModel m;
        // The model and its animation take two consecutive ids; populate() copies both into each
        // instance that uses this model.
        m.model_id = next_id++;
        m.anim_id = next_id++;
        m.animated = true;
        for (auto& [name, seconds] : clips) {
            AnimClip c;
            c.name = name;
            c.duration = seconds;
            m.clips.push_back(c);
        }
        for (int i = 0; i < 3; ++i) {
            m.bounds_min[i] = lo[i];
            m.bounds_max[i] = hi[i];
        }
        m.box = make_box_collision(m.bounds_min, m.bounds_max);
        catalog.models.push_back(std::move(m));
        // The index of the model just added, which is what place() expects as its model argument.
        return static_cast<std::int32_t>(catalog.models.size() - 1);
    }

    // Returns the collider's id, to be passed to place() as collision_id. The counter moves on
    // only in the return, after the id has been stored.
    std::uint32_t add_collider(ColModel model) {
        ObjectCollisionModel c;
        c.id = next_id;
        c.model = std::move(model);
        catalog.colliders.push_back(std::move(c));
        return next_id++;
    }

    // Records a placement and returns its uid. An undeclared class is added without properties, so
    // any value given for it is reported as a failure in populate().
    std::uint32_t place(const std::string& cls, const Mat4& matrix,
                        std::vector<Value> values = {}, std::int32_t model = -1,
                        std::uint32_t type_word = 0, std::uint32_t collision_id = 0) {
        add_class(cls);
        placements.push_back({cls, matrix, model, type_word, collision_id, std::move(values), next_uid});
        // Uids are 0x40 apart: the first placement gets 0x100, the second 0x140.
        next_uid += 0x40;
        return placements.back().uid;
    }
    std::uint32_t place_at(const std::string& cls, Float3 p, std::vector<Value> values = {},
                           std::int32_t model = -1, std::uint32_t type_word = 0) {
        return place(cls, at(p), std::move(values), model, type_word);
    }
    std::uint32_t place_variant(const std::string& cls, Float3 p, std::uint32_t variant) {
        const std::uint32_t uid = place_at(cls, p);
        // The placement just made is the last in the list, so the variant can be set there without
        // a search.
        placements.back().variant = variant;
        return uid;
    }

    // Sets element `index` of the placement's property (takes effect at populate).
    template <typename T>
    void set(std::uint32_t uid, const char* property, T value, std::uint32_t index = 0) {
        static_assert(sizeof(T) <= 4);
        // The word starts at zero and the value fills its first bytes. populate() copies from the
        // same end, so a one-byte value arrives intact in a byte property.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        for (Placement& pl : placements)
            if (pl.uid == uid) {
                // Appended after the values given at placement, so this one wins. Index 2 of a
                // property "p" becomes the key "p[2]".
                pl.values.emplace_back(std::string(property) + "[" + std::to_string(index) + "]", bits);
                return;
            }
        ADD_FAILURE() << "no placement " << uid;
    }

    // A rotation about y with the translation in the last row. A quarter turn takes local x to -z:
    // with p = (10, 0, 5), the local point (1, 0, 0) lands at (10, 0, 4).
    static Mat4 at(Float3 p, float yaw = 0.0f) {
        const float c = std::cos(yaw), s = std::sin(yaw);
        return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, p[0], p[1], p[2], 1};
    }

    // A box area of centre and half size; returns its id.
    std::uint32_t add_area(Float3 c, Float3 h) {
        LevelArea a;
        a.id = next_id++;
        a.shape = kAreaBox;
        // Maps the cube from -1 to 1 onto the box: each axis is scaled by its half size and then
        // moved to the centre.
        a.matrix = {h[0], 0, 0, 0, 0, h[1], 0, 0, 0, 0, h[2], 0, c[0], c[1], c[2], 1};
        // The reverse mapping, which needs nonzero half sizes. With centre x 10 and half size 2, x
        // = 12 becomes 12/2 - 10/2 = 1, the face of the cube.
        a.inverse = {1 / h[0], 0, 0, 0, 0, 1 / h[1], 0, 0, 0, 0, 1 / h[2], 0,
                     -c[0] / h[0], -c[1] / h[1], -c[2] / h[2], 1};
        level.content.areas.push_back(a);
        return a.id;
    }

    std::uint32_t add_path(std::vector<std::array<float, 3>> points) {
        LevelPath p;
        p.id = next_id++;
        p.points = std::move(points);
        // Read before the path is moved into the level.
        const std::uint32_t id = p.id;
        level.content.paths.push_back(std::move(p));
        return id;
    }

    // Builds the classes, records and instances and populates the objects
    // (with the given tables in place of the gathered ones when not empty).
    void populate(const std::vector<HandlerTable>& tables = {}) {
        LevelContent& c = level.content;
        // Cleared so that a second call rebuilds the lists instead of adding every class and
        // instance twice.
        c.classes.clear();
        c.instances.clear();
        catalog.class_records.clear();
        for (const std::string& cls : class_order) {
            ClassRecord rec;
            rec.class_id = hash_name(cls.c_str());
            rec.name = cls;
            std::uint32_t offset = 0;
            const auto text = parsed.find(cls);
            if (text != parsed.end()) {
                rec.properties = text->second.properties;
                // Properties from declare() begin where those of the text end, so a class may use
                // both.
                offset = text->second.size;
            }
            for (const Prop& prop : declared[cls]) {
                ClassProperty p;
                p.type = prop.element_size == 1 ? "byte" : "int";
                p.name = prop.name;
                p.offset = offset;
                p.element_size = prop.element_size;
                p.count = prop.count;
                rec.properties.push_back(p);
                // Each property takes a multiple of four bytes: five byte elements occupy 8, three
                // words occupy 12.
                offset += (prop.element_size * prop.count + 3u) & ~3u;
            }
            rec.instance_size = offset;
            LevelClass lc;
            lc.class_id = rec.class_id;
            lc.name = cls;
            if (text != parsed.end()) lc.class_word = text->second.kind << 24;
            // All instances of a class are appended in one run, so the first index and the count
            // are enough to describe them.
            lc.first_instance = static_cast<std::uint32_t>(c.instances.size());
            for (const Placement& pl : placements) {
                if (pl.class_name != cls) continue;
                LevelInstance inst;
                inst.transform = pl.matrix;
                // The class itself is pushed only after its instances, so the current size is the
                // index it will get.
                inst.class_index = static_cast<std::uint32_t>(c.classes.size());
                inst.uid = pl.uid;
                inst.type_word = pl.type_word;
                inst.collision_id = pl.collision_id;
                inst.variant = pl.variant;
                if (pl.model >= 0) {
                    inst.model_id = catalog.models[static_cast<std::size_t>(pl.model)].model_id;
                    inst.anim_id = catalog.models[static_cast<std::size_t>(pl.model)].anim_id;
                }
                // The block is at least 16 bytes, even for a class without properties, and starts
                // at zero, which is what unset properties hold.
                inst.properties.assign(std::max<std::uint32_t>(offset, 16), 0);
                for (const Value& v : pl.values) {
                    const std::string& key = v.key;
                    std::string name = key;
                    std::uint32_t index = 0;
                    // "speed[2]" splits into the name "speed" and index 2, as the number parse
                    // stops at the bracket; a plain "speed" means index 0.
                    if (const auto b = key.find('['); b != std::string::npos) {
                        name = key.substr(0, b);
                        index = static_cast<std::uint32_t>(std::stoul(key.substr(b + 1)));
                    }
                    const ClassProperty* p = rec.find_property(name.c_str(), name.size());
                    if (!p) {
                        ADD_FAILURE() << cls << " declares no " << name;
                        continue;
                    }
                    for (std::size_t i = 0; i < v.words.size(); ++i) {
                        // The words fill consecutive elements from the index on. With offset 8,
                        // element size 4 and index 1, the second word goes to 8 + (1 + 1) * 4 =
                        // 16.
                        const std::size_t at = p->offset + (index + i) * p->element_size;
                        // The count check keeps a value from spilling into the next property, and
                        // the size check keeps the write inside the block.
                        if (index + i >= p->count || at + p->element_size > inst.properties.size()) {
                            ADD_FAILURE() << cls << "." << key << " has no element " << index + i;
                            break;
                        }
                        // A byte element takes one byte of its word; an element wider than four
                        // bytes has only its first four written.
                        std::memcpy(inst.properties.data() + at, &v.words[i], std::min<std::size_t>(p->element_size, 4));
                    }
                }
                c.instances.push_back(std::move(inst));
                ++lc.instance_count;
            }
            c.classes.push_back(lc);
            // Pushed together with the level class, so both lists use the same index for a class.
            catalog.class_records.push_back(std::move(rec));
        }
        if (tables.empty())
            objects.populate(level, catalog, excluded);
        else
            objects.populate(level, catalog, excluded, tables);
    }

    // The bit pattern of a float for use in a Value: 1.0f gives 0x3F800000.
    static std::uint32_t f32(float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    }

    // An unknown uid fails the test but still returns the first object, as a reference has to
    // refer to something.
    LevelObject& object(std::uint32_t uid) {
        LevelObject* o = objects.find_object(uid);
        if (!o) {
            ADD_FAILURE() << "no object " << uid;
            return objects.objects.front();
        }
        return *o;
    }
    // Call it before populate(), which reads the excluded uids. The returned reference may dangle
    // after the next add_enemy(), since the list can move when it grows.
    Enemy& add_enemy(std::uint32_t uid, Float3 position) {
        Enemy e;
        e.uid = uid;
        e.health = 3.0f;
        e.position = e.previous_position = e.home = position;
        e.alert_radius = 0.0f;
        world.enemies.push_back(e);
        excluded.push_back(uid);
        return world.enemies.back();
    }
    void put_hero(Float3 p) { world.position = p; }
    void press_action() { objects.action_pressed = 1; }
    void spray(Float3 p) {
        world.sprout_marker = p;
        world.sprout_marker_visible = 1;
    }
    void stop_spraying() { world.sprout_marker_visible = 0; }
    // Events are cleared before each step, so after tick(n) only those of the last step are left
    // for heard(). To catch a sound in an earlier step, tick one step at a time.
    void tick(int n = 1, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) {
            world.audio_events.clear();
            objects.update(world, dt);
        }
    }
    // Release events do not count: only an event with release 0 is taken as the sound being heard.
    bool heard(std::uint32_t id) const {
        for (const AudioEvent& e : world.audio_events)
            if (e.sound_id == id && e.release == 0) return true;
        return false;
    }
};

}  // namespace pel::test
