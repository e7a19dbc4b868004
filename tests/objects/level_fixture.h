/*
 * Records a small level as lists, then turns it into level content, class records and live objects
 * for handlers to run on. Calls to declare and place only fill the lists, while areas and paths go
 * straight into the level content; start hands all of it to the objects, so those calls must come
 * first. The world carries the hero, enemies, collision and sounds, and tick passes it to the
 * objects on each update. A second call to start rebuilds classes and instances from the same
 * lists and leaves areas and paths as they are.
 */
#pragma once
// A level built in memory for handler tests: classes with named properties,
// placements, box areas, paths and models, populated with the given tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "authoring/col_writer.h"
#include "formats/name_hash.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel::test {

// Copies the bytes instead of converting the number, since property values are stored as raw
// words: 1.0f becomes 0x3F800000, not 1.
inline std::uint32_t f32_bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

struct LevelFixture {
    struct Prop {
        std::string name;
        std::uint32_t count = 1;
        std::uint32_t element_size = 4;  // 1 for bytes
    };
    struct Placement {
        std::string cls;
        std::uint32_t uid = 0;
        Float3 position{};
        std::vector<std::pair<std::string, std::vector<std::uint32_t>>> values;
        std::uint32_t model_id = 0;
        std::uint32_t anim_id = 0;
        // place has no argument for scale or collision_id, so a test sets them on
        // placements.back() before start.
        float scale = 1.0f;
        std::uint32_t collision_id = 0;
    };

    LevelData level;
    ObjectCatalog catalog;
    World world;
    ObjectWorld objects;
    std::vector<std::pair<std::string, std::vector<Prop>>> classes;
    std::vector<Placement> placements;
    // Uids rise by 0x40 from 0x100, and areas and paths share the second counter from 0x9000, so
    // the two ranges stay apart for the first 572 placements.
    std::uint32_t next_uid = 0x100;
    std::uint32_t next_area = 0x9000;

    void declare(const std::string& cls, std::vector<Prop> props) { classes.emplace_back(cls, std::move(props)); }

    // Returns the uid; values are u32 words per element (floats through f32_bits).
    std::uint32_t place(const std::string& cls, Float3 position,
                        std::vector<std::pair<std::string, std::vector<std::uint32_t>>> values = {},
                        std::uint32_t model_id = 0, std::uint32_t anim_id = 0) {
        Placement p;
        p.cls = cls;
        p.uid = next_uid;
        next_uid += 0x40;
        p.position = position;
        p.values = std::move(values);
        p.model_id = model_id;
        p.anim_id = anim_id;
        placements.push_back(std::move(p));
        return placements.back().uid;
    }

    // An axis-aligned box area around the centre with the half sizes.
    std::uint32_t add_area(Float3 centre, Float3 half) {
        LevelArea a;
        a.id = next_area;
        next_area += 0x40;
        a.matrix = identity_mat4();
        a.inverse = identity_mat4();
        // The inverse undoes scale and offset for each axis: with centre 2 and half 3, x = 5 maps
        // to 5/3 - 2/3 = 1, the box face. A half size of zero would divide by zero.
        for (int i = 0; i < 3; ++i) {
            a.matrix[static_cast<std::size_t>(i * 5)] = half[static_cast<std::size_t>(i)];
            a.matrix[static_cast<std::size_t>(12 + i)] = centre[static_cast<std::size_t>(i)];
            a.inverse[static_cast<std::size_t>(i * 5)] = 1.0f / half[static_cast<std::size_t>(i)];
            a.inverse[static_cast<std::size_t>(12 + i)] = -centre[static_cast<std::size_t>(i)] / half[static_cast<std::size_t>(i)];
        }
        a.shape = kAreaBox;
        level.content.areas.push_back(a);
        return a.id;
    }

    std::uint32_t add_path(std::vector<std::array<float, 3>> points) {
        LevelPath p;
        p.id = next_area;
        next_area += 0x40;
        p.points = std::move(points);
        level.content.paths.push_back(p);
        return p.id;
    }

