/*
 * Checks the effect shapes that a DrawList builds, which are quads, beams and sprites, along with
 * the vector and alpha helpers. Each shape adds four vertices, six indices and one command; beams
 * and sprites are first turned toward an eye position. Expected corners are worked out from cross
 * products, so swapped operands would show up as a mirrored shape. Degenerate input has to give
 * either no geometry or finite positions from a fallback axis.
 */
#include "scene/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/vector3.h"

namespace pel {
namespace {

// Packs the bytes with red lowest, the layout add_quad takes. The casts come before the shifts
// because a byte is promoted to int, where 255 << 24 does not fit.
std::uint32_t rgba(const DrawVertex& v) {
    return std::uint32_t(v.color[0]) | std::uint32_t(v.color[1]) << 8 | std::uint32_t(v.color[2]) << 16 |
           std::uint32_t(v.color[3]) << 24;
}

void expect_near3(const Float3& a, const Float3& b, float eps = 1e-5f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], eps) << "component " << i;
}

TEST(DrawList, DefaultAndResetGiveTheEmptyUnlitList) {
    DrawList list;
    EXPECT_TRUE(list.vertices.empty() && list.indices.empty() && list.commands.empty());
    EXPECT_EQ(list.water_params.enabled, 0);
    EXPECT_EQ(list.water_params.shell_index, -1);
    EXPECT_EQ(list.water_params.ocean_index, -1);
    EXPECT_EQ(list.lights, nullptr);

    LevelLights lights;
    list.lights = &lights;
    list.bounds_max = {1, 2, 3};
    list.instance_count = 4;
    list.skipped_models = 5;
    list.water_params.enabled = 1;
    list.water_params.ocean_index = 2;
    // Fills the three vectors, so that reset has something to empty; the fields above were
    // likewise moved away from their defaults.
    list.add_quad(0, {}, {}, 0, 0, 0, 0);
    list.reset();
    EXPECT_TRUE(list.vertices.empty() && list.indices.empty() && list.commands.empty());
    EXPECT_EQ(list.bounds_max, (Float3{0, 0, 0}));
    EXPECT_EQ(list.instance_count, 0u);
    EXPECT_EQ(list.skipped_models, 0u);
    EXPECT_EQ(list.water_params.enabled, 0);
    EXPECT_EQ(list.water_params.ocean_index, -1);
    EXPECT_EQ(list.lights, nullptr);
}

TEST(DrawList, QuadAppendsVerticesIndicesAndAnEffectCommand) {
    DrawList list;
    list.add_quad(1, {}, {}, 0, 0, 0, 0);  // a first quad, so the base is not 0
    const std::array<Float3, 4> corners = {Float3{0, 0, 0}, Float3{1, 0, 0}, Float3{1, 1, 0}, Float3{0, 1, 0}};
    list.add_quad(7, {0.5f, 0.5f, 0}, corners, 0x11223344u, 0x55667788u, 0.25f, 1);

    ASSERT_EQ(list.vertices.size(), 8u);
    ASSERT_EQ(list.indices.size(), 12u);
    ASSERT_EQ(list.commands.size(), 2u);
    // The second quad starts at vertex 4. Its two triangles share the diagonal from 4 to 6, and
    // without the base they would point at the first quad.
    const std::uint32_t want[6] = {4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list.indices[6 + i], want[i]);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const DrawVertex& v = list.vertices[4 + i];
        EXPECT_EQ(v.position, corners[i]);
        EXPECT_EQ(v.uv[0], uv[i][0]);
        EXPECT_EQ(v.uv[1], uv[i][1]);
        // The first colour belongs to corners 0 and 1, the second to corners 2 and 3.
        EXPECT_EQ(rgba(v), i < 2 ? 0x11223344u : 0x55667788u);
    }
    EXPECT_EQ(list.vertices[4].color[0], 0x44);  // red is the low byte

    const DrawCommand& c = list.commands[1];
    EXPECT_EQ(c.first_index, 6u);
    EXPECT_EQ(c.index_count, 6u);
    EXPECT_EQ(c.texture, 7);
    EXPECT_EQ(c.alpha_clip, 0.0f);
    EXPECT_EQ(c.alpha_blend, 1);
    EXPECT_EQ(c.sky, 0);
    EXPECT_EQ(c.additive, 1);
    EXPECT_EQ(c.effect, 1);
    EXPECT_EQ(c.effect_repeat, 1);
    EXPECT_EQ(c.uv_offset[0], 0.0f);
    EXPECT_EQ(c.uv_offset[1], 0.25f);
    EXPECT_EQ(c.water, 0);
    EXPECT_EQ(c.water_lod, 0);
    EXPECT_EQ(c.model_index, -1);
    EXPECT_EQ(c.centre, (Float3{0.5f, 0.5f, 0}));
}

TEST(DrawList, BeamFacesTheEyeAndFadesTowardItsEnd) {
    DrawList list;
    list.add_beam(3, {0, 0, 0}, {0, 0, 10}, {0, 5, 0}, 0.5f, 0xFF00FF00u, 0.5f, 1);
    ASSERT_EQ(list.commands.size(), 1u);
    // d = a - b = -z, e = +y: s = d x e = +x, half-width 0.5.
    expect_near3(list.vertices[0].position, {-0.5f, 0, 0});
    expect_near3(list.vertices[1].position, {0.5f, 0, 0});
    expect_near3(list.vertices[2].position, {0.5f, 0, 10});
    expect_near3(list.vertices[3].position, {-0.5f, 0, 10});
    EXPECT_EQ(rgba(list.vertices[0]), 0xFF00FF00u);
    // The colour channels stay and alpha alone drops to 0 at the far end, so 0xFF00FF00 becomes
    // 0x0000FF00.
    EXPECT_EQ(rgba(list.vertices[3]), 0x0000FF00u);
    EXPECT_EQ(list.commands[0].centre, (Float3{0, 0, 5}));
    EXPECT_EQ(list.commands[0].uv_offset[1], 0.5f);
    EXPECT_EQ(list.commands[0].effect_repeat, 1);
}

