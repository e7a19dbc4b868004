/*
 * Tests first declare classes, place instances and set their properties, which only edits the
 * fixture's own lists; start() then turns those lists into level and catalog tables and populates
 * the objects from them. Later calls to place, set or add_enemy therefore do not reach the
 * populated objects unless start() runs again. After that, tick() drives the object world against
 * the shared World, and object() and heard() inspect the outcome.
 */
#pragma once
// A level built in memory: classes with their declarations, placements with
// properties set by name, box areas and paths; populated with the tables a
// level of the given number gathers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/name_hash.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel::test {

struct BuiltLevel {
    struct Placement {
        std::string class_name;
        LevelInstance instance;
    };
    struct ClassDecl {
        ClassRecord record;
        std::uint32_t size = 0;
        std::uint32_t kind = 0;
    };

    LevelData level;
    ObjectCatalog catalog;
    World world;
    ObjectWorld objects;
    std::vector<std::string> class_order;
    std::map<std::string, ClassDecl> classes;
    std::vector<Placement> placements;
    // Uids handed to populate() along with the tables; add_enemy fills it, so enemies belong
    // before start().
    std::vector<std::uint32_t> excluded;
    std::uint32_t next_uid = 0x100;
    // Shared by areas and paths, so an area and a path never get the same id.
    std::uint32_t next_id = 0x8000;

    explicit BuiltLevel(std::uint32_t level_number = 3) {
        catalog.level_number = level_number;
        world.grounded = 1;
    }

    void declare(const std::string& name, const char* declaration, std::uint32_t kind = 0) {
        ClassDecl& c = classes[name];
        c.record.class_id = hash_name(name.c_str());
        c.record.name = name;
        c.kind = kind;
        // Redeclaring a class replaces its properties but keeps its place in class_order.
        // Placements made earlier keep the block size they were given.
        c.record.properties.clear();
        parse_class_declaration(declaration, std::strlen(declaration), c.record.properties, c.size);
        if (std::find(class_order.begin(), class_order.end(), name) == class_order.end()) class_order.push_back(name);
    }

    // A placement at p (a class without a declaration gets an empty one); its uid.
    std::uint32_t place(const std::string& name, const Float3& p, std::uint32_t variant = 0) {
        if (!classes.count(name)) declare(name, "");
        Placement pl;
        pl.class_name = name;
        pl.instance.transform = identity_mat4();
        pl.instance.transform[12] = p[0];
        pl.instance.transform[13] = p[1];
        pl.instance.transform[14] = p[2];
        pl.instance.uid = next_uid;
        pl.instance.variant = variant;
        // The block is sized from the declaration as it stands now, zero-filled and at least 4
        // bytes long, so declare a class before placing it.
        pl.instance.properties.assign(std::max<std::uint32_t>(classes[name].size, 4), 0);
        next_uid += 0x10;
        placements.push_back(pl);
        return pl.instance.uid;
    }

    // The reference points into placements, so the next place() may invalidate it.
    LevelInstance& instance(std::uint32_t uid) {
        for (Placement& p : placements)
            if (p.instance.uid == uid) return p.instance;
        ADD_FAILURE() << "no placement " << uid;
        return placements.front().instance;
    }

    template <typename T>
    void set(std::uint32_t uid, const char* property, T value, std::uint32_t index = 0) {
        Placement* pl = nullptr;
        for (Placement& p : placements)
            if (p.instance.uid == uid) pl = &p;
        // A failed ASSERT leaves only this function; the calling test runs on with the property
        // unset.
        ASSERT_TRUE(pl);
        const ClassProperty* prop = classes[pl->class_name].record.find_property(property);
        ASSERT_TRUE(prop) << property;
        // With offset 8, element size 4 and index 2, the value lands at byte 16 and the block must
        // hold at least 20 bytes.
        const std::size_t at = prop->offset + std::size_t{index} * prop->element_size;
        // A value wider than the element is cut to the element's size, so neighbouring properties
        // stay untouched.
        const std::size_t n = std::min<std::size_t>(sizeof(T), prop->element_size);
        ASSERT_LE(at + n, pl->instance.properties.size());
        std::memcpy(pl->instance.properties.data() + at, &value, n);
    }
    void set_word_at(std::uint32_t uid, std::uint32_t offset, std::uint32_t value) {
        LevelInstance& inst = instance(uid);
        // Works without a declared property: writing at offset 12 grows a 4-byte block to 16, with
        // zeros in between.
        if (inst.properties.size() < offset + 4) inst.properties.resize(offset + 4, 0);
        std::memcpy(inst.properties.data() + offset, &value, 4);
    }

