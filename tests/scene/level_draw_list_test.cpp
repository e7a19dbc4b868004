/*
 * Checks build_level_draw_list, which flattens a level into one list of vertices, indices and
 * commands. Static models are drawn once, placed models once per instance with that instance's
 * lighting baked into the colours, and the ocean once at the origin. Hand-made levels start from
 * with_terrain, because a level without playable terrain is refused. Their terrain takes command 0
 * and vertices 0 to 2, so a model added next starts at command 1 and vertex 3. A refused level
 * must leave the caller's list as it was.
 */
#include "scene/level_draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "authoring/bog_writer.h"
#include "authoring/demo_bog.h"
#include "authoring/demo_level.h"
#include "authoring/demo_models.h"
#include "formats/bog_placements.h"
#include "tests/scene/scene_test_util.h"

namespace {

using namespace pel;

// A mesh of one triangle per three vertices, colour (100, 150, 200, a).
GdeMesh triangle_mesh(int triangles, std::uint8_t alpha = 255) {
    GdeMesh m;
    for (int t = 0; t < triangles; ++t) {
        const float x = static_cast<float>(t);
        // Triangle t has its right angle at (t, 0, 0) and lies flat in the xz plane, matching the
        // upward normals below. Two triangles therefore reach from x = 0 to x = 2.
        const float p[9] = {x, 0, 0, x + 1, 0, 0, x, 0, 1};
        m.positions.insert(m.positions.end(), p, p + 9);
        for (int v = 0; v < 3; ++v) {
            m.uvs.insert(m.uvs.end(), {0.5f, 0.25f});
            m.colors.insert(m.colors.end(), {100, 150, 200, alpha});
            m.normals.insert(m.normals.end(), {0, 1, 0});
            // Triangles share no vertices, so the indices simply count up: corner 2 of triangle 1
            // is vertex 5.
            m.indices.push_back(static_cast<std::uint32_t>(3 * t + v));
        }
    }
    return m;
}

// The category decides the role of a static model: "terrain" counts as playable ground, while
// "shell" is drawn as sky and does not.
GdeModel static_model(const char* category, GdeMesh mesh) {
    GdeModel m;
    m.is_static = true;
    m.category = category;
    m.meshes.push_back(std::move(mesh));
    return m;
}

// The number of matrices sets how often the mesh is drawn. An empty list makes a model that is
// decoded but not placed.
GdeModel placed_model(std::vector<Mat4> instances, GdeMesh mesh) {
    GdeModel m;
    m.category = "prop";
    m.meshes.push_back(std::move(mesh));
    m.instances = std::move(instances);
    return m;
}

Mat4 translate(float x, float y, float z) { return authoring::translation_matrix(x, y, z); }

// The smallest level that builds: one terrain model with one triangle.
LevelContent with_terrain() {
    LevelContent c;
    c.models.push_back(static_model("terrain", triangle_mesh(1)));
    return c;
}

DrawList build_ok(const LevelContent& c) {
    DrawList list;
    // Starts with text so that a successful build is seen to clear the message. The checks are
    // EXPECT because the ASSERT macros need a function that returns void.
    std::string err = "stale";
    EXPECT_TRUE(build_level_draw_list(c, list, err)) << err;
    EXPECT_EQ(err, "");
    return list;
}

TEST(LevelDrawList, DemoLevelHasTheCountsAndFlagsOfItsModels) {
    const LevelContent content = pel::testing::demo_level_content();
    // Payload order: terrain, cube, crate, bolt (section 0), then the sky shell (section 1).
    ASSERT_EQ(content.models.size(), 5u);
    const DrawList list = build_ok(content);

    // Terrain: 13 quads (floor, ramp, wall, two step blocks of 5); shell: 4 quads; the cube's 6 quads
    // at its 3 placements. Crate and bolt are not placed.
    EXPECT_EQ(list.vertices.size(), 13 * 4 + 4 * 4 + 3 * 6 * 4u);
    // In numbers this is 78 for the terrain, 24 for the shell and 108 for the cubes, together 210
    // indices or 70 triangles. The vertices add up to 140.
    EXPECT_EQ(list.indices.size(), 13 * 6 + 4 * 6 + 3 * 6 * 6u);
    // Just the cube's placements count as instances; the terrain and the shell are drawn without
    // adding to the number.
    EXPECT_EQ(list.instance_count, 3u);
    EXPECT_EQ(list.skipped_models, 2u);
    EXPECT_EQ(list.lights, nullptr);
    ASSERT_EQ(list.commands.size(), 3u);

    struct Expect {
        std::int32_t model;
        std::uint32_t first, count;
        std::int32_t texture;
        std::uint8_t sky;
    };
    // Each start is the sum of the counts before it: 78, then 78 + 108 = 186. The model number is
    // the position in content.models, so it jumps from 1 to 4 across the two models that are not
    // drawn.
    const Expect expect[] = {{0, 0, 78, 0, 0}, {1, 78, 108, 0, 0}, {4, 186, 24, 1, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DrawCommand& c = list.commands[i];
        EXPECT_EQ(c.model_index, expect[i].model);
        EXPECT_EQ(c.first_index, expect[i].first);
        EXPECT_EQ(c.index_count, expect[i].count);
        EXPECT_EQ(c.texture, expect[i].texture);
        EXPECT_EQ(c.sky, expect[i].sky);
        EXPECT_FLOAT_EQ(c.alpha_clip, 1.0f / 255.0f);  // alpha mode 0 of the writer's materials
        EXPECT_EQ(c.alpha_blend, 0);                   // no packet asks for blending
        EXPECT_EQ(c.additive + c.effect + c.effect_repeat + c.water + c.water_lod, 0);
    }
    EXPECT_EQ(content.textures[0].key, authoring::kDemoTextureId);
    EXPECT_EQ(content.textures[1].key, authoring::kDemoTextureId + 1);
    // The floor spans 40 x 40, the wall rises to 6.
    EXPECT_EQ(list.bounds_min, (Float3{-20, 0, -20}));
    // The sky shell reaches 150 out and 80 up, yet does not widen the bounds.
    EXPECT_EQ(list.bounds_max, (Float3{20, 6, 20}));
    // The cube's three placements sit around (-18, 1, 2), (-18, 2, 6) and (-14, 1, 4).
    EXPECT_NEAR(list.commands[1].centre[0], -50.0f / 3, 1e-4);
    // One command covers the three cubes, so its centre is the mean of their positions: y is (1 +
    // 2 + 1) / 3 and z is (2 + 6 + 4) / 3.
    EXPECT_NEAR(list.commands[1].centre[1], 4.0f / 3, 1e-4);
    EXPECT_NEAR(list.commands[1].centre[2], 4.0f, 1e-4);
}

TEST(LevelDrawList, DemoCubesAreLitByTheirPlacementLights) {
    const LevelContent content = pel::testing::demo_level_content();
    const DrawList list = build_ok(content);
    const GdeMesh& cube = content.models[1].meshes[0];
    const std::size_t n = cube.vertex_count();
    // Counted from the end: 140 vertices less 16 for the shell and 3 * 24 for the cubes leave 52,
    // which is the terrain's 13 quads.
    const std::size_t first = list.vertices.size() - 16 - 3 * n;  // after the terrain, before the shell
    ASSERT_EQ(content.models[1].instance_lights.size(), 3u);
    for (std::size_t v = 0; v < n; ++v) {
        SCOPED_TRACE(v);
        const float ny = cube.normals[3 * v + 1];
        const std::uint8_t c = cube.colors[4 * v];
        // Above: ambient 64 (0.25) plus a light of 254 (127/128) straight down.
        const float up = ny > 0.5f ? 127.0f / 128.0f : 0.0f;
        // On top the factor is about 1.24, so a colour of 206 or more would pass 255. The limit
        // has to come before the cast, since a byte cannot hold the larger value.
        EXPECT_EQ(list.vertices[first + v].color[0], static_cast<std::uint8_t>(std::min(255.0f, c * (0.25f + up))));
        // Lighting changes the colour channels, and alpha is copied as it is.
        EXPECT_EQ(list.vertices[first + v].color[3], cube.colors[4 * v + 3]);
        // Ambient 128 (0.5) and no light entries.
        EXPECT_EQ(list.vertices[first + 2 * n + v].color[0], static_cast<std::uint8_t>(c * 0.5f));
    }
}

TEST(LevelDrawList, DemoLevelObjReadByAnIndependentReader) {
    if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is absent";
    const DrawList list = build_ok(pel::testing::demo_level_content());
    // The random number keeps test runs at the same time from sharing a folder.
    const auto dir = std::filesystem::temp_directory_path() / ("pel_obj_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto obj = dir / "demo01.obj", stats = dir / "stats.txt";
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the script opens it.
    std::ofstream(obj) << pel::testing::draw_list_obj(list);
    const std::string script = std::string(PEL_SOURCE_DIR) + "/tests/scene/obj_stats.py";
    const std::string cmd = "python3 '" + script + "' '" + obj.string() + "' > '" + stats.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::stringstream got;
    // The result is read into memory before the folder is deleted on the next line.
    got << std::ifstream(stats).rdbuf();
    std::filesystem::remove_all(dir);
    // 140 vertices and 70 triangles (see the counts above); the sky shell is the outermost,
    // 150 out and 80 up and down.
    EXPECT_EQ(got.str(), "vertices 140\nfaces 70\nmin -150 -80 -150\nmax 150 80 150\n");
}

TEST(LevelDrawList, PlacedModelsAndCounts) {
    LevelContent c = with_terrain();
    // Each placement has two triangles, so the three together add 18 vertices and 18 indices.
    c.models.push_back(placed_model({translate(1, 0, 0), translate(2, 0, 0), translate(3, 0, 0)}, triangle_mesh(2)));
    c.models.push_back(placed_model({}, triangle_mesh(1)));  // never placed
    GdeModel statics = static_model("terrain", triangle_mesh(1));
    statics.instances = {translate(50, 0, 0), translate(60, 0, 0)};  // a static model is drawn once, as it is
    c.models.push_back(statics);
    const DrawList list = build_ok(c);
    EXPECT_EQ(list.instance_count, 3u);
    EXPECT_EQ(list.skipped_models, 1u);
    ASSERT_EQ(list.commands.size(), 3u);
    // The three placements are merged into a single command instead of one each.
    EXPECT_EQ(list.commands[1].index_count, 3 * 6u);
    EXPECT_EQ(list.commands[1].first_index, 3u);
    // The unplaced model 2 has no command, so command 2 belongs to model 3.
    EXPECT_EQ(list.commands[2].model_index, 3);
    EXPECT_EQ(list.vertices.size(), 3 + 18 + 3u);
    // Indices are absolute: the third placement's last triangle.
    EXPECT_EQ(list.indices[3 + 17], 3 + 17u);
    // With six vertices per placement, 3 + 12 is the first vertex of the third one, whose matrix
    // moves it to x = 3.
    EXPECT_EQ(list.vertices[3 + 12].position, (Float3{3, 0, 0}));
    // The placed triangles reach x = 5, and the static model's matrices would reach further still.
    // The bounds follow the terrain as it is drawn, without either.
    EXPECT_EQ(list.bounds_max, (Float3{1, 0, 1}));
}

// A light's direction is the way it travels, so (0, -127, 0) strikes a surface that faces up. The
// first case has a factor of 0.25 + 0.78125 = 1.03125, which turns red 100 into 103. A light from
// behind or from the side adds nothing and leaves the ambient 25.
TEST(LevelDrawList, BakedLighting) {
    struct Case {
        const char* name;
        std::int8_t dir[3];
        bool normals;
        std::uint8_t expect_r;
    };
    // Ambient 64 (0.25); a light of colour 200 (100/128) facing the +y normal or not.
    const Case cases[] = {
        {"light against the normal", {0, -127, 0}, true, static_cast<std::uint8_t>(100 * (0.25f + 100.0f / 128))},
        {"light along the normal", {0, 127, 0}, true, 25},
        {"light across the normal", {127, 0, 0}, true, 25},
        {"no normals", {0, -127, 0}, false, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LevelContent c = with_terrain();
        GdeMesh mesh = triangle_mesh(1);
        // Without normals even the ambient part is left out: the colour stays 100 and does not
        // drop to 25.
        if (!k.normals) mesh.normals.clear();
        GdeModel m = placed_model({translate(0, 5, 0)}, mesh);
        InstanceLights lights;
        lights.ambient[0] = 64;
        lights.lights.push_back({{k.dir[0], k.dir[1], k.dir[2]}, {200, 200, 200}, 0});
        // Lights are matched to placements by position, so the one matrix above gets this one
        // entry.
        m.instance_lights.push_back(lights);
        c.models.push_back(m);
        const DrawList list = build_ok(c);
        EXPECT_EQ(list.vertices[3].color[0], k.expect_r);
        EXPECT_EQ(list.vertices[3].color[3], 255);
    }
    // Only the first three entries count; a fourth bright one does nothing, and the sum clamps at 255.
    LevelContent c = with_terrain();
    GdeModel m = placed_model({translate(0, 5, 0)}, triangle_mesh(1));
    InstanceLights lights;
    lights.ambient[0] = 0;
    for (int i = 0; i < 3; ++i) lights.lights.push_back({{0, -127, 0}, {64, 0, 0}, 0});
    // Three lights of 0.25 each give 75. If the fourth counted as well, the result would be about
    // 174.
    lights.lights.push_back({{0, -127, 0}, {255, 0, 0}, 0});
    m.instance_lights.push_back(lights);
    c.models.push_back(m);
    EXPECT_EQ(build_ok(c).vertices[3].color[0], static_cast<std::uint8_t>(100 * (3 * 32.0f / 128)));
    c.models[1].instance_lights[0].lights[0].color[0] = 255;
    c.models[1].instance_lights[0].lights[1].color[0] = 255;
    // Three nearly full lights add up to almost 3, and 100 times that is far over a byte, so the
    // result must stop at 255 and not wrap around.
    c.models[1].instance_lights[0].lights[2].color[0] = 255;
    EXPECT_EQ(build_ok(c).vertices[3].color[0], 255);
    // A flattened matrix gives a zero normal: the colour is left as it is.
    c.models[1].instances[0] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    EXPECT_EQ(build_ok(c).vertices[3].color[0], 100);
}

// Blending needs three things at once: a low alpha reference, the mesh's flag, and some alpha
// below 255 in either the vertices or the texture. The cases remove one of them at a time.
TEST(LevelDrawList, AlphaBlending) {
    struct Case {
        const char* name;
        float alpha_ref;
        std::uint8_t blend_flag;
        std::uint8_t vertex_alpha;
        std::uint8_t texel_alpha;
        std::uint8_t expect;
    };
    const Case cases[] = {
        {"reference 0.5 never blends", 0.5f, 1, 10, 10, 0},
        {"1/255, flag and vertex alpha", 1.0f / 255, 1, 128, 255, 1},
        {"1/255, flag and texel alpha", 1.0f / 255, 1, 255, 0, 1},
        {"1/255, flag, all opaque", 1.0f / 255, 1, 255, 255, 0},
        {"1/255, no flag", 1.0f / 255, 0, 128, 0, 0},
        {"reference 0, flag and alpha", 0.0f, 1, 128, 255, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LevelContent c = with_terrain();
        GdeMesh mesh = triangle_mesh(1, k.vertex_alpha);
        mesh.alpha_ref = k.alpha_ref;
        mesh.alpha_blend = k.blend_flag;
        mesh.texture_index = 0;
        c.models.push_back(placed_model({identity_mat4()}, mesh));
        NamedImage tex;
        // The first texel stays opaque and the second carries the alpha under test, so a search
        // that stopped at the first one would miss it.
        tex.image = {2, 1, {1, 2, 3, 255, 4, 5, 6, k.texel_alpha}};
        c.textures.push_back(tex);
        const DrawList list = build_ok(c);
        EXPECT_EQ(list.commands[1].alpha_blend, k.expect);
        EXPECT_FLOAT_EQ(list.commands[1].alpha_clip, k.alpha_ref);
        EXPECT_EQ(list.commands[1].texture, 0);
    }
}

TEST(LevelDrawList, SkyShellAndOcean) {
    LevelContent c = with_terrain();
    c.models.push_back(static_model("shell", triangle_mesh(1)));
    GdeModel ocean = placed_model({translate(100, 0, 0), translate(200, 0, 0)}, triangle_mesh(1));
    // Two triangles against one in the main mesh let the index counts, 6 and 3, tell the two ocean
    // commands apart.
    ocean.lod_meshes.push_back(triangle_mesh(2));
    InstanceLights dark;  // would black it out if the ocean were lit
    dark.lights.push_back({{0, -127, 0}, {0, 0, 0}, 0});
    ocean.instance_lights = {dark, dark};
    c.models.push_back(ocean);
    c.water.enabled = 1;
    // These numbers are positions in c.models, so they depend on the order of the push_back calls:
    // terrain 0, shell 1, ocean 2.
    c.water.ocean_index = 2;
    c.water.shell_index = 1;
    const DrawList list = build_ok(c);
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_EQ(list.commands[1].sky, 1);
    EXPECT_EQ(list.commands[1].water, 0);
    // The ocean is drawn once at the origin (its tiles are placed when drawing) and is no placed model.
    EXPECT_EQ(list.instance_count, 0u);
    EXPECT_EQ(list.commands[2].water, 1);
    EXPECT_EQ(list.commands[2].water_lod, 0);
    EXPECT_EQ(list.commands[2].index_count, 3u);
    EXPECT_EQ(list.commands[3].water, 1);
    EXPECT_EQ(list.commands[3].water_lod, 1);
    EXPECT_EQ(list.commands[3].index_count, 6u);
    EXPECT_EQ(list.commands[3].model_index, 2);
    // The terrain and the shell take vertices 0 to 5, so the ocean starts at 6. Had its first
    // matrix been applied, x would be 100.
    EXPECT_EQ(list.vertices[6].position, (Float3{0, 0, 0}));
    // The unchanged 100 shows that the instance lights are not used for the ocean.
    EXPECT_EQ(list.vertices[6].color[0], 100);
    EXPECT_EQ(list.water_params.ocean_index, 2);
    EXPECT_EQ(list.water_params.enabled, 1);
}

TEST(LevelDrawList, FailuresLeaveThePreviousList) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the edits capture nothing; each receives a
        // fresh level and spoils one thing in it.
        void (*edit)(LevelContent&);
        const char* message;
    };
    const Case cases[] = {
        {"only a sky shell", [](LevelContent& c) { c.models[0].category = "shell"; },
         "No decoded playable terrain in this WAD"},
        {"no models", [](LevelContent& c) { c.models.clear(); }, "No decoded playable terrain in this WAD"},
        {"terrain without indices", [](LevelContent& c) { c.models[0].meshes[0].indices.clear(); },
         "No decoded playable terrain in this WAD"},
        {"texture coordinates short", [](LevelContent& c) { c.models[0].meshes[0].uvs.pop_back(); },
         "Malformed or excessive native scene geometry"},
        {"colours short", [](LevelContent& c) { c.models[0].meshes[0].colors.pop_back(); },
         "Malformed or excessive native scene geometry"},
        {"positions not triples", [](LevelContent& c) { c.models[0].meshes[0].positions.push_back(0); },
         "Malformed or excessive native scene geometry"},
        {"indices not triples", [](LevelContent& c) { c.models[0].meshes[0].indices.push_back(0); },
         "Malformed or excessive native scene geometry"},
        {"too many vertices",
         [](LevelContent& c) {
             // 1,000,001 vertices at 16 placements pass 16,000,000.
             GdeMesh big = triangle_mesh(1);
             big.positions.resize(3 * 1000001);
             big.uvs.resize(2 * 1000001);
             big.colors.resize(4 * 1000001);
             // The old normals no longer match the number of vertices. A mesh may have none at
             // all, so clearing them leaves the total as the single reason for refusal.
             big.normals.clear();
             c.models.push_back(placed_model(std::vector<Mat4>(16, identity_mat4()), std::move(big)));
         },
         "Malformed or excessive native scene geometry"},
        {"too many indices",
         [](LevelContent& c) {
             // 3,000,000 indices at 17 placements pass 48,000,000.
             GdeMesh big = triangle_mesh(1);
             // Index 0 is valid, and 17 placements of three vertices are few, so the index total
             // is what fails. It is summed over placements: 16 would give exactly 48,000,000, and
             // 17 give 51,000,000.
             big.indices.resize(3000000, 0);
             c.models.push_back(placed_model(std::vector<Mat4>(17, identity_mat4()), std::move(big)));
         },
         "Malformed or excessive native scene geometry"},
        {"index past the vertices", [](LevelContent& c) { c.models[0].meshes[0].indices[2] = 3; },
         "Native mesh index exceeds vertices"},
        {"position not finite", [](LevelContent& c) { c.models[0].meshes[0].positions[4] = std::numeric_limits<float>::quiet_NaN(); },
         "Non-finite native scene transform"},
        {"transform overflows",
         [](LevelContent& c) {
             c.models.push_back(placed_model({translate(3e38f, 0, 0)}, triangle_mesh(1)));
             // Both entries are finite, since a float reaches about 3.4e38. For the vertex at x =
             // 1 they add up to 6e38, which overflows, so the transformed positions have to be
             // tested and not just the matrix.
             c.models.back().instances[0][0] = 3e38f;
         },
         "Non-finite native scene transform"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LevelContent c = with_terrain();
        k.edit(c);
        // The list holds a good level before the bad one is tried, so the checks below can tell an
        // untouched list from one that was emptied or partly filled.
        DrawList list = build_ok(with_terrain());
        // A build of this small level would give 0, so 77 is still there just if the failed call
        // did not write to the count.
        list.instance_count = 77;
        std::string err;
        EXPECT_FALSE(build_level_draw_list(c, list, err));
        EXPECT_EQ(err, k.message);
        EXPECT_EQ(list.instance_count, 77u);
        EXPECT_EQ(list.vertices.size(), 3u);
    }
}

}  // namespace