TEST(DrawList, DegenerateBeamsDrawNothingOrTurnByTheFallbackAxis) {
    DrawList list;
    // Both ends are the same point, so the beam has no direction, and not even an empty command
    // may be added.
    list.add_beam(0, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, 1, 0xFFFFFFFFu, 0, 0);
    EXPECT_TRUE(list.vertices.empty() && list.commands.empty());

    // Seen along its axis: d x e vanishes; d is flat, so s = d x (0, 1, 0).
    list.add_beam(0, {0, 0, 0}, {0, 0, 10}, {0, 0, -5}, 1, 0xFFFFFFFFu, 0, 0);
    ASSERT_EQ(list.vertices.size(), 4u);
    expect_near3(list.vertices[0].position, {-1, 0, 0});
    expect_near3(list.vertices[1].position, {1, 0, 0});
    // A vertical beam seen from below uses (1, 0, 0): s = (0,-1,0) x (1,0,0) = (0,0,1).
    list.add_beam(0, {0, 0, 0}, {0, 10, 0}, {0, -5, 0}, 1, 0xFFFFFFFFu, 0, 0);
    ASSERT_EQ(list.vertices.size(), 8u);
    expect_near3(list.vertices[4].position, {0, 0, -1});
    // Normalizing a vanished cross product without the fallback would put NaN into these
    // positions.
    for (const DrawVertex& v : list.vertices)
        for (float f : v.position) EXPECT_TRUE(std::isfinite(f));
}

TEST(DrawList, SpriteIsASquareFacingTheEye) {
    DrawList list;
    // The size is half the edge: 2 gives corners at -2 and 2, a square 4 wide.
    list.add_sprite(2, {0, 0, 0}, {0, 0, 10}, 2.0f, 0x80FFFFFFu, 0.0f);
    ASSERT_EQ(list.vertices.size(), 4u);
    // f = +z, r = (0,1,0) x f = +x, u = f x r = +y.
    expect_near3(list.vertices[0].position, {-2, -2, 0});
    expect_near3(list.vertices[1].position, {2, -2, 0});
    expect_near3(list.vertices[2].position, {2, 2, 0});
    expect_near3(list.vertices[3].position, {-2, 2, 0});
    for (const DrawVertex& v : list.vertices) EXPECT_EQ(rgba(v), 0x80FFFFFFu);
    EXPECT_EQ(list.commands[0].uv_offset[1], 0.0f);
    EXPECT_EQ(list.commands[0].effect_repeat, 0);

    // A quarter turn swaps the axes; an eye on the centre falls back to +y.
    list.add_sprite(2, {0, 0, 0}, {0, 0, 10}, 1.0f, 0, 1.5707964f);
    // The first corner moves from (-1, -1) to (1, -1), which fixes the sense of the rotation.
    expect_near3(list.vertices[4].position, {1, -1, 0});
    list.add_sprite(2, {1, 1, 1}, {1, 1, 1}, 1.0f, 0, 0.0f);
    // With +y as the facing direction the sprite lies flat, so its four corners stay at the
    // centre's height of 1.
    for (std::size_t i = 8; i < 12; ++i) EXPECT_NEAR(list.vertices[i].position[1], 1.0f, 1e-6f);
}

TEST(Vector3, NormalizeAndBasisFallBackInsteadOfNaN) {
    expect_near3(normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    EXPECT_EQ(normalize({0, 0, 0}), (Float3{0, 1, 0}));
    EXPECT_EQ(normalize({1e-7f, 0, 0}), (Float3{0, 1, 0}));
    // NaN compares false with every number, so the length test has to be written such that NaN
    // ends in the fallback too.
    EXPECT_EQ(normalize({NAN, 0, 0}), (Float3{0, 1, 0}));
    // The result is the first vector crossed with the second: (0, 0, 1) x (0, 1, 0) is (-1, 0, 0).
    // Parallel input has no such product, so the next two lines need a substitute for up.
    expect_near3(make_basis({0, 0, 1}, {0, 1, 0}), {-1, 0, 0});
    expect_near3(make_basis({0, 1, 0}, {0, 1, 0}), {0, 0, -1});   // steep: up -> x
    expect_near3(make_basis({0, 0, 1}, {0, 0, 2}), {-1, 0, 0});   // flat: up -> y
}

TEST(DrawList, ScaleAlphaTruncatesTheProduct) {
    // 178 is 0xB2, and rounding up would give 0xB3.
    EXPECT_EQ(scale_alpha(0xFF123456u, 0.7f), 0xB2123456u);  // trunc(178.5)
    EXPECT_EQ(scale_alpha(0x80123456u, 0.0f), 0x00123456u);
    EXPECT_EQ(scale_alpha(0x80123456u, 1.0f), 0x80123456u);
    EXPECT_EQ(scale_alpha(0xFF123456u, NAN), 0x00123456u);
    // Converting a float that is out of range for the integer type is undefined in C++, so the
    // product has to be limited before the cast. Here it ends at 255, and NaN above at 0.
    EXPECT_EQ(scale_alpha(0xFF123456u, 1e30f), 0xFF123456u);
}

}  // namespace
}  // namespace pel