    // A box of half extents h around c; its id.
    std::uint32_t area(const Float3& c, const Float3& h) {
        LevelArea a;
        a.id = next_id++;
        a.matrix = identity_mat4();
        a.inverse = identity_mat4();
        for (int i = 0; i < 3; ++i) {
            a.matrix[i * 5] = h[i];
            a.matrix[12 + i] = c[i];
            // The inverse maps the box to -1..1 on each axis, so half extents must not be zero.
            // With centre 6 and half extent 2, x = 8 gives 8 * 0.5 - 3 = 1, the face.
            a.inverse[i * 5] = 1.0f / h[i];
            a.inverse[12 + i] = -c[i] / h[i];
        }
        level.content.areas.push_back(a);
        return a.id;
    }
    std::uint32_t path(std::vector<std::array<float, 3>> points) {
        LevelPath p;
        p.id = next_id++;
        p.points = std::move(points);
        level.content.paths.push_back(p);
        return p.id;
    }

    // Builds the level's lists and populates the objects (no tick yet).
    void start() {
        // Clearing first lets start() run again without doubling entries; areas and paths are
        // kept.
        catalog.class_records.clear();
        level.content.classes.clear();
        level.content.instances.clear();
        for (const std::string& name : class_order) {
            const ClassDecl& decl = classes[name];
            catalog.class_records.push_back(decl.record);
            LevelClass c;
            c.class_id = decl.record.class_id;
            c.name = name;
            c.class_word = decl.kind << 24;
            // Instances are appended class by class, so first_instance and instance_count describe
            // one unbroken run, whatever order the placements were made in.
            c.first_instance = static_cast<std::uint32_t>(level.content.instances.size());
            for (const Placement& p : placements) {
                if (p.class_name != name) continue;
                LevelInstance i = p.instance;
                // The class is pushed after its instances, so the current size is already its
                // index.
                i.class_index = static_cast<std::uint32_t>(level.content.classes.size());
                level.content.instances.push_back(i);
                ++c.instance_count;
            }
            level.content.classes.push_back(c);
        }
        objects.populate(level, catalog, excluded);
    }

    LevelObject& object(std::uint32_t uid) {
        LevelObject* o = objects.find_object(uid);
        if (!o) {
            ADD_FAILURE() << "no object " << uid;
            return objects.objects.front();
        }
        return *o;
    }
    // The returned reference lasts only until the next enemy is added.
    Enemy& add_enemy(std::uint32_t uid, const Float3& p) {
        Enemy e;
        e.uid = uid;
        e.health = 3.0f;
        e.position = e.previous_position = e.home = p;
        world.enemies.push_back(e);
        excluded.push_back(uid);
        return world.enemies.back();
    }
    void put_hero(const Float3& p) { world.position = p; }
    void press_action() { objects.action_pressed = 1; }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Cleared before each update, so after tick(10) heard() knows only the tenth tick's
            // sounds.
            world.audio_events.clear();
            objects.update(world, 1.0f / 30.0f);
        }
    }
    bool heard(std::uint32_t id) const {
        for (const AudioEvent& e : world.audio_events)
            if (e.sound_id == id && e.release == 0) return true;
        return false;
    }
};

}  // namespace pel::test
