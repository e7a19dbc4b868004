/*
 * Draws skinned models into a DrawList and checks the resulting vertices, indices, commands and
 * colours, then checks how a LightSet is picked for a position. Geometry comes either from the
 * decoded demo character or from a bone chain whose vertex positions can be added up by hand. A
 * draw poses the bones, blends each vertex by its weights, applies the world matrix and shades it,
 * either from the list's lights or with a fixed grey. Each draw appends to its list, so tests that
 * expect indices from zero start with a fresh one.
 */
#include "scene/skinned_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "authoring/demo_character.h"
#include "scene/light_set.h"
#include "scene/pose.h"
#include "tests/scene/skin_test_models.h"

namespace {

using namespace pel;
using pel::testing::chain_model;

struct DemoCharacter {
    SkinnedModel model;
    AnimBank clips;
};

// Decoding is checked with EXPECT because gtest's ASSERT macros can't be used in a function that
// returns a value; after a failure the caller still receives whatever was decoded.
DemoCharacter demo_character() {
    DemoCharacter c;
    const auto model = authoring::demo_character_model();
    const auto bank = authoring::demo_character_bank();
    std::string err;
    EXPECT_TRUE(decode_skinned_gde({model.data(), model.size()}, c.model, &err)) << err;
    EXPECT_TRUE(decode_anim_bank({bank.data(), bank.size()}, c.clips, &err)) << err;
    return c;
}

// A turn by h about y for row vectors, with the translation in elements 12 to 14. The z axis maps
// to (sin h, 0, cos h), and h = 0 leaves a pure translation.
Mat4 heading_at(float h, float x, float y, float z) {
    return {std::cos(h), 0, -std::sin(h), 0, 0, 1, 0, 0, std::sin(h), 0, std::cos(h), 0, x, y, z, 1};
}

TEST(SkinnedDraw, VerticesFollowTheSkinMatricesAndWeights) {
    const DemoCharacter c = demo_character();
    ASSERT_EQ(c.clips.size(), 2u);
    const AnimClip& wave = c.clips[1];
    const Mat4 world = heading_at(0.7f, 3, 1, -2);
    DrawList list;
    list.vertices.push_back({});  // the model's indices are offset by what the list held
    list.indices.push_back(0);
    draw_skinned_model(c.model, &wave, 0.6f, true, world, list);

    // The same pose through the formats library alone.
    Pose pose;
    pel::sample_skeleton_clip(c.model.bones, &wave, 0.6f, true, pose);
    std::vector<Mat4> bone_world, skin;
    pel::skeleton_pose_matrices(c.model.bones, pose, bone_world, skin);
    // Starts past the vertex placed in the list beforehand and runs on across the meshes. At the
    // top of each mesh it is therefore that mesh's first vertex, the offset its indices must
    // carry.
    std::size_t at = 1;
    ASSERT_EQ(list.commands.size(), c.model.meshes.size());
    for (std::size_t m = 0; m < c.model.meshes.size(); ++m) {
        const SkinMesh& mesh = c.model.meshes[m];
        const DrawCommand& cmd = list.commands[m];
        EXPECT_EQ(cmd.index_count, mesh.indices.size());
        EXPECT_EQ(list.indices[cmd.first_index], mesh.indices[0] + at);
        EXPECT_FLOAT_EQ(cmd.alpha_clip, 0.1f);
        EXPECT_EQ(cmd.model_index, -1);
        // Adding the flags checks in one line that none of the five is set.
        EXPECT_EQ(cmd.alpha_blend + cmd.sky + cmd.additive + cmd.effect + cmd.water, 0);
        Float3 centre{};
        for (const SkinVertex& sv : mesh.vertices) {
            Float3 p{};
            for (int i = 0; i < 6; ++i) {
                // Slots with no positive weight are skipped before their bone index is used.
                if (sv.weights[i] <= 0) continue;
                const Float3 q = transform_point({sv.position[0], sv.position[1], sv.position[2]}, skin[sv.bones[i]]);
                for (int k = 0; k < 3; ++k) p[k] += sv.weights[i] * q[k];
            }
            // The weighted sum is formed in model space, and the world matrix is applied once to
            // the result.
            const Float3 expect = transform_point(p, world);
            const DrawVertex& v = list.vertices[at++];
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(v.position[k], expect[k], 1e-4f);
                // Builds the mean of the drawn positions, which is what the command's centre must
                // hold.
                centre[k] += expect[k] / static_cast<float>(mesh.vertices.size());
            }
            EXPECT_EQ(v.uv[0], sv.uv[0]);
            EXPECT_EQ(v.color[3], 255);
            // Unlit: the fixed grey shading.
            EXPECT_GE(v.color[0], 165);
            EXPECT_EQ(v.color[0], v.color[2]);
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(cmd.centre[k], centre[k], 1e-3f);
    }
    EXPECT_EQ(at, list.vertices.size());
}

TEST(SkinnedDraw, UnlitGreyShading) {
    SkinnedModel m = chain_model(1, {0});
    m.meshes[0].vertices[0].normal[0] = 0;
    m.meshes[0].vertices[0].normal[1] = 0;  // zero normal: treated as up
    m.meshes[0].vertices[1].normal[1] = -1;  // facing away from the light
    DrawList list;
    draw_skinned_model(m, nullptr, 0, false, identity_mat4(), list);
    // The y part of the fixed light direction after normalising, about 0.781. An upward normal
    // gets 0.65 + 0.35 x 0.781 = 0.923, and 0.923 x 255 truncates to 235.
    const float up = 0.8f / std::sqrt(0.16f + 0.64f + 0.25f);
    EXPECT_EQ(list.vertices[0].color[0], static_cast<std::uint8_t>((0.65f + 0.35f * up) * 255.0f));
    // A normal facing away gets just the base 0.65, and 165.75 truncates to 165, the darkest unlit
    // grey.
    EXPECT_EQ(list.vertices[1].color[0], 165);
    EXPECT_EQ(list.vertices[2].color[1], list.vertices[0].color[1]);
    // The fixed light turns with the model: under a half turn the grey stays.
    DrawList turned;
    draw_skinned_model(m, nullptr, 0, false, heading_at(3.14159f, 0, 0, 0), turned);
    EXPECT_EQ(turned.vertices[1].color[0], 165);
}

TEST(SkinnedDraw, LitFromTheListsLights) {
    SkinnedModel m = chain_model(1, {0});
    LevelLights lights;
    lights.present = 1;
    lights.ambient = {64, 0, 0, 128};
    // Colours are packed with red in the lowest byte, so 0x80 in the second byte is a green of
    // 128. The direction points towards the light, which gives an upward normal its full strength.
    lights.directional.push_back({0, 1, 0, 0x00008000u});  // green from above
    DrawList list;
    list.lights = &lights;
    draw_skinned_model(m, nullptr, 0, false, heading_at(1.0f, 5, 0, 0), list);
    // Ambient is halved and then divided by 128: 64 becomes 32 / 128 = 0.25, and 63.75 truncates
    // to 63.
    EXPECT_EQ(list.vertices[0].color[0], static_cast<std::uint8_t>(0.25f * 255));
    EXPECT_EQ(list.vertices[0].color[1], 255);  // 128 x 1 / 128 = 1
    EXPECT_EQ(list.vertices[0].color[2], 0);
    // A light set whose flag is clear is not used.
    lights.present = 0;
    DrawList unlit;
    // The list holds a pointer to the lights, so they must outlive the draw. With the flag clear,
    // blue rises from the 0 seen above to at least the grey base.
    unlit.lights = &lights;
    draw_skinned_model(m, nullptr, 0, false, identity_mat4(), unlit);
    EXPECT_GE(unlit.vertices[0].color[2], 165);
}

TEST(SkinnedDraw, HiddenParts) {
    // chain_model sets each texture index to the part number, so a command's texture tells which
    // part was drawn.
    const SkinnedModel m = chain_model(1, {0, 3, 3, 5, 40});
    DrawList list;
    draw_skinned_model_ex(m, nullptr, 0, false, identity_mat4(), list, 1u << 3, nullptr, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(list.commands.size(), 3u);
    EXPECT_EQ(list.commands[0].texture, 0);
    EXPECT_EQ(list.commands[1].texture, 5);
    EXPECT_EQ(list.commands[2].texture, 40);  // part 40 has no bit and is never hidden
    EXPECT_EQ(list.vertices.size(), 9u);
    // Hidden meshes add no vertices, so the last triangle starts at vertex 6 and its final index
    // is 6 + 2 = 8.
    EXPECT_EQ(list.indices[8], 8u);
}

TEST(SkinnedDraw, GivenBoneMatricesAndPose) {
    const SkinnedModel m = chain_model(3, {0}, 2);
    const Mat4 world = heading_at(0, 10, 0, 0);
    // Rest pose: bone 2 sits 2 up.
    std::vector<Mat4> out;
    DrawList rest;
    draw_skinned_model_ex(m, nullptr, 0, false, world, rest, 0, &out, nullptr, 0, nullptr, nullptr);
    // Vertex 1 starts at (1, 0, 0); the chain lifts it by 2 and the world matrix moves it 10 along
    // x.
    EXPECT_EQ(rest.vertices[1].position, (Float3{11, 2, 0}));
    ASSERT_EQ(out.size(), 3u);
    // The returned bone matrices already include the world matrix, which is where the 10 comes
    // from.
    EXPECT_EQ(out[2][12], 10.0f);
    EXPECT_EQ(out[2][13], 2.0f);

    // One matrix per bone replaces the pose; one fewer is ignored.
    std::vector<Mat4> given(3, identity_mat4());
    // Element 14 is the z translation. The given matrices replace the posed bones, so the lift of
    // 2 is gone, but the world matrix still applies: (1 + 10, 0, 7).
    given[2][14] = 7;
    DrawList moved;
    draw_skinned_model_ex(m, nullptr, 0, false, world, moved, 0, nullptr, nullptr, 0, nullptr, &given);
    EXPECT_EQ(moved.vertices[1].position, (Float3{11, 0, 7}));
    // Two matrices for three bones don't match the skeleton, so the draw goes back to the rest
    // pose.
    given.pop_back();
    DrawList ignored;
    draw_skinned_model_ex(m, nullptr, 0, false, world, ignored, 0, nullptr, nullptr, 0, nullptr, &given);
    EXPECT_EQ(ignored.vertices[1].position, rest.vertices[1].position);

    // A given pose stands in for the clip.
    Pose pose(3);
    pose[1].translation[1] = 1;
    pose[2].translation[1] = 4;
    DrawList posed;
    draw_skinned_model(m, nullptr, 0, false, world, posed, &pose);
    // The heights add up along the chain: 0 + 1 + 4 = 5.
    EXPECT_EQ(posed.vertices[1].position, (Float3{11, 5, 0}));
}

TEST(SkinnedDraw, ZeroWeightsCollapseToTheOrigin) {
    SkinnedModel m = chain_model(2, {0}, 1);
    for (SkinVertex& v : m.meshes[0].vertices) {
        v.weights[0] = 0;
        // A negative weight is skipped like a zero one. With nothing summed the vertex sits at the
        // model's origin, which the world matrix moves to (4, 5, 6).
        v.weights[1] = -1;
    }
    DrawList list;
    draw_skinned_model(m, nullptr, 0, false, heading_at(0, 4, 5, 6), list);
    for (const DrawVertex& v : list.vertices) EXPECT_EQ(v.position, (Float3{4, 5, 6}));
}

TEST(SkinnedDraw, OverlayDrivesBone52AndSparesASmallSkeleton) {
    // Clip that lifts bone 52 by 3 (and bone 0 by 9, which the overlay must not take).
    AnimClip lift;
    lift.name = "lift";
    lift.duration = 1;
    for (std::uint8_t bone : {std::uint8_t{0}, std::uint8_t{52}}) {
        AnimTrack t;
        t.bone = bone;
        t.channels = kChannelTranslation;
        AnimKey k;
        k.translation[1] = bone == 0 ? 9.0f : 4.0f;  // 1 of rest plus 3
        t.keys.push_back(k);
        lift.tracks.push_back(t);
    }
    // The triangle hangs on bone 53, a child of bone 52, so it rests at 53 and must inherit the
    // lift of 3. Had the track of bone 0 been applied too, it would end up 9 higher.
    const SkinnedModel big = chain_model(54, {0}, 53);
    DrawList list;
    draw_skinned_model_ex(big, nullptr, 0, false, identity_mat4(), list, 0, nullptr, &lift, 0.5f, nullptr, nullptr);
    EXPECT_EQ(list.vertices[0].position[1], 53.0f + 3.0f);

    // 52 bones: bone 52 does not exist, so the overlay is left out.
    const SkinnedModel small = chain_model(52, {0}, 51);
    DrawList plain, overlaid;
    draw_skinned_model(small, nullptr, 0, false, identity_mat4(), plain);
    // Bone 0 does exist here and has a track, so matching the plain draw shows that the whole
    // overlay is dropped.
    draw_skinned_model_ex(small, nullptr, 0, false, identity_mat4(), overlaid, 0, nullptr, &lift, 0.5f, nullptr,
                          nullptr);
    EXPECT_EQ(overlaid.vertices[0].position, plain.vertices[0].position);
    EXPECT_EQ(overlaid.vertices[0].position[1], 51.0f);
}

TEST(LightSet, Candidates) {
    LevelLights lights;
    lights.present = 1;
    lights.ambient = {255, 128, 1, 0};
    lights.directional = {{1, 0, 0, 0x000000FFu}, {0, 1, 0, 0x0000FF00u}, {0, 0, 1, 0x00FF0000u}};
    // Radius 2: out at exactly 10, in just inside.
    lights.points = {{10, 0, 0, 0x00808080u, 2}, {0, 9.99f, 0, 0x00404040u, 2}};
    const LightSet s = compute_light_set(lights, {0, 0, 0});
    // Halving is done in whole numbers, so 255 gives 127 and 1 gives 0; the fourth component is
    // not carried over.
    EXPECT_EQ(s.ambient, (Float3{127.0f / 128, 64.0f / 128, 0}));
    ASSERT_EQ(s.count, 3u);
    EXPECT_EQ(s.direction[0], (Float3{1, 0, 0}));  // the two directional lights first, in order
    EXPECT_EQ(s.color[0], (Float3{255.0f / 128, 0, 0}));
    EXPECT_EQ(s.direction[1], (Float3{0, 1, 0}));
    // The third directional light is never considered; the point light just inside is.
    const float d = 9.99f + 0.1f;
    EXPECT_FLOAT_EQ(s.direction[2][1], 9.99f / d);
    // The falloff is the radius over twice that padded distance, about 0.099 here. The colour byte
    // 64 scales to 6.34 and is truncated to 6 before the division by 128.
    const float w = 2.0f / (2 * d);
    EXPECT_EQ(s.color[2][0], std::trunc(64 * w) / 128);

    // Point lights only: the nearer, stronger one comes first.
    LevelLights pts;
    // The distances are 8, 1 and 50. The second light has the weight 2 / 2.2 = 0.91 against 2 /
    // 16.2 = 0.12 for the first, so it moves to the front; the third is out of range.
    pts.points = {{0, 0, 8, 0x000000FFu, 2}, {0, 0, -1, 0x000000FFu, 2}, {0, 0, 50, 0xFFu, 2}};
    const LightSet p = compute_light_set(pts, {0, 0, 0});
    ASSERT_EQ(p.count, 2u);
    EXPECT_FLOAT_EQ(p.direction[0][2], -1.0f / 1.1f);
    // The weight is capped at 1, so a very close light can't exceed its own colour. Here 255 x
    // 0.909 truncates to 231.
    EXPECT_EQ(p.color[0][0], std::trunc(255 * std::min(1.0f, 2 / 2.2f)) / 128);
    // A position that is not finite takes no point light.
    EXPECT_EQ(compute_light_set(pts, {NAN, 0, 0}).count, 0u);
}

}  // namespace
