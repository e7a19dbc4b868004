/*
 * Gives the object tests a populated level and the helpers to find objects, move the hero and step
 * time. DemoLevel::load builds the demo disc, writes it out, opens it and loads first the level
 * and then the catalogue, which reads from both. ObjectsOnDemo refers to that shared, constant
 * level and fills its own World and ObjectWorld from it, so a test can change those freely but
 * must copy level content before editing it. Lcg lets a test predict the random numbers the object
 * system will draw.
 */
#pragma once
// The demo levels loaded once each, and a fresh World and ObjectWorld over one per test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "authoring/demo_bog.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/demo_objects.h"
#include "authoring/iso_writer.h"
#include "formats/name_hash.h"
#include "levels/game_disc.h"
#include "levels/object_catalog.h"
#include "objects/object_world.h"
#include "tests/formats/iso_test_util.h"
#include "world/world.h"

namespace pel::test {

struct DemoLevel {
    GameDisc disc;
    ObjectCatalog catalog;
    std::vector<NamedImage> textures;

    // The demo disc written to a temporary image, opened at the level's archive.
    static std::unique_ptr<DemoLevel> load(const std::string& level_path) {
        auto l = std::make_unique<DemoLevel>();
        // The random suffix keeps test processes that run at the same time from writing to each
        // other's image.
        const auto image = std::filesystem::temp_directory_path() /
                           ("pel_objects_demo_" + std::to_string(std::random_device{}()) + ".iso");
        const std::vector<std::uint8_t> bytes =
            authoring::write_iso(authoring::build_demo_disc().files, authoring::kDemoVolumeId);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the image is opened for reading.
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::string error;
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a
        // failure loading carries on and the later steps report theirs too.
        EXPECT_TRUE(l->disc.open(image.string(), &error)) << error;
        EXPECT_TRUE(l->disc.load_level(level_path, &error)) << error;
        EXPECT_TRUE(l->catalog.load(l->disc.image, l->disc.level, l->textures, &error, &l->disc.archives)) << error;
        std::filesystem::remove(image);  // the open file stays readable
        return l;
    }
    static const DemoLevel& get() {
        // A function-local static: the first call loads the level and later calls in the same
        // process reuse it.
        static const std::unique_ptr<DemoLevel> level = load(authoring::kDemoLevelPath);
        return *level;
    }
};

constexpr float kDt = 1.0f / 30.0f;

// A World on the demo terrain with one live enemy per crawler placement (the
// crawlers are excluded from the objects, as the level loop does for enemies).
struct ObjectsOnDemo {
    // A reference to the shared level, not a copy; it is bound before the constructor body uses
    // it.
    const DemoLevel& demo = DemoLevel::get();
    World world;
    ObjectWorld objects;

    explicit ObjectsOnDemo(bool with_enemies = true) {
        world.collision.build_from_terrain(demo.disc.level.world_col);
        world.position = {0.0f, 0.0f, 0.0f};
        std::vector<std::uint32_t> excluded;
        const LevelContent& c = demo.disc.level.content;
        for (const LevelClass& cls : c.classes) {
            if (cls.class_id != hash_name("DemoCrawler")) continue;
            for (std::uint32_t i = 0; i < cls.instance_count; ++i) {
                const LevelInstance& inst = c.instances[cls.first_instance + i];
                // Recorded before the with_enemies check, so the crawlers are excluded even when
                // no enemies stand in for them.
                excluded.push_back(inst.uid);
                if (!with_enemies) continue;
                Enemy e;
                e.uid = inst.uid;
                e.health = 3.0f;
                // Elements 12 to 14 of the transform are its translation.
                e.position = {inst.transform[12], inst.transform[13], inst.transform[14]};
                world.enemies.push_back(e);
            }
        }
        objects.populate(demo.disc.level, demo.catalog, excluded);
    }

    LevelObject& nth(const char* class_name, std::size_t n = 0) {
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(class_name) && n-- == 0) return o;
        ADD_FAILURE() << "no " << class_name;
        // The failure is already recorded; the first object is returned only because a reference
        // must refer to something.
        return objects.objects.front();
    }
    LevelObject& at(const char* class_name, const float p[3]) {
        // Exact float comparison, so p has to hold the very values the object was placed with.
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(class_name) && o.matrix[12] == p[0] && o.matrix[13] == p[1] && o.matrix[14] == p[2]) return o;
        ADD_FAILURE() << "no " << class_name << " there";
        return objects.objects.front();
    }
    void put_hero(float x, float y, float z) { world.position = {x, y, z}; }
    // The first three values of an area are a point that lies inside it.
    void put_hero_in(const float area[6]) { put_hero(area[0], area[1], area[2]); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Cleared before each update, so after tick(n) heard() knows only the sounds of the
            // last tick.
            world.audio_events.clear();
            objects.update(world, kDt);
        }
    }
    bool heard(std::uint32_t id, std::uint8_t release = 0) const {
        for (const AudioEvent& e : world.audio_events)
            if (e.sound_id == id && e.release == release) return true;
        return false;
    }
};

// The object system's generator, stepped by hand.
struct Lcg {
    std::uint32_t x = 0x2f6e2b1u;
    float next() {
        // The product wraps modulo 2^32. The upper 24 bits are then divided by 2^24, which a float
        // holds exactly, so the result is at least 0 and below 1: 0x800000 gives 0.5.
        x = x * 1664525u + 1013904223u;
        return static_cast<float>(x >> 8) / 16777216.0f;
    }
};

}  // namespace pel::test
