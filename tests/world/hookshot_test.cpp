/*
 * Runs the hero's hookshot from target choice to release, on a World whose target list and
 * collision triangles are filled in by hand. A start puts the hero in a wind-up, which leads into
 * a pull or, for a swing target, a swing on a rope; the end of the pull or letting go of fire
 * hands him over to a fall or a jump. The tests reach the later phases by first spending 15 ticks
 * in the wind-up, so the order and number of ticks matter. Unless a test moves him, the hero is at
 * the origin facing +z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "input/pad_state.h"
#include "math/vector.h"
#include "world/world.h"

namespace pel {
namespace {

// One tick of this length moves a pull by one step of 0.4.
constexpr float kDt = 1.0f / 30.0f;

// The default range of 30 takes in the targets placed without one, so those tests turn on order,
// walls or phases rather than reach. A swing of 1 leads from the wind-up to the swing phase, 0 to
// the pull.
HookshotTarget target_at(const Float3& p, float range = 30.0f, float rope = 5.0f, std::uint8_t swing = 0) {
    HookshotTarget t;
    t.position = p;
    t.range = range;
    t.rope_length = rope;
    t.swing = swing;
    return t;
}

// The weapon's start on a fire press at the only target.
void start_at(World& w, const HookshotTarget& t) {
    // Replacing the whole list leaves the start one candidate, so the anchor is known.
    w.hookshot_targets = {t};
    w.start_hookshot_from_target();
}

// Sets the raw buttons and the held mask and leaves the rest at its defaults. An empty PadEdges in
// the ticks below stands for fire let go.
PadEdges fire_held(float x = 0.0f, float y = 0.0f) {
    PadEdges p;
    p.pad.buttons = kPadB;
    p.held = kPadB;
    p.left_x = x;
    p.left_y = y;
    return p;
}

TEST(Hookshot, TargetChoiceFollowsRangeAngleSteepnessAndOrder) {
    World w;  // heading 0: facing +z
    struct Case {
        Float3 p;
        float range;
        bool chosen;
    };
    const float c45 = 0.70710677f;
    // The steep rows are 8 and about 6 away, inside their range of 10, and the second is 45
    // degrees off in heading, which row seven allows, so steepness alone rules it out. In the last
    // row x is slightly more than z, about 45.008 degrees, just past the inclusive limit.
    const Case cases[] = {
        {{0, 0, 5}, 10, true},
        {{0, 0, -5}, 10, false},                 // behind
        {{0, 0, 11}, 10, false},                 // out of range
        {{0, 0.004f, 0}, 10, false},             // too close
        {{0, 8, 0}, 10, false},                  // straight above
        {{0.2f, 6, 0.2f}, 10, false},            // too steep
        {{5 * c45, 0, 5 * c45}, 10, true},       // exactly 45 degrees off
        {{5 * 0.7072f, 0, 5 * 0.7070f}, 10, false},  // slightly farther off
    };
    for (const Case& c : cases) {
        w.hookshot_targets = {target_at(c.p, c.range)};
        EXPECT_EQ(w.find_hookshot_target() != nullptr, c.chosen) << c.p[0] << "," << c.p[1] << "," << c.p[2];
    }
    // Nearest wins; on equal distance the earlier entry.
    w.hookshot_targets = {target_at({0, 0, 8}), target_at({1, 0, 4}), target_at({-1, 0, 4})};
    // Entries 1 and 2 are both the square root of 17, about 4.12, away. The result points into the
    // list itself, so comparing addresses tells the tied entries apart.
    EXPECT_EQ(w.find_hookshot_target(), &w.hookshot_targets[1]);
}

TEST(Hookshot, AWallBetweenHidesTheTarget) {
    World w;
    // The corners come first, then the normal facing back at the hero, then the least and greatest
    // corners of the bounding box, which must match the triangle. The wall stands at z 3, halfway
    // to the target.
    w.collision.triangles.push_back({{-5, -5, 3}, {5, -5, 3}, {0, 10, 3}, {0, 0, -1}, {-5, -5, 3}, {5, 10, 3}, 0});
    w.hookshot_targets = {target_at({0, 0, 6})};
    EXPECT_EQ(w.find_hookshot_target(), nullptr);
    w.collision.triangles.clear();
    EXPECT_NE(w.find_hookshot_target(), nullptr);
}

TEST(Hookshot, StartSetsTheWindUp) {
    World w;
    w.current_weapon = 14;
    // Launch flag and velocity start out non-zero so that the checks below can see the start clear
    // them.
    w.launched = 1;
    w.velocity = {1, 1, 1};
    start_at(w, target_at({3, 4, 10}, 30, 6, 1));
    EXPECT_EQ(w.move_state, kMoveHookshot);
    EXPECT_EQ(w.hookshot.phase, HookshotPhase::wind_up);
    EXPECT_EQ(w.hookshot.anchor, (Float3{3, 4, 10}));
    EXPECT_EQ(w.hookshot.swing, 1);
    // The rope target is the target's own rope length, not the distance to the anchor, which is
    // about 11.2 here.
    EXPECT_EQ(w.hookshot.rope_target, 6.0f);
    EXPECT_EQ(w.grapples, 1u);
    EXPECT_EQ(w.launched, 0);
    EXPECT_EQ(w.velocity, (Float3{}));
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, 0x8d38adfeu);
}

TEST(Hookshot, PullTravelsAtFourTenthsPerStepAndLaunchesForward) {
    World w;
    w.current_weapon = 14;
    start_at(w, target_at({0, 0, 11}));
    int ticks = 0;
    // After 14 ticks twice the state time is 0.933, still short; after 15 it is 1.0. The bound of
    // 100 ends the loop if the phase never changes.
    while (w.hookshot.phase == HookshotPhase::wind_up && ticks < 100) {
        w.tick(fire_held(), 0.0f, kDt, true);
        ++ticks;
    }
    // The wind-up lasts until twice the state time reaches 0.9666667: 15 ticks.
    EXPECT_EQ(ticks, 15);
    ASSERT_EQ(w.hookshot.phase, HookshotPhase::pull);
    ASSERT_GE(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, 0x8de63d54u);
    // The pull stops 1 short of the anchor, so a target 11 away gives a rope of 10.
    EXPECT_NEAR(w.hookshot.rope_length, 10.0f, 1e-5);
    EXPECT_NEAR(w.hookshot.pull_rate, 0.4f / 7.0f, 1e-6);
    w.tick(fire_held(), 0.0f, kDt, true);
    EXPECT_NEAR(w.position[2], 0.4f, 1e-5);
    // 0.05 s is one and a half ticks but counts as two whole steps, taking z from 0.4 to 1.2.
    w.tick(fire_held(), 0.0f, 0.05f, true);  // two steps
    EXPECT_NEAR(w.position[2], 1.2f, 1e-5);
    for (int i = 0; i < 100 && w.move_state == kMoveHookshot; ++i) w.tick(fire_held(), 0.0f, kDt, true);
    EXPECT_EQ(w.move_state, kMoveFall);
    EXPECT_EQ(w.hookshot.phase, HookshotPhase::none);
    EXPECT_EQ(w.launched, 1);
    EXPECT_EQ(w.launch_gravity, 22.0f);
    EXPECT_NEAR(w.launch_velocity[2], 4.8f, 1e-5);
    EXPECT_EQ(w.jump_count, 1u);
}

TEST(Hookshot, ReleaseDuringWindUpFallsWithZeroVelocityAfterTheWait) {
    World w;
    w.current_weapon = 14;
    start_at(w, target_at({0, 0, 11}));
    // Fire is held again from the next tick on, yet the hook stays cancelled: one release during
    // the wind-up is remembered until the wait is over.
    w.tick({}, 0.0f, kDt, true);  // fire let go at once
    EXPECT_EQ(w.move_state, kMoveHookshot);
    for (int i = 0; i < 13; ++i) w.tick(fire_held(), 0.0f, kDt, true);
    EXPECT_EQ(w.move_state, kMoveHookshot);
    // The 15th tick, the same one that would have begun the pull.
    w.tick(fire_held(), 0.0f, kDt, true);
    EXPECT_EQ(w.move_state, kMoveFall);
    EXPECT_EQ(w.velocity, (Float3{}));
    EXPECT_EQ(w.jump_count, 1u);
    EXPECT_TRUE(w.audio_events.empty());
}

TEST(Hookshot, ReleaseDuringPullLaunchesAtOnce) {
    World w;
    w.current_weapon = 14;
    start_at(w, target_at({0, 0, 11}));
    for (int i = 0; i < 15; ++i) w.tick(fire_held(), 0.0f, kDt, true);
    ASSERT_EQ(w.hookshot.phase, HookshotPhase::pull);
    // The releasing tick still takes its pull step, so z reaches 0.4, and the launch lifts the
    // hero by 0.05. The speed of 4.8 matches that of a completed pull.
    w.tick({}, 0.0f, kDt, true);
    EXPECT_EQ(w.move_state, kMoveFall);
    EXPECT_NEAR(w.velocity[2], 4.8f, 1e-5);
    EXPECT_NEAR(w.position[2], 0.4f, 1e-5);
    EXPECT_NEAR(w.position[1], 0.05f, 1e-6);
}

TEST(Hookshot, ShortAndTooCloseRopesCompleteInOneStep) {
    // 2 away: rope 1, done in one step, 1 short of the anchor. Half a unit away: the rope
    // is clamped at 0 and the hero is not thrown backwards.
    const float distances[] = {2.0f, 0.5f};
    // Distance less 1, held at 0: 2 gives 1, and 0.5 would give -0.5. The single step covers the
    // whole rope of 1, although a longer pull moves 0.4 at a time.
    const float expected[] = {1.0f, 0.0f};
    for (int c = 0; c < 2; ++c) {
        World w;
        w.current_weapon = 14;
        start_at(w, target_at({0, 0, distances[c]}));
        for (int i = 0; i < 15; ++i) w.tick(fire_held(), 0.0f, kDt, true);
        ASSERT_EQ(w.hookshot.phase, HookshotPhase::pull);
        EXPECT_GE(w.hookshot.rope_length, 0.0f);
        w.tick(fire_held(), 0.0f, kDt, true);
        EXPECT_EQ(w.move_state, kMoveFall);
        EXPECT_NEAR(w.position[2], expected[c], 1e-5);
    }
}

TEST(Hookshot, SwingStaysOnTheRopeAndReleaseJumps) {
    World w;
    w.current_weapon = 14;
    start_at(w, target_at({0, 6, 4}, 30, 5, 1));
    for (int i = 0; i < 15; ++i) w.tick(fire_held(), 0.0f, kDt, true);
    ASSERT_EQ(w.hookshot.phase, HookshotPhase::swing);
    EXPECT_EQ(w.hookshot.push_active, 1);
    EXPECT_NEAR(w.hookshot.swing_velocity[2], 0.1f, 1e-6);
    // A swing rope starts at the full distance, the root of 36 + 16, without the 1 taken off for a
    // pull.
    EXPECT_NEAR(w.hookshot.rope_length, std::sqrt(52.0f), 1e-5);
    for (int i = 0; i < 60; ++i) {
        w.tick(fire_held(0.0f, -1.0f), 0.0f, kDt, true);
        ASSERT_TRUE(is_finite(w.position));
        // The rope length changes during the swing, so the distance is checked against its current
        // value after every tick.
        EXPECT_NEAR(length(sub(w.position, w.hookshot.anchor)), w.hookshot.rope_length, 1e-3);
    }
    EXPECT_LT(w.hookshot.rope_length, std::sqrt(52.0f));  // eased toward 5
    // Copied before the release tick, because the launch velocity is worked out from the swing as
    // it stood then.
    const Float3 sv = w.hookshot.swing_velocity;
    w.tick({}, 0.0f, kDt, true);
    EXPECT_EQ(w.move_state, kMoveJump);
    EXPECT_EQ(w.jump_count, 2u);
    EXPECT_EQ(w.launch_steer, 1);
    const float h = std::hypot(sv[0], sv[2]);
    EXPECT_NEAR(w.velocity[0], sv[0] / h * 12.599999f, 1e-3);
    // The rise gains 0.1, is capped at 0.2 and is multiplied by 60: 0.05 gives 9, while 0.15 is
    // capped and gives 12. The sideways part keeps its direction but takes a fixed speed of about
    // 12.6.
    EXPECT_NEAR(w.velocity[1], std::min(sv[1] + 0.1f, 0.2f) * 60.0f, 1e-3);
    EXPECT_LE(w.velocity[1], 12.000002f);
}

TEST(Hookshot, SwingKeepsClearOfTheFloor) {
    World w;
    const float s = 50.0f;
    // Two triangles facing up make a floor 100 by 100 at height 0.
    w.collision.triangles.push_back({{-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {0, 1, 0}, {-s, 0, -s}, {s, 0, s}, 0});
    w.collision.triangles.push_back({{-s, 0, -s}, {s, 0, s}, {s, 0, -s}, {0, 1, 0}, {-s, 0, -s}, {s, 0, s}, 0});
    w.position = {0, 0.5f, 0};
    w.current_weapon = 14;
    // From an anchor at height 3, a rope of 8 would hang down to -5, so the floor has to hold the
    // hero up at 0.4 or more.
    start_at(w, target_at({0, 3, 6}, 30, 8, 1));  // a rope longer than the height
    for (int i = 0; i < 120; ++i) {
        w.tick(fire_held(), 0.0f, kDt, true);
        if (w.hookshot.phase == HookshotPhase::swing) {
            ASSERT_GE(w.position[1], 0.4f - 1e-4f);
        }
    }
}

}  // namespace
}  // namespace pel