    void add_floor(float y, float half = 200.0f) {
        world.collision.build_from_terrain(authoring::make_col_model(
            {{-half, y, -half}, {-half, y, half}, {half, y, -half}, {half, y, half}}, {{0, 1, 2, 1}, {2, 1, 3, 1}}));
    }

    // Builds the level content and class records, then populates the objects.
    void start(const std::vector<HandlerTable>& tables) {
        level.content.classes.clear();
        level.content.instances.clear();
        catalog.class_records.clear();
        for (const auto& [name, props] : classes) {
            ClassRecord record;
            record.class_id = hash_name(name);
            record.name = name;
            std::uint32_t offset = 0;
            for (const Prop& prop : props) {
                ClassProperty cp;
                cp.name = prop.name;
                cp.type = prop.element_size == 1 ? "byte" : "int";
                cp.offset = offset;
                cp.element_size = prop.element_size;
                cp.count = prop.count;
                // Each property starts on a four-byte boundary: one byte takes 4 bytes, five bytes
                // take 8. The final offset becomes the instance size.
                offset += (prop.element_size * prop.count + 3u) & ~3u;
                record.properties.push_back(cp);
            }
            record.instance_size = offset;
            LevelClass cls;
            cls.class_id = record.class_id;
            cls.name = name;
            // Instances are written class by class, so each class owns one unbroken run starting
            // here; a placement whose class was not declared is never written.
            cls.first_instance = static_cast<std::uint32_t>(level.content.instances.size());
            for (const Placement& p : placements) {
                if (p.cls != name) continue;
                LevelInstance inst;
                inst.transform = identity_mat4();
                for (std::size_t i = 0; i < 3; ++i) {
                    inst.transform[i * 5] = p.scale;
                    inst.transform[12 + i] = p.position[i];
                }
                // The class is pushed only after its instances, so the current list size is the
                // index it will get.
                inst.class_index = static_cast<std::uint32_t>(level.content.classes.size());
                inst.uid = p.uid;
                inst.model_id = p.model_id;
                inst.anim_id = p.anim_id;
                inst.collision_id = p.collision_id;
                // Zero fill means a property without a value reads as 0.
                inst.properties.assign(offset, 0);
                for (const auto& [prop_name, words] : p.values) {
                    const ClassProperty* cp = record.find_property(prop_name);
                    EXPECT_NE(cp, nullptr) << prop_name;
                    if (!cp) continue;
                    // Words past the declared count are dropped. Each element is copied from a
                    // single word, so element_size must not exceed 4.
                    for (std::size_t i = 0; i < words.size() && i < cp->count; ++i) {
                        const std::size_t at = cp->offset + i * cp->element_size;
                        std::memcpy(&inst.properties[at], &words[i], cp->element_size);
                    }
                }
                level.content.instances.push_back(std::move(inst));
                ++cls.instance_count;
            }
            level.content.classes.push_back(cls);
            catalog.class_records.push_back(std::move(record));
        }
        objects.populate(level, catalog, {}, tables);
    }

    LevelObject& object(std::uint32_t uid) {
        LevelObject* o = objects.find_object(uid);
        EXPECT_NE(o, nullptr) << uid;
        // The failed expectation does not stop the test, so some valid reference has to be
        // returned; the first object serves, which needs at least one object to exist.
        return o ? *o : objects.objects.front();
    }

    Enemy& add_enemy(std::uint32_t uid, Float3 position) {
        Enemy e;
        e.uid = uid;
        e.health = 3.0f;
        e.position = position;
        e.alert_radius = 0.0f;
        world.enemies.push_back(e);
        return world.enemies.back();
    }

    void put_hero(float x, float y, float z) { world.position = {x, y, z}; }
    void tick(int n = 1, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) {
            // Clearing before each update leaves only the last tick's sounds, so after tick(5)
            // heard cannot see a sound from the first four.
            world.audio_events.clear();
            objects.update(world, dt);
        }
    }
    bool heard(std::uint32_t id) const {
        for (const AudioEvent& e : world.audio_events)
            if (e.sound_id == id && e.release == 0) return true;
        return false;
    }
};

}  // namespace pel::test
