// The level loop's drawing: mechanisms first, then the vendors with their clips.
#include "scene/draw_list.h"
#include "tests/level_loop/level_loop_fixture.h"
#include "tests/scene/skin_test_models.h"

namespace pel::test {
namespace {

// Clip k moves the root from y = 10k to y = 10k + 1 over one second.
AnimClip ramp(int k) {
    AnimClip c;
    c.duration = 1.0f;
    AnimTrack t;
    t.channels = kChannelTranslation;
    t.keys.resize(2);
    t.keys[0].translation[1] = 10.0f * k;
    t.keys[1].time = 1.0f;
    t.keys[1].translation[1] = 10.0f * k + 1.0f;
    c.tracks.push_back(t);
    return c;
}

Vendor vendor_at(float x, std::uint32_t state, float timer) {
    Vendor v;
    v.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
    v.state = state;
    v.timer = timer;
    return v;
}

TEST(LevelLoopDraw, MechanismsThenVendorsWithTheirClipAndTime) {
    LoopDisc disc{loop_files()};
    LoopLevel level;
    level.place(kClassBoltCrank, 50, 0, 0, {});
    level.data.content.instances.back().model_id = 9;
    auto crank = std::make_shared<MechanismModel>();
    crank->model_id = 9;
    GdeMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.indices = {0, 1, 2};
    crank->rigid.meshes = {mesh};
    disc.assets.mechanism_models.push_back(crank);
    disc.assets.vendor_model = pel::testing::chain_model(1, {7});
    disc.assets.vendor_clips = {ramp(0), ramp(1), ramp(2)};

    LevelLoop loop;
    std::string error;
    ASSERT_TRUE(disc.load(loop, level.data, error)) << error;
    // Greeting held at its end, idle part way, talk loop wrapped.
    loop.vendors = {vendor_at(10, 0, 2.0f), vendor_at(20, 1, 0.5f), vendor_at(30, 2, 1.25f)};

    DrawList list;
    loop.draw(disc.assets, 0.75f, list);
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_FLOAT_EQ(list.vertices[0].position[0], 50.0f);  // the crank comes first
    const float a = 0.75f / 30.0f;
    const float expected_y[3] = {1.0f, 10.0f + 0.5f + a, 20.0f + 0.25f + a};
    for (int v = 0; v < 3; ++v) {
        const DrawCommand& c = list.commands[1 + v];
        EXPECT_EQ(c.texture, 7);
        const DrawVertex& first = list.vertices[list.indices[c.first_index]];
        EXPECT_NEAR(first.position[0], 10.0f * (v + 1), 1e-4f) << v;
        EXPECT_NEAR(first.position[1], expected_y[v], 1e-4f) << v;
    }

    // Without exactly three clips the vendors are not drawn.
    disc.assets.vendor_clips.push_back(ramp(3));
    DrawList without;
    loop.draw(disc.assets, 0.75f, without);
    EXPECT_EQ(without.commands.size(), 1u);
}

}  // namespace
}  // namespace pel::test
