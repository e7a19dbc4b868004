/*
 * Checks the grid of water tiles around a viewpoint and the set-up of the ocean from level data.
 * The first tests call build_water_tiles with hand-made parameters and look at position, height
 * and wave scale in the matrices. The set-up tests edit a small level held in a shared fixture,
 * which writes it to bytes, reads the classes and instances back and passes them to
 * setup_water_waves. Edits must come before run(), and the results are then read from the
 * fixture's models, water, placed count and warnings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "authoring/bog_writer.h"
#include "formats/bog.h"
#include "formats/bog_placements.h"
#include "formats/name_hash.h"
#include "formats/water.h"

namespace {

using namespace pel;
using namespace pel::authoring;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Index 0 counts as a present ocean. With the default speed 0 the sine term is zero, so time has
// no effect on the tiles.
WaterParams ocean(float amplitude = 2, float speed = 0, float base = 10) {
    WaterParams w;
    w.ocean_index = 0;
    w.amplitude = amplitude;
    w.speed = speed;
    w.base_height = base;
    return w;
}

// The tile with distance 0 sits in the middle of the x-outermost grid.
const WaterTile& centre_tile(const std::vector<WaterTile>& tiles) { return tiles[3 * kWaterGrid + 3]; }

TEST(WaterTiles, CentreTileRounding) {
    struct Row {
        float x, z;
        float tile_x, tile_z;
    };
    // The centre is 70 * floor(v / 70 + 0.5), so halves go up: 105 gives 140 and -35 gives 0,
    // while -35.1 gives floor(-0.0014) = -1 and so -70. The last row lies just inside the accepted
    // range of 1e7.
    const Row rows[] = {
        {104.9f, 0, 70, 0},  // floor(1.9986)
        {105, 0, 140, 0},
        {-35, -35.1f, 0, -70},
        {0, 9999999, 0, 70.0f * 142857},
    };
    for (const Row& r : rows) {
        const std::vector<WaterTile> tiles = build_water_tiles(ocean(), r.x, 99, r.z, 0);
        ASSERT_EQ(tiles.size(), 36u);
        EXPECT_FLOAT_EQ(centre_tile(tiles).matrix[12], r.tile_x) << r.x;
        EXPECT_FLOAT_EQ(centre_tile(tiles).matrix[14], r.tile_z) << r.z;
    }
}

TEST(WaterTiles, NearBlockAndDistantRing) {
    const std::vector<WaterTile> tiles = build_water_tiles(ocean(2, 0, 10), 140, 0, -70, 0);
    ASSERT_EQ(tiles.size(), 36u);
    int distant = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Tiles are stored by x, then z, with offsets from -3 to 2. Index 21 is 21 / 6 - 3 = 0 and
        // 21 % 6 - 3 = 0, the centre.
        const int dx = static_cast<int>(i) / kWaterGrid - 3, dz = static_cast<int>(i) % kWaterGrid - 3;
        const WaterTile& t = tiles[i];
        // The viewpoint 140, -70 is tile 2, -1 in steps of 70.
        EXPECT_FLOAT_EQ(t.matrix[12], 70.0f * (2 + dx));
        EXPECT_FLOAT_EQ(t.matrix[14], 70.0f * (-1 + dz));
        // A squared distance up to 2 takes in the centre, its four sides and its four corners.
        // These 9 tiles lie at the base height, and the other 27 are distant and sit 0.5 lower.
        const bool near = dx * dx + dz * dz <= 2;
        EXPECT_EQ(t.distant, !near) << i;
        EXPECT_FLOAT_EQ(t.matrix[13], near ? 10.0f : 9.5f) << i;
        EXPECT_FLOAT_EQ(t.matrix[0], 0.7001f);
        EXPECT_FLOAT_EQ(t.matrix[10], 0.7001f);
        EXPECT_EQ(t.matrix[15], 1.0f);
        distant += t.distant;
    }
    EXPECT_EQ(distant, 27);
}

TEST(WaterTiles, WaveScale) {
    // The height scale is (0.5 * sin(speed * time) + 1) * amplitude, so it moves between half and
    // one and a half times the amplitude. At speed 0 it is exactly the amplitude, whatever the
    // time.
    EXPECT_EQ(centre_tile(build_water_tiles(ocean(3, 0), 0, 0, 0, 123.0f)).matrix[5], 3.0f);
    // speed x t = -pi/2: sin is -1 and the scale half the amplitude.
    EXPECT_FLOAT_EQ(centre_tile(build_water_tiles(ocean(3, 1), 0, 0, 0, -1.5707964f)).matrix[5], 1.5f);
    EXPECT_FLOAT_EQ(centre_tile(build_water_tiles(ocean(3, 2), 0, 0, 0, 0.5f)).matrix[5],
                    (0.5f * std::sin(1.0f) + 1) * 3);
}

TEST(WaterTiles, NothingForMissingOceanOrBadInput) {
    WaterParams none = ocean();
    none.ocean_index = -1;
    struct Row {
        const char* what;
        WaterParams w;
        float x, z, t;
    };
    // Bad input gives an empty list, not a partial grid. 10000001 is below 2^24 and so exact in a
    // float, which puts these rows past the limit by a full unit.
    const Row rows[] = {
        {"no ocean", none, 0, 0, 0},       {"NaN time", ocean(), 0, 0, kNaN},
        {"infinite x", ocean(), kInf, 0, 0}, {"NaN z", ocean(), 0, kNaN, 0},
        {"x past 1e7", ocean(), 10000001, 0, 0}, {"z past -1e7", ocean(), 0, -10000001, 0},
        {"NaN amplitude", ocean(kNaN), 0, 0, 0}, {"infinite speed", ocean(1, kInf), 0, 0, 0},
        {"NaN base", ocean(1, 0, kNaN), 0, 0, 0},
    };
    for (const Row& r : rows) EXPECT_TRUE(build_water_tiles(r.w, r.x, 0, r.z, r.t).empty()) << r.what;
    EXPECT_EQ(build_water_tiles(ocean(), 0, kNaN, 0, 0).size(), 36u);  // y is not used
}

// A water level: hero, the WaterWaves class, the sky-spin class and the extra-placement class.
struct WaterLevel {
    BogContents contents;
    std::vector<GdeModel> models;

    WaterLevel() {
        BogClassDef hero{hash_name("Vandrel"), 0, 0, {}, {{translation_matrix(140, 3, -70), 0, {}}}};
        // The instance's variant 1 selects the second entry, model 50. Its height 12 becomes the
        // base height, and its properties give amplitude 2 and speed 1.5.
        BogClassDef waves{hash_name("WaterWaves"), 0, 0, {{7}, {50}}, {{translation_matrix(0, 12, 0), 1, props(2, 1.5f)}}};
        BogClassDef spin{kSkySpinClassId, 0, 0, {}, {{}}};
        BogClassDef extra{kExtraPlacementClassId, 0, 0, {{60}, {999}},
                           {{translation_matrix(1, 2, 3), 0x100, {}}, {translation_matrix(4, 5, 6), 1, {}}}};
        // Later tests edit classes by index: 0 is the extra placements, 1 the hero, 2 the waves
        // and 3 the sky spin.
        contents.classes = {extra, hero, waves, spin};
        // Model indexes 0 to 3 carry ids 1, 2, 50 and 60, so the ocean is expected at index 2 and
        // the extra placement at index 3.
        for (std::uint32_t id : {1u, 2u, 50u, 60u}) models.emplace_back().id = id;
        models[0].category = "shell";
        models[1].category = "shell";
    }

    // Amplitude first, then speed, as raw float bytes. Copying the bits lets a NaN reach the
    // reader unchanged.
    static std::vector<std::uint8_t> props(float amplitude, float speed) {
        std::vector<std::uint8_t> b(8);
        std::memcpy(b.data(), &amplitude, 4);
        std::memcpy(b.data() + 4, &speed, 4);
        return b;
    }

    WaterParams water;
    // Starts above zero to show that set-up adds to the count and does not overwrite it.
    std::uint32_t placed = 5;
    std::vector<std::string> warnings;

    // A non-null lod_error makes the mesh loader fail with that text. Otherwise the loader adds
    // one mesh whose texture id is the requested model id, so a test can see which model was asked
    // for.
    void run(std::string_view name = "vozadado", const char* lod_error = nullptr) {
        // layout owns the bytes that both calls below look at, so it has to live until the end of
        // run().
        const BogLayout layout = write_bog(contents);
        std::vector<LevelInstance> instances;
        std::vector<LevelClass> classes;
        ASSERT_TRUE(read_bog_gameplay({layout.bytes.data(), layout.bytes.size()}, instances, classes));
        setup_water_waves(name, {layout.bytes.data(), layout.bytes.size()}, classes, instances, models, water, placed,
                          warnings, [lod_error](std::uint32_t id, std::vector<GdeMesh>& meshes, std::string& error) {
                              if (lod_error) {
                                  error = lod_error;
                                  return false;
                              }
                              meshes.emplace_back().texture_id = id;
                              return true;
                          });
    }
};

TEST(WaterWavesSetup, FillsTheOceanAndPlacements) {
    WaterLevel level;
    level.run();
    EXPECT_TRUE(level.warnings.empty());
    const WaterParams& w = level.water;
    EXPECT_EQ(w.enabled, 1);
    EXPECT_EQ(w.shell_index, 1);  // the second shell
    EXPECT_FLOAT_EQ(w.spin_rate, 0.016667f);
    EXPECT_EQ(w.ocean_index, 2);
    EXPECT_EQ(w.base_height, 12.0f);
    EXPECT_EQ(w.amplitude, 2.0f);
    EXPECT_EQ(w.speed, 1.5f);

    const GdeModel& sea = level.models[2];
    EXPECT_EQ(sea.category, "ocean");
    ASSERT_EQ(sea.lod_meshes.size(), 1u);
    EXPECT_EQ(sea.lod_meshes[0].texture_id, 50u);
    ASSERT_EQ(sea.instances.size(), 36u);  // the load-time tiles around the hero
    EXPECT_EQ(sea.instances[3 * kWaterGrid + 3][12], 140.0f);
    EXPECT_EQ(sea.instances[3 * kWaterGrid + 3][14], -70.0f);
    // The speed is 1.5, yet the scale is the plain amplitude 2, as the wave formula gives at time
    // 0.
    EXPECT_EQ(sea.instances[3 * kWaterGrid + 3][5], 2.0f);
    EXPECT_EQ(find_instance_lights(sea, 0), nullptr);

    // Variant 0x100 uses its low byte: model 60. Variant 1 names model 999, which is absent.
    ASSERT_EQ(level.models[3].instances.size(), 1u);
    EXPECT_EQ(level.models[3].instances[0][14], 3.0f);
    EXPECT_EQ(find_instance_lights(level.models[3], 0), nullptr);
    // 5 plus the one extra placement; the 36 ocean tiles are not counted.
    EXPECT_EQ(level.placed, 6u);
}

TEST(WaterWavesSetup, WithoutHeroTheTilesCentreOnTheOrigin) {
    WaterLevel level;
    // Class 1 is the hero. Under another name its position 140, -70 is no longer found.
    level.contents.classes[1].class_id = hash_name("Bystander");
    level.run();
    EXPECT_EQ(level.models[2].instances[3 * kWaterGrid + 3][12], 0.0f);
    EXPECT_EQ(level.models[2].instances[3 * kWaterGrid + 3][14], 0.0f);
}

TEST(WaterWavesSetup, Warnings) {
    struct Row {
        const char* what;
        void (*edit)(WaterLevel&);
        const char* lod_error;
        const char* warning;
    };
    // Bad numbers and bad layout have different messages: a NaN speed is a parameter problem,
    // while missing bytes or variant 200 in a table of two entries is a model or property problem.
    // The lambdas capture nothing, so they convert to the plain function pointer in Row.
    const Row rows[] = {
        {"amplitude 100.5", [](WaterLevel& l) { l.contents.classes[2].instances[0].properties = WaterLevel::props(100.5f, 0); },
         nullptr, "WaterWaves: invalid wave parameters"},
        {"negative amplitude", [](WaterLevel& l) { l.contents.classes[2].instances[0].properties = WaterLevel::props(-1, 0); },
         nullptr, "WaterWaves: invalid wave parameters"},
        {"speed -101", [](WaterLevel& l) { l.contents.classes[2].instances[0].properties = WaterLevel::props(1, -101); },
         nullptr, "WaterWaves: invalid wave parameters"},
        {"NaN speed", [](WaterLevel& l) { l.contents.classes[2].instances[0].properties = WaterLevel::props(1, kNaN); },
         nullptr, "WaterWaves: invalid wave parameters"},
        {"property size 7", [](WaterLevel& l) { l.contents.classes[2].property_size = 7; }, nullptr,
         "WaterWaves: invalid BOG model/properties"},
        {"no property bytes", [](WaterLevel& l) { l.contents.classes[2].instances[0].properties.clear(); }, nullptr,
         "WaterWaves: invalid BOG model/properties"},
        {"variant past the table", [](WaterLevel& l) { l.contents.classes[2].instances[0].variant = 200; }, nullptr,
         "WaterWaves: invalid BOG model/properties"},
        {"distant LOD fails", [](WaterLevel&) {}, "no LOD 1", "WaterWaves distant LOD: no LOD 1"},
    };
    // A new level for each row, because both the edit and the run change it.
    for (const Row& r : rows) {
        WaterLevel level;
        r.edit(level);
        level.run("vozadado", r.lod_error);
        ASSERT_EQ(level.warnings.size(), 1u) << r.what;
        EXPECT_EQ(level.warnings[0], r.warning) << r.what;
        // No ocean, while what was set before the problem stays set.
        EXPECT_EQ(level.water.ocean_index, -1) << r.what;
        EXPECT_TRUE(level.models[2].instances.empty()) << r.what;
        // The model takes the category "ocean" when the whole set-up succeeds. The LOD failure
        // comes after valid parameters and still leaves "terrain" and no tiles.
        EXPECT_EQ(level.models[2].category, "terrain") << r.what;
        EXPECT_EQ(level.water.enabled, 1) << r.what;
        // The extra placements do not depend on the ocean and are made in spite of its failure.
        EXPECT_EQ(level.models[3].instances.size(), 1u) << r.what;
    }
}

TEST(WaterWavesSetup, OnlyTheOceanLevelExactCase) {
    WaterLevel level;
    // One capital letter is enough to skip the whole set-up: even the extra placement is not made,
    // and the count stays 5.
    level.run("Vozadado");
    EXPECT_TRUE(level.warnings.empty());
    EXPECT_EQ(level.water.enabled, 0);
    EXPECT_EQ(level.water.ocean_index, -1);
    EXPECT_EQ(level.placed, 5u);
    EXPECT_TRUE(level.models[3].instances.empty());
}

TEST(WaterWavesSetup, NoOceanModelDoesNothing) {
    WaterLevel level;
    // Id 51 is not among the loaded models. This counts as a level without an ocean, so there is
    // no warning.
    level.contents.classes[2].variants[1].model_id = 51;
    level.run();
    EXPECT_TRUE(level.warnings.empty());
    EXPECT_EQ(level.water.ocean_index, -1);
}

}  // namespace
