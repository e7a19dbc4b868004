/*
 * Checks which draw commands a World puts into a DrawList, and where, for the hero, enemies, held
 * items and hookshot markers. The tests set world fields directly, without ticking, then call
 * draw_actors and look at the commands it leaves. The first fixture uses the demo character for
 * both hero and enemy; the second gives every model its own texture number, so that a command can
 * be traced back to its model.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "authoring/demo_character.h"
#include "formats/name_hash.h"
#include "levels/object_catalog.h"
#include "platform/debug_switches.h"
#include "scene/draw_list.h"
#include "tests/scene/skin_test_models.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace {

using namespace pel;

// The clip bank is decoded only when the caller passes somewhere to put it. A failed decode is
// reported by EXPECT_TRUE but does not stop the test, so a model is returned either way.
SkinnedModel demo_model(AnimBank* clips = nullptr) {
    const auto model = authoring::demo_character_model();
    SkinnedModel m;
    EXPECT_TRUE(decode_skinned_gde({model.data(), model.size()}, m));
    if (clips) {
        const auto bank = authoring::demo_character_bank();
        EXPECT_TRUE(decode_anim_bank({bank.data(), bank.size()}, *clips));
    }
    return m;
}

// A world with the demo character as the hero and as the one enemy type, whose
// clips do not exist (so every drawing is in the rest pose).
struct DrawFixture {
    PlayerAssets assets;
    World world;
    DrawList list;

    DrawFixture() {
        assets.hero_model = demo_model(&assets.hero_clips);
        EnemyType type;
        type.model = demo_model(&type.clips);
        type.state_clips = {90, 90, 90, 90, 90, 1};  // dead: "wave", 1 s
        assets.actors.enemy_types.push_back(type);
        world.actor_assets = &assets.actors;
        world.lights.present = 1;
    }
    // The reference points into the enemies vector, so the next add_enemy may invalidate it. Add
    // all enemies first, or index the vector again.
    Enemy& add_enemy(const Float3& previous, const Float3& now) {
        Enemy e;
        e.health = 3;
        e.previous_position = previous;
        e.position = now;
        world.enemies.push_back(e);
        return world.enemies.back();
    }
    // Centre of the first command after the hero's.
    Float3 enemy_centre(float alpha) {
        // The hero is switched off and the enemies on, so command 0 belongs to the first enemy
        // drawn.
        world.draw_actors(assets, alpha, list, false, true);
        EXPECT_FALSE(list.commands.empty());
        return list.commands.empty() ? Float3{} : list.commands[0].centre;
    }
};

TEST(WorldDraw, StartsTheListAndPointsItAtTheLevelLights) {
    DrawFixture f;
    // Leftover entries are put in first, to prove that draw_actors clears the list even when it
    // has nothing to draw.
    f.list.vertices.resize(5);
    f.list.commands.resize(2);
    f.world.draw_actors(f.assets, 1, f.list, false, false);
    EXPECT_TRUE(f.list.vertices.empty());
    EXPECT_TRUE(f.list.commands.empty());
    EXPECT_EQ(f.list.lights, &f.world.lights);
    f.world.draw_actors(f.assets, 1, f.list, true, false);
    EXPECT_EQ(f.list.commands.size(), f.assets.hero_model.meshes.size());
}

TEST(WorldDraw, EnemiesAreInterpolatedByTheFraction) {
    DrawFixture f;
    f.add_enemy({0, 0, 10}, {4, 0, 10});
    const Float3 at0 = f.enemy_centre(0), at1 = f.enemy_centre(1), half = f.enemy_centre(0.5f);
    // The enemy moves 4 units along x in the tick, so fraction 0 gives the previous position, 1
    // the current one and 0.5 a point 2 units along.
    EXPECT_NEAR(at1[0] - at0[0], 4.0f, 1e-4f);
    EXPECT_NEAR(half[0], (at0[0] + at1[0]) / 2, 1e-4f);
    // Fractions outside 0..1 are clamped.
    EXPECT_EQ(f.enemy_centre(-0.2f), at0);
    EXPECT_EQ(f.enemy_centre(1.7f), at1);
}

TEST(WorldDraw, EnemiesBeyondSeventyUnitsAreLeftOut) {
    DrawFixture f;
    // The limit is inclusive: an enemy at exactly 70 is drawn and one at 70.01 is not. The third
    // is close by but inactive, so it is skipped as well.
    f.add_enemy({70, 0, 0}, {70, 0, 0});
    f.add_enemy({0, 0, -70.01f}, {0, 0, -70.01f});
    Enemy& off = f.add_enemy({1, 0, 1}, {1, 0, 1});
    off.inactive = 1;
    f.world.draw_actors(f.assets, 1, f.list, false, true);
    const std::size_t per_enemy = f.assets.actors.enemy_types[0].model.meshes.size();
    ASSERT_EQ(f.list.commands.size(), per_enemy);
    // The count alone would not tell which enemy was drawn; a centre beyond x = 60 can only be the
    // one at 70, with room for the model's own offset.
    EXPECT_GT(f.list.commands[0].centre[0], 60.0f);
    f.world.draw_actors(f.assets, 1, f.list, false, false);
    EXPECT_TRUE(f.list.commands.empty());
}

TEST(WorldDraw, DeadEnemiesStayUntilASecondAfterTheirDeathClip) {
    DrawFixture f;
    Enemy& e = f.add_enemy({2, 0, 2}, {2, 0, 2});
    e.state = EnemyState::dead;
    e.health = 0;
    // Clip 1 is the one the fixture assigns to the dead state. The body is still drawn 0.99 s
    // after that clip ends and is gone at exactly 1 s.
    const float death = f.assets.actors.enemy_types[0].clips[1].duration;
    e.state_time = death + 0.99f;
    f.world.draw_actors(f.assets, 1, f.list, false, true);
    EXPECT_FALSE(f.list.commands.empty());
    f.world.enemies[0].state_time = death + 1.0f;
    f.world.draw_actors(f.assets, 1, f.list, false, true);
    EXPECT_TRUE(f.list.commands.empty());
    // At time 0 the body would normally still be drawn, so its absence below comes from
    // no_death_clip alone.
    f.world.enemies[0].state_time = 0;
    f.assets.actors.enemy_types[0].no_death_clip = 1;
    f.world.draw_actors(f.assets, 1, f.list, false, true);
    EXPECT_TRUE(f.list.commands.empty());
}

TEST(WorldDraw, HideParts) {
    DrawFixture f;
    const std::size_t all = f.assets.hero_model.meshes.size();
    std::size_t arm = 0;
    // The value is a bit mask over part numbers: part 1 is bit 1, hence 2. Hexadecimal, decimal
    // and octal spellings all work, while zero or a word that is not a number hides nothing.
    for (const SkinMesh& m : f.assets.hero_model.meshes) arm += m.part == 1;
    ASSERT_GT(arm, 0u);
    struct Case {
        const char* value;
        std::size_t drawn;
    };
    const Case cases[] = {{"0x2", all - arm}, {"2", all - arm}, {"02", all - arm}, {"0", all}, {"arm", all}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        setenv("PEL_HIDE_PARTS", k.value, 1);
        // The switches are read again after each change of the environment, since the world draws
        // from its stored copy.
        f.world.debug = platform::read_debug_switches();
        f.world.draw_actors(f.assets, 1, f.list, true, false);
        EXPECT_EQ(f.list.commands.size(), k.drawn);
    }
    // The environment belongs to the whole process, so the variable is removed to keep later tests
    // from hiding parts.
    unsetenv("PEL_HIDE_PARTS");
}

TEST(WorldDraw, HookshotMarkers) {
    DrawFixture f;
    f.world.hookshot_targets.push_back({1, {3, 2, 1}, 10, 5, 1});
    f.world.hookshot_targets.push_back({2, {-3, 2, 1}, 10, 5, 0});
    // With both flags off this only empties the list, so the two commands counted below come from
    // draw_effects, which appends.
    f.world.draw_actors(f.assets, 1, f.list, false, false);
    f.world.draw_effects(f.assets, 1, {0, 2, -10}, f.list, true);
    ASSERT_EQ(f.list.commands.size(), 2u);
    EXPECT_EQ(f.list.commands[0].centre, (Float3{3, 2, 1}));
    EXPECT_EQ(f.list.commands[0].additive, 1);
}

}  // namespace

namespace {

// One triangle at the origin, weighted to bone 0 of a chain, textured with `texture`.
SkinnedModel point_model(std::int32_t texture, std::size_t bones = 1) {
    SkinnedModel m = pel::testing::chain_model(bones, {0});
    for (SkinVertex& v : m.meshes[0].vertices) v.position[0] = 0;
    m.meshes[0].material.texture_index = texture;
    return m;
}

struct HeroFixture {
    PlayerAssets assets;
    World world;
    DrawList list;
    HeroFixture() {
        assets.hero_model = point_model(10, 60);
        assets.blaster_model = point_model(11);
        assets.wrench_model = point_model(12);
        assets.pack_model = point_model(13);
        assets.rotorpack_model = point_model(14);
    }
    // Draws the hero and returns the texture numbers in command order, so a comparison checks both
    // what is drawn and in which order. The commands stay in list for tests that go on to look at
    // their centres.
    std::vector<std::int32_t> textures(float alpha = 1) {
        world.draw_actors(assets, alpha, list, true, false);
        std::vector<std::int32_t> out;
        for (const DrawCommand& c : list.commands) out.push_back(c.texture);
        return out;
    }
};

TEST(WorldDrawHero, AttachmentsByState) {
    HeroFixture f;
    using T = std::vector<std::int32_t>;
    EXPECT_EQ(f.textures(), (T{10, 11, 13, 14}));  // blaster in hand, both packs
    f.world.move_state = kMoveWrenchCombo;
    EXPECT_EQ(f.textures(), (T{10, 12, 13, 14}));  // the wrench in hand
    f.world.swimming = 1;
    EXPECT_EQ(f.textures(), (T{10, 13, 14}));      // nothing in hand while swimming
    f.world.swimming = 0;
    f.world.move_state = kMoveDeath;
    f.world.health = 0;
    f.world.wrench_out = 1;
    // At fraction 0.5 the thrown wrench is halfway between x = 0 and x = 4, so its command is
    // centred on x = 2.
    f.world.previous_wrench_position = {0, 1, 0};
    f.world.wrench_position = {4, 1, 0};
    EXPECT_EQ(f.textures(0.5f), (T{10, 12, 13, 14}));  // the thrown wrench, even while dead
    EXPECT_NEAR(f.list.commands[1].centre[0], 2.0f, 1e-5f);
    EXPECT_NEAR(f.list.commands[1].centre[1], 1.0f, 1e-5f);
    f.world.gorbu_mode = 1;  // no "GorbuPlr" model in the level: drawn as usual
    EXPECT_EQ(f.textures(), (T{10, 12, 13, 14}));
}

TEST(WorldDrawHero, GorbusThrownWrenchIsDrawn) {
    HeroFixture f;
    auto catalog = std::make_shared<ObjectCatalog>();
    ObjectModel& gorbu = catalog->models.emplace_back();
    gorbu.animated = true;
    gorbu.skinned = point_model(15);
    gorbu.clips.push_back(AnimClip{"IDLE_DEF", 1.0f, {}, {}});
    // Ties the hashed class name to entry 0 of models, the one added above. With this entry
    // present, gorbu_mode replaces the hero model instead of being ignored.
    catalog->class_models.push_back({hash_name("GorbuPlr"), 0});
    f.assets.actors.catalog = catalog;
    f.world.gorbu_mode = 1;
    using T = std::vector<std::int32_t>;
    EXPECT_EQ(f.textures(), (T{15}));  // Gorbu alone: no hand, no packs
    f.world.wrench_out = 1;
    f.world.previous_wrench_position = {0, 1, 0};
    f.world.wrench_position = {4, 1, 0};
    EXPECT_EQ(f.textures(0.5f), (T{15, 12}));
    EXPECT_NEAR(f.list.commands[1].centre[0], 2.0f, 1e-5f);
}

TEST(WorldDrawHero, HeroAtTheFraction) {
    HeroFixture f;
    f.world.previous_position = {0, 0, 0};
    f.world.position = {2, 0, 6};
    for (float a : {0.0f, 0.5f, 1.0f}) {
        f.textures(a);
        const Float3 at = f.world.hero_render_position(a);
        EXPECT_NEAR(f.list.commands[0].centre[0], at[0], 1e-5f);
        EXPECT_NEAR(f.list.commands[0].centre[2], at[2], 1e-5f);
        // Checks hero_render_position against plain arithmetic too, for example z = 3 at fraction
        // 0.5; otherwise it and the drawing could agree on a wrong place.
        EXPECT_NEAR(at[2], 6 * a, 1e-5f);
    }
}

}  // namespace
