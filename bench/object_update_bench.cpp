// One object tick on levels of 500 to 16,000 objects around the hero, 5% of them enemies.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>

#include "alloc_count.h"
#include "formats/name_hash.h"
#include "objects/object_world.h"
#include "world/world.h"

namespace {

using namespace pel;

// The id is the hash of the name, computed the same way as the class ids of the level below, so a
// record and a level class of one name have equal ids.
ClassRecord class_record(const char* name, const char* declaration) {
    ClassRecord r;
    r.name = name;
    r.class_id = hash_name(name);
    r.declaration = declaration;
    std::uint32_t size = 0;
    parse_class_declaration(declaration, std::strlen(declaration), r.properties, size);
    return r;
}

// Members are destroyed in reverse order, so the level, catalog and world outlive the objects that
// were populated from them or updated against them.
struct ObjectLevel {
    LevelData level;
    ObjectCatalog catalog;
    World world;
    ObjectWorld objects;

    explicit ObjectLevel(std::uint32_t total) {
        ObjectModel cube;
        cube.model_id = 1;
        for (int k = 0; k < 3; ++k) {
            cube.bounds_min[k] = -0.5f;
            cube.bounds_max[k] = 0.5f;
        }
        // The box is made from the bounds, which must be filled in first.
        cube.box = make_box_collision(cube.bounds_min, cube.bounds_max);
        catalog.models.push_back(std::move(cube));
        // These declarations fix the order of the property fields, and the byte offsets written
        // into the instances further down depend on it. Changing a field here means changing the
        // matching memcpy.
        catalog.class_records.push_back(class_record("DeathTrigger", "MobyLink ignoreAreas; f32 minYHeight; MobyLink killAreas; Toggle killHeroInTriggers;"));
        catalog.class_records.push_back(class_record("Hookshot", "f32 ropeLength; f32 range; Toggle swing;"));
        catalog.class_records.push_back(class_record("MobyGroup", "MobyLink mobysToCheck[8];"));
        catalog.class_records.push_back(class_record("Grunt", "MobyLink leader;"));

        // Classes and their shares of every 2,000 objects, 100 of them enemy placements.
        const struct {
            const char* name;
            std::uint32_t count;
            bool model;
        } shares[] = {{"Crate", 700, true},        {"CrateExplosive", 100, true}, {"Prop", 600, true},
                      {"Hookshot", 200, false},    {"DeathTrigger", 100, false},  {"MobyGroup", 100, false},
                      {"EnemyController", 100, false}, {"Grunt", 100, false}};
        // to_array copies the table and drops its const, so the counts can be changed in place.
        auto classes = std::to_array(shares);
        std::uint32_t first_controller = 0;
        for (auto& c : classes) {
            c.count = c.count * total / 2000;
            if (std::strcmp(c.name, "EnemyController") == 0) break;
            first_controller += c.count;
        }
        // A square grid over the 176 x 176 units around the hero, where every object
        // gives its collider and target.
        const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(total))));
        // The area stays the same while the total grows, so larger levels are denser: 2,000
        // objects give 45 to a row, 3.91 units apart, and 16,000 give 127 to a row, 1.39 apart.
        const float spacing = 176.0f / static_cast<float>(side);
        // The uid and n run on across the classes, so object n has uid 0x100 + 0x80 * n. Links to
        // other objects are computed from this without a lookup.
        std::uint32_t uid = 0x100;
        std::uint32_t n = 0;
        for (const auto& c : classes) {
            LevelClass cls;
            cls.class_id = hash_name(c.name);
            cls.name = c.name;
            // Taken before the class adds its instances, which then follow each other without gaps
            // from this index.
            cls.first_instance = static_cast<std::uint32_t>(level.content.instances.size());
            cls.instance_count = c.count;
            for (std::uint32_t i = 0; i < c.count; ++i, ++n, uid += 0x80) {
                LevelInstance inst;
                inst.transform = identity_mat4();
                // With 2,000 objects, object 100 falls in column 10 of row 2, at x -48.9 and z
                // -80.2.
                inst.transform[12] = static_cast<float>(n % side) * spacing - 88.0f;
                // The cube reaches 0.5 below its centre, so it rests on the floor at height 0.
                inst.transform[13] = 0.5f;
                inst.transform[14] = static_cast<float>(n / side) * spacing - 88.0f;
                inst.uid = uid;
                inst.model_id = c.model ? 1 : 0;
                // The class itself is appended only after its instances, so the current size is
                // the index it will get.
                inst.class_index = static_cast<std::uint32_t>(level.content.classes.size());
                // Zeroed room for the properties; fields that are not written below stay zero.
                inst.properties.assign(32, 0);
                if (cls.class_id == hash_name("Grunt")) {
                    // Each enemy names a controller.
                    const std::uint32_t controller = 0x100 + 0x80 * (first_controller + i);
                    std::memcpy(inst.properties.data(), &controller, 4);
                    Enemy e;
                    e.uid = uid;
                    e.health = 3;
                    e.position = {inst.transform[12], 0.0f, inst.transform[14]};
                    world.enemies.push_back(e);
                }
                if (cls.class_id == hash_name("MobyGroup")) {
                    // Crates come first and outnumber the groups, so group i links to crate i:
                    // group 3 gets uid 0x280. Only the first of the eight links is set.
                    const std::uint32_t member = 0x100 + 0x80 * i;
                    std::memcpy(inst.properties.data(), &member, 4);
                }
                if (cls.class_id == hash_name("Hookshot")) {
                    const float range = 10.0f;
                    // The range is the second four-byte field, after the rope length, which stays
                    // zero.
                    std::memcpy(inst.properties.data() + 4, &range, 4);
                }
                if (cls.class_id == hash_name("DeathTrigger")) {
                    const float low = -50.0f;
                    // The height follows one four-byte link. At -50 it is far below the floor and
                    // the hero, both at height 0.
                    std::memcpy(inst.properties.data() + 4, &low, 4);
                }
                level.content.instances.push_back(std::move(inst));
            }
            level.content.classes.push_back(cls);
        }
        ColModel floor;
        floor.vertices = {{-100, 0, -100}, {-100, 0, 100}, {100, 0, -100}, {100, 0, 100}};
        ColFace a, b;
        // The two triangles share the edge between vertices 1 and 2. Both are wound so that their
        // normals point up, in agreement with the plane set below.
        a.indices[0] = 0, a.indices[1] = 1, a.indices[2] = 2;
        b.indices[0] = 2, b.indices[1] = 1, b.indices[2] = 3;
        a.plane[1] = b.plane[1] = 1.0f;
        floor.faces = {a, b};
        world.collision.build_from_terrain(floor);
        std::vector<std::uint32_t> excluded;
        for (const Enemy& e : world.enemies) excluded.push_back(e.uid);
        // Runs once the instances, classes and enemy uids are complete, since it is handed all
        // three.
        objects.populate(level, catalog, excluded);
        world.position = {0, 0, 0};
    }
};

void BM_ObjectUpdate(benchmark::State& state) {
    ObjectLevel l(static_cast<std::uint32_t>(state.range(0)));
    l.objects.update(l.world, 1.0f / 30.0f);  // the first tick runs the inits
    l.world.audio_events.clear();
    l.objects.update(l.world, 1.0f / 30.0f);  // and lists reach their capacity
    const std::uint64_t before = bench_allocations();
    for (auto _ : state) {
        // Nothing here plays the events, so they are dropped before each tick instead of carrying
        // over into the next. The clearing is part of the timed work.
        l.world.audio_events.clear();
        l.objects.update(l.world, 1.0f / 30.0f);
        benchmark::DoNotOptimize(l.objects.colliders.data());
    }
    state.counters["allocs_per_tick"] =
        static_cast<double>(bench_allocations() - before) / static_cast<double>(state.iterations());
    // The number of objects actually held, which need not equal the benchmark's argument.
    state.counters["objects"] = static_cast<double>(l.objects.objects.size());
    state.counters["colliders"] = static_cast<double>(l.objects.colliders.size());
}
BENCHMARK(BM_ObjectUpdate)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace
