#pragma once
// A level built in memory: classes with named 4-byte properties, placements,
// box areas, paths, animated models with named clips and a flat floor at y 0,
// populated with the gathered handler tables of its level number.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/name_hash.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace pel::test {

struct SyntheticLevel {
    struct Placement {
        std::string class_name;
        Mat4 matrix;
        std::int32_t model;
        std::uint32_t type_word;
        std::uint32_t collision_id;
        std::vector<std::pair<std::string, std::uint32_t>> values;  // property name (with [i]) and bits
        std::uint32_t uid;
    };

    LevelData level;
    ObjectCatalog catalog;
    World world;
    ObjectWorld objects;
    WeaponTables weapons;
    std::vector<std::string> class_order;
    std::map<std::string, std::vector<std::pair<std::string, std::uint32_t>>> declared;  // name, count
    std::vector<Placement> placements;
    std::uint32_t next_uid = 0x100;
    std::uint32_t next_id = 0x9000;

    explicit SyntheticLevel(std::uint32_t level_number) {
        catalog.level_number = level_number;
        const float lo[3] = {-200, -1, -200}, hi[3] = {200, 0, 200};
        world.collision.build_from_terrain(make_box_collision(lo, hi));
        weapons.defs.resize(kWeaponSlots);
        world.weapon_tables = &weapons;
    }

    // Declares the class's properties (4 bytes per element), in layout order.
    void declare(const std::string& cls, std::vector<std::pair<std::string, std::uint32_t>> props) {
        declared[cls] = std::move(props);
    }

    // An animated model with the clips (name, seconds) and the bounds.
    std::int32_t add_model(std::vector<std::pair<std::string, float>> clips, Float3 lo = {-0.5f, 0, -0.5f},
                           Float3 hi = {0.5f, 1, 0.5f}) {
        ObjectModel m;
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
        return static_cast<std::int32_t>(catalog.models.size() - 1);
    }

    std::uint32_t add_collider(ColModel model) {
        ObjectCollisionModel c;
        c.id = next_id;
        c.model = std::move(model);
        catalog.colliders.push_back(std::move(c));
        return next_id++;
    }

    std::uint32_t place(const std::string& cls, const Mat4& matrix,
                        std::vector<std::pair<std::string, std::uint32_t>> values = {}, std::int32_t model = -1,
                        std::uint32_t type_word = 0, std::uint32_t collision_id = 0) {
        if (std::find(class_order.begin(), class_order.end(), cls) == class_order.end()) class_order.push_back(cls);
        placements.push_back({cls, matrix, model, type_word, collision_id, std::move(values), next_uid});
        next_uid += 0x40;
        return placements.back().uid;
    }
    std::uint32_t place_at(const std::string& cls, Float3 p, std::vector<std::pair<std::string, std::uint32_t>> values = {},
                           std::int32_t model = -1, std::uint32_t type_word = 0) {
        return place(cls, at(p), std::move(values), model, type_word);
    }

    static Mat4 at(Float3 p, float yaw = 0.0f) {
        const float c = std::cos(yaw), s = std::sin(yaw);
        return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, p[0], p[1], p[2], 1};
    }

    // A box area of centre and half size; returns its id.
    std::uint32_t add_area(Float3 c, Float3 h) {
        LevelArea a;
        a.id = next_id++;
        a.shape = kAreaBox;
        a.matrix = {h[0], 0, 0, 0, 0, h[1], 0, 0, 0, 0, h[2], 0, c[0], c[1], c[2], 1};
        a.inverse = {1 / h[0], 0, 0, 0, 0, 1 / h[1], 0, 0, 0, 0, 1 / h[2], 0,
                     -c[0] / h[0], -c[1] / h[1], -c[2] / h[2], 1};
        level.content.areas.push_back(a);
        return a.id;
    }

    std::uint32_t add_path(std::vector<std::array<float, 3>> points) {
        LevelPath p;
        p.id = next_id++;
        p.points = std::move(points);
        const std::uint32_t id = p.id;
        level.content.paths.push_back(std::move(p));
        return id;
    }

    // Builds the classes, records and instances and populates the objects.
    void populate() {
        LevelContent& c = level.content;
        for (const std::string& cls : class_order) {
            ClassRecord rec;
            rec.class_id = hash_name(cls.c_str());
            rec.name = cls;
            std::uint32_t offset = 0;
            for (auto& [name, count] : declared[cls]) {
                ClassProperty p;
                p.type = "int";
                p.name = name;
                p.offset = offset;
                p.element_size = 4;
                p.count = count;
                rec.properties.push_back(p);
                offset += 4 * count;
            }
            rec.instance_size = offset;
            LevelClass lc;
            lc.class_id = rec.class_id;
            lc.name = cls;
            lc.first_instance = static_cast<std::uint32_t>(c.instances.size());
            for (const Placement& pl : placements) {
                if (pl.class_name != cls) continue;
                LevelInstance inst;
                inst.transform = pl.matrix;
                inst.class_index = static_cast<std::uint32_t>(c.classes.size());
                inst.uid = pl.uid;
                inst.type_word = pl.type_word;
                inst.collision_id = pl.collision_id;
                if (pl.model >= 0) {
                    inst.model_id = catalog.models[static_cast<std::size_t>(pl.model)].model_id;
                    inst.anim_id = catalog.models[static_cast<std::size_t>(pl.model)].anim_id;
                }
                inst.properties.assign(std::max<std::uint32_t>(offset, 16), 0);
                for (auto& [key, bits] : pl.values) {
                    std::string name = key;
                    std::uint32_t index = 0;
                    if (const auto b = key.find('['); b != std::string::npos) {
                        name = key.substr(0, b);
                        index = static_cast<std::uint32_t>(std::stoul(key.substr(b + 1)));
                    }
                    const ClassProperty* p = rec.find_property(name.c_str(), name.size());
                    if (!p) {
                        ADD_FAILURE() << cls << " declares no " << name;
                        continue;
                    }
                    std::memcpy(inst.properties.data() + p->offset + 4 * index, &bits, 4);
                }
                c.instances.push_back(std::move(inst));
                ++lc.instance_count;
            }
            c.classes.push_back(lc);
            catalog.class_records.push_back(std::move(rec));
        }
        objects.populate(level, catalog, {});
    }

    static std::uint32_t f32(float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    }

    LevelObject& object(std::uint32_t uid) {
        LevelObject* o = objects.find_object(uid);
        if (!o) {
            ADD_FAILURE() << "no object " << uid;
            return objects.objects.front();
        }
        return *o;
    }
    void put_hero(Float3 p) { world.position = p; }
    void spray(Float3 p) {
        world.sprout_marker = p;
        world.sprout_marker_visible = 1;
    }
    void stop_spraying() { world.sprout_marker_visible = 0; }
    void tick(int n = 1, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) {
            world.audio_events.clear();
            objects.update(world, dt);
        }
    }
    bool heard(std::uint32_t id) const {
        for (const AudioEvent& e : world.audio_events)
            if (e.sound_id == id) return true;
        return false;
    }
};

}  // namespace pel::test
