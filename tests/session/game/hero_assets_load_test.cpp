// The hero's assets as the level load leaves them to the world: the rotorpack, the
// bolts' impacts and the armour read them in play.
#include <gtest/gtest.h>

#include <cmath>

#include "authoring/demo_hero.h"
#include "input/pad_state.h"
#include "session/pause_apply.h"
#include "tests/host/demo_disc_file.h"
#include "tools/level_session.h"

namespace pel::test {
namespace {

constexpr float kPi = 3.14159265f;

// Level 01 of the demo disc as the driver loads it, with no settings file written.
struct DemoLevel {
    TempFolder dir;
    tools::LevelSession s;

    explicit DemoLevel(bool armour = false) {
        s.hidden = true;
        s.open(write_demo_disc(dir));
        if (armour) {
            s.start.all_armor = true;
            s.start.armor_set = 1;
        }
        const SessionResult loaded = s.load("/WAD/01.WAD");
        EXPECT_TRUE(loaded) << loaded.message;
    }
    void tick(std::uint32_t buttons, int n = 1) {
        PadState pad;
        pad.buttons = buttons;
        for (int i = 0; i < n; ++i) s.tick(pad, false);
    }
    void choose_skin(std::int32_t skin) {
        s.pause_menu.requested_skin = skin;
        apply_skin_choice(s);
        EXPECT_EQ(s.pause_menu.message, "");
        EXPECT_EQ(s.player().skin, skin);
    }
};

TEST(HeroAssetsAfterLoad, TheWorldPointsAtTheSessionsAssetsAfterLoadsTravelsAndSkinChanges) {
    DemoLevel f;
    EXPECT_EQ(f.s.world.assets, &f.s.player());
    f.choose_skin(1);
    EXPECT_EQ(f.s.world.assets, &f.s.player());
    f.s.travel("/WAD/02.WAD");
    ASSERT_TRUE(f.s.hero_placed());
    EXPECT_EQ(f.s.world.assets, &f.s.player());
}

TEST(HeroAssetsAfterLoad, AHeldJumpGlidesWithTheRotorpackOpen) {
    DemoLevel f;
    ASSERT_GE(f.s.player().rotorpack_clips.size(), 7u);
    f.tick(0, 5);
    bool glided = false;
    for (int t = 0; t < 60 && !glided; ++t) {
        f.tick(kPadA);
        glided = f.s.world.move_state == kMoveGlide;
    }
    ASSERT_TRUE(glided);
    f.tick(kPadA, 3);
    EXPECT_NE(f.s.world.pack_state, RotorpackState::closed);
    EXPECT_EQ(f.s.world.pack_pose.size(), f.s.player().rotorpack_model.bones.size());
    EXPECT_FALSE(f.s.world.pack_pose.empty());
}

TEST(HeroAssetsAfterLoad, ABoltIntoAWallLeavesParticles) {
    DemoLevel f;
    // Facing the wall at x = 15 from 3 units off.
    f.s.world.teleport_hero({12, 0, 0});
    f.s.world.heading = kPi / 2;
    f.tick(0, 3);
    ASSERT_TRUE(f.s.world.particles.particles.empty());
    f.tick(kPadB);
    ASSERT_EQ(f.s.world.shots_fired, 1u);
    const std::uint32_t impacts = f.s.world.impacts;
    int t = 0;
    while (f.s.world.impacts == impacts && t++ < 30) f.tick(0);
    ASSERT_EQ(f.s.world.impacts, impacts + 1);
    EXPECT_FALSE(f.s.world.particles.particles.empty());
}

// The disc's wrench has its head bones: a swing's hit points lie on its head, as the
// hand (at the shoulder, 0.5 to the side and 1.4 up) holds it, and not where the
// fallback puts them (0.5 and 1 ahead, 0.65 up).
TEST(HeroAssetsAfterLoad, ASwingHitsWithTheHeadOfTheWrenchInTheHand) {
    namespace au = authoring;
    DemoLevel f;
    World& w = f.s.world;
    ASSERT_EQ(f.s.player().wrench_model.bones.size(), au::kDemoWrenchBones);
    f.tick(0, 3);
    f.tick(kPadX);
    ASSERT_GE(w.combo_time, 0.0f);
    ASSERT_EQ(w.wrench_points_valid, 1u);
    // In the hero's frame: right of the hand by the neck's x (back to his middle), the
    // neck's height below the hand, a quarter and three quarters of the way to the head.
    const float neck = au::kDemoWrenchNeck[2], head = au::kDemoWrenchHead[2];
    const float ahead[2] = {neck + 0.25f * (head - neck), neck + 0.75f * (head - neck)};
    const float up = 1.4f + au::kDemoWrenchNeck[1];
    for (int k = 0; k < 2; ++k) {
        const float* p = &w.wrench_points[3 * k];
        const float dx = p[0] - w.position[0], dz = p[2] - w.position[2];
        EXPECT_NEAR(dx * std::sin(w.heading) + dz * std::cos(w.heading), ahead[k], 0.01f) << k;
        EXPECT_NEAR(dx * std::cos(w.heading) - dz * std::sin(w.heading), 0.0f, 0.01f) << k;
        EXPECT_NEAR(p[1] - w.position[1], up, 0.025f) << k;  // the hips ride 1 to 1.02 up
    }
}

TEST(HeroAssetsAfterLoad, ArmourAbsorbsHitsForTheStandardSkinOnly) {
    for (const std::int32_t skin : {0, 1}) {
        DemoLevel f(true);
        World& w = f.s.world;
        if (skin != 0) f.choose_skin(skin);
        const float p = w.armor_protection();
        ASSERT_GT(p, 0.0f);
        const std::uint32_t health = w.health;
        w.damage_hero(4, {0, 0, 0}, false);
        const std::uint32_t taken = skin == 0 ? static_cast<std::uint32_t>((1.0f - p) * 4.0f) : 4u;
        EXPECT_EQ(health - w.health, taken) << skin;
        EXPECT_EQ(w.blocked, 4u - taken) << skin;
    }
}

}  // namespace
}  // namespace pel::test
