/*
 * Checks what ObjectWorld::draw appends to a DrawList for level objects, spawned pickups and
 * effects. The fixture populates an ObjectWorld from the demo level, and a test then hides objects
 * or pushes its own pickups and effects, draws from a chosen eye point and inspects the vertices,
 * the commands and the drawn count. Visibility has to be set before draw is called, since each
 * call decides anew what is in range. Expected geometry is built in a second list with the drawing
 * functions themselves, so those positions can be compared exactly.
 */
#include <gtest/gtest.h>

#include "scene/draw_list.h"
#include "scene/skinned_draw.h"
#include "tests/objects/object_fixture.h"
#include "world/player_assets.h"

namespace {

using namespace pel;
using pel::test::ObjectsOnDemo;

// Passing false leaves the world without enemies; drawing needs only the populated objects. The
// one list is reused, so results from an earlier draw must be read before the next.
struct DrawOnDemo : ObjectsOnDemo {
    PlayerAssets assets;
    DrawList list;

    DrawOnDemo() : ObjectsOnDemo(false) {}
    // Hides every object but the first of the class and returns it.
    LevelObject& only(const char* class_name) {
        LevelObject& keep = nth(class_name);
        // Compares addresses, not classes, so other objects of the same class are hidden too and
        // the drawn count can be exactly 1.
        for (LevelObject& o : objects.objects)
            if (&o != &keep) o.visible = 0;
        return keep;
    }
    void draw(float fraction, const Float3& eye) {
        // Without the reset, vertices of earlier draws would stay in the list and spoil the mean,
        // the sizes and the command indexes.
        list.reset();
        objects.draw(assets, fraction, eye, list);
    }
    Float3 mean_position() const {
        Float3 m{};
        // Each vertex is divided before it is added, so an empty list gives zero and never divides
        // by zero.
        for (const DrawVertex& v : list.vertices)
            for (int k = 0; k < 3; ++k) m[k] += v.position[k] / static_cast<float>(list.vertices.size());
        return m;
    }
};

TEST(ObjectDraw, DrawsTheDemoObjectsNearTheViewpoint) {
    DrawOnDemo f;
    f.draw(1, {0, 1, 0});
    std::uint32_t with_models = 0;
    // The condition adds 1 or 0: a visible object without a model, at index -1, is not expected in
    // the drawn count.
    for (const LevelObject& o : f.objects.objects) with_models += o.visible && o.model >= 0;
    ASSERT_GT(with_models, 0u);
    EXPECT_EQ(f.objects.drawn, with_models);
    EXPECT_FALSE(f.list.commands.empty());
    for (const DrawCommand& c : f.list.commands) EXPECT_EQ(c.model_index, -1);
    // From 1000 away every object is beyond the draw distance, so neither the count nor the list
    // may keep anything.
    f.draw(1, {1000, 0, 0});
    EXPECT_EQ(f.objects.drawn, 0u);
    EXPECT_TRUE(f.list.commands.empty());
}

TEST(ObjectDraw, ObjectsAreInterpolatedAndCulledAt140) {
    DrawOnDemo f;
    LevelObject& crate = f.only("Crate");
    crate.previous_matrix = crate.matrix;
    // Four behind on x, so a fraction f should show the crate at -4 + 4f from its current place:
    // 0.5 gives -2.
    crate.previous_matrix[12] -= 4;
    const Float3 now = crate.position();
    struct Case {
        float fraction, dx;
    };
    // Fractions outside 0 to 1 are clamped: 1.7 gives 0 rather than +2.8, and -0.2 gives -4 rather
    // than -4.8.
    for (const Case k : {Case{0, -4}, Case{0.5f, -2}, Case{1, 0}, Case{1.7f, 0}, Case{-0.2f, -4}}) {
        SCOPED_TRACE(k.fraction);
        f.draw(k.fraction, now);
        ASSERT_EQ(f.objects.drawn, 1u);
        const Float3 m = f.mean_position();
        // Comparing the mean with the position works because the crate's vertices average to its
        // own origin on x and z; y is left unchecked.
        EXPECT_NEAR(m[0], now[0] + k.dx, 1e-4f);
        EXPECT_NEAR(m[2], now[2], 1e-4f);
    }
    // With both matrices equal the crate stands still, so the distance to the eye is exactly the
    // offset given. The limit is inclusive: 140 is drawn and 140.01 is not.
    crate.previous_matrix = crate.matrix;
    f.draw(1, {now[0] + 140.0f, now[1], now[2]});
    EXPECT_EQ(f.objects.drawn, 1u);
    f.draw(1, {now[0] + 140.01f, now[1], now[2]});
    EXPECT_EQ(f.objects.drawn, 0u);
}

TEST(ObjectDraw, AnimatedObjectWithoutAClipIsInItsRestPose) {
    DrawOnDemo f;
    LevelObject& tele = f.only("Teleporter");
    const ObjectModel& model = f.demo.catalog.models[static_cast<std::size_t>(tele.model)];
    ASSERT_TRUE(model.animated);
    tele.clip = -1;
    // Equal matrices make the interpolated matrix the current one, so only the pose can differ
    // from the expected list.
    tele.previous_matrix = tele.matrix;
    f.draw(0.5f, tele.position());
    DrawList rest;
    // A null clip gives the rest pose; the clip index of -1 has to lead to the same vertices.
    draw_skinned_model(model.skinned, nullptr, 0, false, tele.matrix, rest);
    ASSERT_EQ(f.list.vertices.size(), rest.vertices.size());
    for (std::size_t i = 0; i < rest.vertices.size(); ++i) EXPECT_EQ(f.list.vertices[i].position, rest.vertices[i].position);
    // With a clip it samples the clip at its time plus the fraction of a tick.
    ASSERT_FALSE(model.clips.empty());
    tele.clip = 0;
    tele.clip_time = 0.2f;
    f.draw(0.5f, tele.position());
    DrawList sampled;
    // Half a tick of 1/30 s on top of 0.2 gives about 0.2167 s, so the pose moves on between ticks
    // as the position does.
    draw_skinned_model(model.skinned, &model.clips[0], 0.2f + 0.5f / 30, tele.loop != 0, tele.matrix, sampled);
    for (std::size_t i = 0; i < sampled.vertices.size(); ++i)
        EXPECT_EQ(f.list.vertices[i].position, sampled.vertices[i].position);
}

TEST(ObjectDraw, PickupsSpinAndAgeOut) {
    DrawOnDemo f;
    for (LevelObject& o : f.objects.objects) o.visible = 0;
    std::int32_t model = -1;
    // Takes the first model that is not animated, because the expected vertices below are built
    // from its static_model.
    for (std::size_t i = 0; i < f.demo.catalog.models.size() && model < 0; ++i)
        if (!f.demo.catalog.models[i].animated) model = static_cast<std::int32_t>(i);
    ASSERT_GE(model, 0);
    SpawnedPickup p;
    p.model = model;
    // From x 0 to x 2, so fraction 0.5 has to put the pickup at x 1.
    p.previous_position = {0, 1, 0};
    p.position = {2, 1, 0};
    p.spin = 1.5707964f;  // a quarter turn at fraction 1
    p.scale = 0.5f;
    f.objects.pickups.push_back(p);
    f.draw(0.5f, {0, 0, 0});
    EXPECT_EQ(f.objects.drawn, 1u);
    const Float3 m = f.mean_position();
    EXPECT_NEAR(m[0], 1.0f, 1e-4f);
    // Nearly a quarter turn at fraction 1: the model's +x corner goes to -z.
    DrawList plain;
    const GdeModel& gde = f.demo.catalog.models[static_cast<std::size_t>(model)].static_model;
    const float c = std::cos(p.spin) * 0.5f, s = std::sin(p.spin) * 0.5f;
    // The matrix is column by column: the x axis, y axis, z axis, then the position. With c near 0
    // and s at 0.5, a model point (1, 0, 0) lands at (2, 1, -0.5), which shows spin, scale and
    // position together.
    plain.append_model(gde, {c, 0, -s, 0, 0, 0.5f, 0, 0, s, 0, c, 0, 2, 1, 0, 1}, 255);
    f.draw(1, {0, 0, 0});
    ASSERT_EQ(f.list.vertices.size(), plain.vertices.size());
    EXPECT_EQ(f.list.vertices[0].position, plain.vertices[0].position);

    // Pickups have a shorter limit than objects, 90 instead of 140, also inclusive. Both positions
    // are set so that interpolation cannot change the distance.
    f.objects.pickups[0].previous_position = f.objects.pickups[0].position = {90, 0, 0};
    f.draw(1, {0, 0, 0});
    EXPECT_EQ(f.objects.drawn, 1u);
    f.objects.pickups[0].previous_position = f.objects.pickups[0].position = {90.01f, 0, 0};
    f.draw(1, {0, 0, 0});
    EXPECT_EQ(f.objects.drawn, 0u);
    // Back within range first, so that the age alone can be what keeps it from being drawn.
    f.objects.pickups[0].previous_position = f.objects.pickups[0].position = {1, 0, 0};
    f.objects.pickups[0].age = 30.01f;
    f.draw(1, {0, 0, 0});
    EXPECT_EQ(f.objects.drawn, 0u);
    EXPECT_TRUE(f.list.commands.empty());
}

TEST(ObjectDraw, EffectsAreDrawnAndNotCounted) {
    DrawOnDemo f;
    // With the level objects hidden, every command in the list comes from the effects.
    for (LevelObject& o : f.objects.objects) o.visible = 0;
    f.objects.effects.push_back({0, {1, 2, 3}, {}, 0.5f, 0xff00ff00u});
    f.objects.effects.push_back({1, {4, 0, 4}, {}, 1.0f, 0xff0000ffu});
    // The only one of the three that uses the second point: the beam runs from (0, 1, 0) to (0, 1,
    // 5).
    f.objects.effects.push_back({2, {0, 1, 0}, {0, 1, 5}, 0.1f, 0xffffffffu});
    f.draw(1, {0, 1, -10});
    EXPECT_EQ(f.objects.drawn, 0u);
    // A glow sprite, a ground glow, and a beam of two strips and a glow at its start.
    ASSERT_EQ(f.list.commands.size(), 5u);
    // Commands keep the order of the effects: 0 is the sprite, 1 the ground glow, 2 and 3 the
    // beam's strips and 4 the glow at its start.
    EXPECT_EQ(f.list.commands[0].centre, (Float3{1, 2, 3}));
    EXPECT_EQ(f.list.commands[1].centre, (Float3{4, 0, 4}));
    EXPECT_EQ(f.list.commands[4].centre, (Float3{0, 1, 0}));
    for (const DrawCommand& c : f.list.commands) EXPECT_EQ(c.effect, 1);
}

TEST(ObjectDraw, NothingWithoutACatalogue) {
    // Never populated, so it has no catalogue. The effect is there to show that even drawing that
    // uses no object model is skipped.
    ObjectWorld empty;
    PlayerAssets assets;
    DrawList list;
    empty.effects.push_back({0, {1, 2, 3}, {}, 0.5f, 0xff00ff00u});
    empty.draw(assets, 1, {0, 0, 0}, list);
    EXPECT_TRUE(list.commands.empty());
}

}  // namespace
