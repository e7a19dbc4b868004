#include <cmath>

#include "authoring/demo_extra_level.h"
#include "authoring/demo_level.h"
#include "formats/col.h"
#include "tests/objects/level02_fixture.h"
#include "world/sound_ids.h"

namespace pel::test {
namespace {

namespace au = authoring;

// The flinger at the gap faces +x; the player steps in from behind it.
struct AtFlinger : Temple {
    LevelObject& flinger = nth("BotFlinger");

    AtFlinger() {
        wake();
        put_hero(au::kL02Flinger[0] - 0.5f, au::kL02Floor, au::kL02Flinger[2]);
    }
    void step_in() {
        press(0x1000);
        tick();
    }
    // A waiting robot right in front of the flinger, loaded.
    LevelObject& load(std::size_t n = 1) {
        LevelObject& b = bot(n);
        release(b, au::kL02Flinger[0] + 1.5f, au::kL02Flinger[2], kBotWaiting);
        press(0x4000);
        tick();
        return b;
    }
    // The markers the flinger drew this tick (the ports draw theirs too).
    std::vector<ObjectMarker> markers() const {
        std::vector<ObjectMarker> out;
        for (const ObjectMarker& m : objects.effects)
            if (m.colour != 0xa0ffb040u) out.push_back(m);
        return out;
    }
    Float3 landing() const {
        return {flinger.word_f32(kFlingerLanding), flinger.word_f32(kFlingerLanding + 1),
                flinger.word_f32(kFlingerLanding + 2)};
    }
};

TEST(BotFlinger, ThePlayerStepsInNearItInRobotMode) {
    AtFlinger t;
    EXPECT_EQ(t.flinger.state, 0);
    EXPECT_NEAR(t.flinger.word_f32(kFlingerFacing), 1.5707964f, 1e-5f);
    EXPECT_FLOAT_EQ(t.flinger.word_f32(kFlingerForce), 2.0f);
    t.tick();
    EXPECT_EQ(t.objects.prompt, "Enter the BotFlinger");
    t.step_in();
    EXPECT_EQ(t.flinger.state, 2);
    EXPECT_EQ(t.world.move_state, kMoveScriptedUse);
    EXPECT_EQ(t.heard(kSoundStepIn), 1u);
    t.tick();
    // The player stands behind it, the camera turns with it.
    EXPECT_NEAR(t.world.position[0], au::kL02Flinger[0] - 0.9f, 1e-5f);
    EXPECT_NEAR(t.world.heading, 1.5707964f, 1e-5f);
    EXPECT_EQ(t.objects.camera_turn, 1);

    AtFlinger far;
    far.put_hero(au::kL02Flinger[0] - 1.6f, au::kL02Floor, au::kL02Flinger[2]);
    far.step_in();
    EXPECT_EQ(far.flinger.state, 0);
    AtFlinger walking;
    walking.world.gorbu_mode = 0;
    walking.step_in();
    EXPECT_EQ(walking.flinger.state, 0);
    EXPECT_TRUE(walking.objects.prompt.empty());
}

// An idle flinger leaves a player who is in a scripted state elsewhere alone:
// it neither lets him go nor moves him, tick after tick.
TEST(BotFlinger, AnIdleFlingerDoesNothingWhileThePlayerIsScriptedElsewhere) {
    AtFlinger t;
    t.world.start_scripted_animation(kMoveScriptedUse, 0);
    const Float3 at = t.world.position;
    for (int i = 0; i < 10; ++i) {
        t.press(0x1000 | 0x4000);
        t.tick();
        EXPECT_EQ(t.flinger.state, 0);
        EXPECT_EQ(t.world.move_state, kMoveScriptedUse);
        EXPECT_EQ(t.heard(kSoundStepOut), 0u);
        EXPECT_EQ(t.heard(kSoundFling), 0u);
    }
    EXPECT_EQ(t.world.position, at);
    EXPECT_EQ(t.flinger.words[kFlingerThrows], 0u);
}

TEST(BotFlinger, TheStickTurnsItAndSetsTheStrengthWithinItsLimits) {
    AtFlinger t;
    t.step_in();
    t.objects.stick_x = 1.0f;
    t.tick(10);
    EXPECT_NEAR(t.flinger.word_f32(kFlingerFacing), 1.5707964f - 10 * 1.8f * kDt, 1e-4f);
    t.objects.stick_x = 0.0f;
    t.objects.stick_y = 1.0f;
    t.tick(10);
    EXPECT_NEAR(t.flinger.word_f32(kFlingerForce), 2.8f, 1e-4f);
    const int to_the_limit = static_cast<int>((au::kL02ForceMax - 1.0f) / 0.08f) + 2;  // from anywhere
    t.tick(to_the_limit);
    EXPECT_FLOAT_EQ(t.flinger.word_f32(kFlingerForce), au::kL02ForceMax);
    t.objects.stick_y = -1.0f;
    t.tick(to_the_limit);
    EXPECT_FLOAT_EQ(t.flinger.word_f32(kFlingerForce), 1.0f);
    EXPECT_NEAR(t.world.heading, t.flinger.word_f32(kFlingerFacing), 1e-6f);
    EXPECT_NEAR(t.objects.camera_turn_yaw, t.flinger.word_f32(kFlingerFacing), 1e-6f);
}

TEST(BotFlinger, OffersTheNearestRobotInFrontAndLoadsItOnJumpOrFire) {
    AtFlinger t;
    t.step_in();
    LevelObject& behind = t.bot(0);
    LevelObject& aside = t.bot(1);
    LevelObject& front = t.bot(2);
    LevelObject& farther = t.bot(3);
    const float fx = au::kL02Flinger[0], fz = au::kL02Flinger[2];
    t.release(behind, fx - 2.0f, fz, kBotWaiting);
    t.release(aside, fx + 1.0f, fz + 1.0f, kBotWaiting);  // 45 degrees off
    t.release(front, fx + 1.6f, fz + 0.1f, kBotWaiting);
    t.release(farther, fx + 1.9f, fz, kBotWaiting);
    t.tick();
    const std::vector<ObjectMarker> m = t.markers();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, 2);
    EXPECT_EQ(m[0].colour, 0xc0ffe060u);
    EXPECT_NEAR(m[0].b[0], front.position()[0], 1e-5f);
    EXPECT_NEAR(m[0].b[1], front.position()[1] + 0.3f, 1e-5f);
    EXPECT_EQ(m[1].kind, 0);
    EXPECT_EQ(m[1].colour, 0xa0ffe060u);
    EXPECT_EQ(t.flinger.state, 2);
    t.press(0x2000);
    t.tick();
    EXPECT_EQ(t.flinger.state, 4);
    EXPECT_EQ(front.state, kBotLoaded);
    EXPECT_EQ(t.flinger.words[kFlingerLoadedBot], front.uid);
    EXPECT_EQ(t.heard(kSoundLoad), 1u);
    t.tick();
    // It sits in the flinger's cup.
    EXPECT_NEAR(front.position()[0], fx + 1.1f, 1e-5f);
    EXPECT_NEAR(front.position()[1], au::kL02Floor + 0.9f, 1e-5f);
    // Taken away from it (here: made to wait), the flinger is empty again.
    front.state = kBotWaiting;
    t.tick();
    EXPECT_EQ(t.flinger.state, 2);
    EXPECT_EQ(t.flinger.words[kFlingerLoadedBot], 0u);
}

// The preview's landing point is where the flung robot comes down, across the
// gap on the ledge.
TEST(BotFlinger, TheFlungRobotLandsWhereThePreviewMarks) {
    for (const float force : {2.0f, 2.5f}) {
        AtFlinger t;
        t.step_in();
        LevelObject& b = t.load();
        ASSERT_EQ(t.flinger.state, 4);
        t.flinger.set_word_f32(kFlingerForce, force);
        t.tick();
        EXPECT_EQ(t.flinger.words[kFlingerAim], 1u) << force;  // on the way down
        const Float3 mark = t.landing();
        EXPECT_GT(mark[0], au::kL02LedgeStart) << force;
        EXPECT_NEAR(mark[1], au::kL02Floor, 1e-4f);
        const std::vector<ObjectMarker> m = t.markers();
        ASSERT_EQ(m.size(), 3u);
        EXPECT_EQ(m[0].kind, 1);  // ground glow and sprite at the mark, the beam to the cup
        EXPECT_EQ(m[0].colour, 0xc060e0ffu);
        EXPECT_NEAR(m[0].a[1], mark[1] + 0.06f, 1e-5f);
        EXPECT_EQ(m[1].kind, 0);
        EXPECT_EQ(m[2].kind, 2);

        t.press(0x4000);
        t.tick();
        EXPECT_EQ(t.flinger.state, 5);
        t.tick(3);
        EXPECT_EQ(b.state, kBotLoaded);  // the count-down runs four ticks
        t.tick();
        EXPECT_EQ(t.heard(kSoundFling), 1u);
        EXPECT_EQ(t.flinger.state, 2);
        EXPECT_EQ(t.flinger.words[kFlingerThrows], 1u);
        EXPECT_FLOAT_EQ(t.flinger.word_f32(kFlingerForce), 2.0f);
        ASSERT_EQ(b.state, kBotFlying);
        int ticks = 0;
        while (b.state == kBotFlying && ticks < 300) {
            t.tick();
            ++ticks;
        }
        ASSERT_NE(b.state, kBotFlying) << force;
        const Float3 p = b.position();
        EXPECT_NEAR(p[0], mark[0], 0.2f) << force;  // the flight steps in whole ticks
        EXPECT_NEAR(p[2], mark[2], 0.05f) << force;
        EXPECT_NEAR(p[1], au::kL02Floor, 1e-3f) << force;
    }
}

TEST(BotFlinger, EndingTheAimDropsTheLoadedRobotBehindIt) {
    for (const bool by_button : {true, false}) {
        AtFlinger t;
        t.step_in();
        LevelObject& b = t.load();
        t.tick();  // in the cup
        ASSERT_EQ(b.state, kBotLoaded);
        if (by_button) t.press(0x1000);
        else t.world.move_state = kMoveIdle;  // the player left the scripted state
        t.tick();
        EXPECT_EQ(t.flinger.state, 0) << by_button;
        EXPECT_EQ(t.flinger.words[kFlingerLoadedBot], 0u);
        EXPECT_EQ(t.heard(kSoundStepOut), 1u);
        EXPECT_EQ(t.heard(kSoundFling), 0u);
        EXPECT_EQ(t.flinger.words[kFlingerThrows], 0u);
        EXPECT_NE(t.world.move_state, kMoveScriptedUse);
        EXPECT_EQ(b.state, kBotFlying);
        // It fell backward at 3 units per second; the flight has run one tick.
        EXPECT_NEAR(b.word_f32(kBotVelocity), -3.0f, 1e-5f);
        EXPECT_NEAR(b.word_f32(kBotVelocity + 2), 0.0f, 1e-5f);
        t.tick(10);
        EXPECT_EQ(t.heard(kSoundStepOut), 0u);  // once
    }
}

// The launch tick is aimed first: the stick turns the flinger, the player and
// the camera follow it, and the loaded robot drops along the new facing.
TEST(BotFlinger, TheLaunchTickIsAimedBeforeTheRobotDrops) {
    AtFlinger t;
    t.step_in();
    LevelObject& b = t.load();
    t.tick();
    ASSERT_EQ(t.flinger.state, 4);
    const float f0 = t.flinger.word_f32(kFlingerFacing);
    t.objects.camera_turn = 0;
    t.objects.stick_x = 1.0f;
    t.press(0x1000);
    t.tick();
    EXPECT_EQ(t.flinger.state, 0);
    const float facing = t.flinger.word_f32(kFlingerFacing);
    EXPECT_NEAR(facing, f0 - 0.06f, 1e-6f);
    const float s = std::sin(facing), c = std::cos(facing);
    const Float3 f = t.flinger.position();
    EXPECT_NEAR(t.world.position[0], f[0] - 0.9f * s, 1e-5f);
    EXPECT_NEAR(t.world.position[2], f[2] - 0.9f * c, 1e-5f);
    EXPECT_NEAR(t.world.heading, facing, 1e-6f);
    EXPECT_EQ(t.objects.camera_turn, 1);
    EXPECT_NEAR(t.objects.camera_turn_yaw, facing, 1e-6f);
    ASSERT_EQ(b.state, kBotFlying);
    EXPECT_NEAR(b.word_f32(kBotVelocity), -3.0f * s, 1e-5f);
    EXPECT_NEAR(b.word_f32(kBotVelocity + 2), -3.0f * c, 1e-5f);
}

// A wall close in front: the preview stops on its rising part, and the fling
// takes the earlier root of the flight time to hit the marked point.
TEST(BotFlinger, ALandingOnTheRisingPartUsesTheEarlierRoot) {
    AtFlinger t;
    const float wall_x = au::kL02Flinger[0] + 3.0f;
    std::vector<au::DemoQuad> quads = {au::demo_floor_quad(-20, -20, 40, 20, au::kL02Floor)};
    quads.push_back({{{wall_x, 30, 5}, {wall_x, 45, 5}, {wall_x, 30, -5}, {wall_x, 45, -5}}, 3});  // faces -x
    const std::vector<std::uint8_t> bytes = au::demo_col(quads);
    ColModel col;
    ASSERT_TRUE(read_col(ByteSpan{bytes.data(), bytes.size()}, col));
    t.world.collision.build_from_terrain(col);
    t.step_in();
    LevelObject& b = t.load();
    t.tick();
    ASSERT_EQ(t.flinger.words[kFlingerAim], 3u);
    const Float3 mark = t.landing();
    EXPECT_NEAR(mark[0], wall_x, 1e-3f);
    const float s_y = au::kL02Floor + 0.9f;
    EXPECT_GT(mark[1], s_y);
    t.press(0x4000);
    t.tick(5);
    ASSERT_EQ(b.state, kBotFlying);
    // h from the earlier root: the flight reaches the wall at the mark's height.
    const float k = au::kL02FlingStrength / 30.0f;
    const float v = au::kL02UpScale * 2.0f * k;
    const float r = std::sqrt(v * v - (mark[1] - s_y) * 0.02177778f);
    const float time = (v - r) / 0.01088889f;
    EXPECT_NEAR(b.word_f32(kBotVelocity), (mark[0] - (au::kL02Flinger[0] + 1.1f)) / time * 30.0f, 1e-3f);
    float height_at_wall = 0.0f;
    for (int i = 0; i < 120 && height_at_wall == 0.0f; ++i) {
        t.tick();
        if (b.word_f32(kBotVelocity) == 0.0f) height_at_wall = b.position()[1];
    }
    EXPECT_NEAR(height_at_wall, mark[1] - 0.15f, 0.25f);
}

}  // namespace
}  // namespace pel::test
