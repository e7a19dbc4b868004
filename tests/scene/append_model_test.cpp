/*
 * Checks how append_model adds a model to a DrawList under a matrix and an overall alpha. The
 * tests take the square from quad_model, change the part in question, and read back the vertices,
 * indices and commands. Lighting happens while appending, so the list's lights pointer is set
 * first and the lights must live until the call is over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "authoring/bog_writer.h"
#include "scene/draw_list.h"

namespace {

using namespace pel;

// The square lies in the xz plane. Its corner normals point up, up and down, and the last is zero,
// so one model covers lit, shaded and unlit corners.
GdeModel quad_model(std::uint8_t alpha = 255, std::uint8_t blend = 0) {
    GdeModel m;
    GdeMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    mesh.uvs = {0, 0, 1, 0, 0, 1, 1, 1};
    mesh.normals = {0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0};
    for (int v = 0; v < 4; ++v) mesh.colors.insert(mesh.colors.end(), {100, 120, 140, alpha});
    mesh.indices = {0, 1, 2, 2, 1, 3};
    mesh.texture_index = 7;
    mesh.alpha_ref = 0.5f;
    mesh.alpha_blend = blend;
    m.meshes.push_back(mesh);
    return m;
}

TEST(AppendModel, UnlitCopiesColoursAndPlacesTheModel) {
    DrawList list;
    // Existing content makes the bases non-zero: the model's last index, 3, has to become 5, and
    // its command starts at index 3.
    list.vertices.resize(2);
    list.indices.resize(3);
    list.append_model(quad_model(), authoring::translation_matrix(5, 1, 0), 255);
    ASSERT_EQ(list.commands.size(), 1u);
    const DrawCommand& c = list.commands[0];
    EXPECT_EQ(c.first_index, 3u);
    EXPECT_EQ(c.index_count, 6u);
    EXPECT_EQ(c.texture, 7);
    EXPECT_FLOAT_EQ(c.alpha_clip, 0.5f);
    EXPECT_EQ(c.alpha_blend, 0);
    EXPECT_EQ(c.model_index, -1);
    EXPECT_EQ(c.sky + c.additive + c.effect + c.water, 0);
    // The centre of the square, (0.5, 0, 0.5), is moved by (5, 1, 0).
    EXPECT_EQ(c.centre, (Float3{5.5f, 1, 0.5f}));
    EXPECT_EQ(list.indices[3 + 5], 2 + 3u);
    EXPECT_EQ(list.vertices[2 + 3].position, (Float3{6, 1, 1}));
    EXPECT_EQ(list.vertices[2 + 3].uv[1], 1.0f);
    EXPECT_EQ(list.vertices[2].color, (std::array<std::uint8_t, 4>{100, 120, 140, 255}));
}

TEST(AppendModel, AlphaScalesAndBlends) {
    struct Case {
        std::uint8_t mesh_alpha, given, blend_flag, expect_alpha, expect_blend;
    };
    // The alphas multiply as fractions of 255: 200 * 128 / 255 is 100.4, stored as 100. An overall
    // alpha below 255 turns blending on even where the mesh's flag is 0.
    const Case cases[] = {{255, 128, 0, 128, 1}, {255, 255, 0, 255, 0}, {200, 255, 1, 200, 1}, {200, 128, 0, 100, 1}};
    for (const Case& k : cases) {
        DrawList list;
        list.append_model(quad_model(k.mesh_alpha, k.blend_flag), identity_mat4(), k.given);
        EXPECT_EQ(list.vertices[0].color[3], k.expect_alpha);
        EXPECT_EQ(list.commands[0].alpha_blend, k.expect_blend);
    }
}

TEST(AppendModel, LitByTheListsLights) {
    LevelLights lights;
    lights.present = 1;
    lights.ambient = {64, 64, 64, 0};                       // 0.25
    lights.directional.push_back({0, 1, 0, 0x00808080u});  // 1.0, toward +y
    DrawList list;
    list.lights = &lights;
    list.append_model(quad_model(), identity_mat4(), 255);
    EXPECT_EQ(list.vertices[0].color[0], static_cast<std::uint8_t>(100 * 1.25f));
    // Ambient and light add up to 1.25, and 140 * 1.25 is 175.
    EXPECT_EQ(list.vertices[0].color[2], 175);
    EXPECT_EQ(list.vertices[2].color[0], 25);   // facing away: ambient only
    EXPECT_EQ(list.vertices[3].color[0], 100);  // zero normal: unchanged
    // Under a half turn about x the first normal faces down.
    DrawList turned;
    turned.lights = &lights;
    turned.append_model(quad_model(), {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 255);
    EXPECT_EQ(turned.vertices[0].color[0], 25);
    // Without normals the colours stay.
    GdeModel bare = quad_model();
    bare.meshes[0].normals.clear();
    DrawList plain;
    plain.lights = &lights;
    plain.append_model(bare, identity_mat4(), 255);
    EXPECT_EQ(plain.vertices[0].color[0], 100);
}

TEST(AppendModel, MeshesWithShortStreamsAreSkipped) {
    GdeModel m = quad_model();
    m.meshes.push_back(m.meshes[0]);
    m.meshes.push_back(m.meshes[0]);
    m.meshes.push_back(m.meshes[0]);
    // The first copy has 7 of 8 texture coordinates, the second 12 of 16 colour bytes and the
    // third no positions. The intact fourth starts at index 0, so skipped meshes leave nothing
    // behind.
    m.meshes[0].uvs.pop_back();
    m.meshes[1].colors.resize(12);
    m.meshes[2].positions.clear();
    DrawList list;
    list.append_model(m, identity_mat4(), 255);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].first_index, 0u);
    EXPECT_EQ(list.vertices.size(), 4u);
}

}  // namespace
