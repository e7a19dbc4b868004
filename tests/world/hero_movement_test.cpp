// The ground, air and water controller on the demo level, against values worked
// out from the controller's constants. One tick: the velocity changes, then the
// hero moves by velocity x dt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "authoring/demo_world.h"
#include "input/pad_state.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;
namespace demo = pel::authoring;

constexpr float kDt = kTick;

// The states the hero passes through, with repeats collapsed.
struct StateTrace {
    std::vector<HeroMoveState> states;
    // Drops a state only when it equals the last one, so a return to an earlier state still shows:
    // run, jump, jump, fall, run is kept as run, jump, fall, run.
    void add(HeroMoveState s) {
        if (states.empty() || states.back() != s) states.push_back(s);
    }
};

TEST(WorldTick, AnUnusableStepOnlyEmptiesTheSoundList) {
    PlacedWorld p;
    World& w = p.world;
    w.knock_time = 0.2f;
    w.invulnerable_time = 1.0f;
    w.velocity = {1, 2, 3};
    w.particles.spawn({0, 1, 0}, {}, 1, 5, 0xFFFFFFFF);
    const Float3 at = w.position;
    // Zero, negative, infinite, NaN and over-long steps are all refused. The upper limit lies
    // between 0.05, accepted below, and 0.06.
    for (float dt : {0.0f, -kDt, 0.06f, INFINITY, -INFINITY, NAN}) {
        // A fresh sound each round, so an empty list afterwards shows that the refused tick
        // cleared it.
        w.audio_events.push_back({1, 0, 0});
        w.tick(pad_of(0, -1, 0, kPadA), 0.0f, dt, true);
        EXPECT_TRUE(w.audio_events.empty()) << dt;
        EXPECT_EQ(w.position, at) << dt;
        EXPECT_EQ(w.velocity, (Float3{1, 2, 3})) << dt;
        EXPECT_EQ(w.knock_time, 0.2f) << dt;
        EXPECT_EQ(w.invulnerable_time, 1.0f) << dt;
        EXPECT_EQ(w.glide_time, 0.0f) << dt;
        EXPECT_EQ(w.particles.particles.at(0).age, 0.0f) << dt;
    }
    w.tick(pad_of(0, 0), 0.0f, 0.05f, true);
    EXPECT_FLOAT_EQ(w.knock_time, 0.15f);
    EXPECT_FLOAT_EQ(w.glide_time, 0.05f);
}

TEST(HeroController, GroundSpeedFollowsTheStickAndTheCamera) {
    struct Case {
        const char* what;
        float x, y, yaw;
        std::uint32_t down;
        Float3 velocity;  // horizontal, as the controller sets it
        HeroMoveState state;
    };
    const float q = 1.5707964f;  // a quarter turn
    // Speed is 6 times the stick's deflection, or 2 when crouching at full stick. At yaw 0 the
    // stick's +y moves toward -z and its -x toward +x. In the dead zone 0.04 * 6 = 0.24 still
    // moves the hero, but the state stays idle and the heading is kept.
    const Case cases[] = {
        {"full stick back", 0, 1, 0, 0, {0, 0, -6}, kMoveRun},
        {"half stick", 0, 0.5f, 0, 0, {0, 0, -3}, kMoveRun},
        {"crouching", 0, 1, 0, kPadR1, {0, 0, -2}, kMoveCrouch},
        {"stick left, camera at 0", -1, 0, 0, 0, {6, 0, 0}, kMoveRun},
        {"stick forward, camera turned", 0, -1, q, 0, {6, 0, 0}, kMoveRun},
        {"inside the dead zone", 0, 0.04f, 0, 0, {0, 0, -0.24f}, kMoveIdle},
    };
    for (const Case& c : cases) {
        PlacedWorld p;
        World& w = p.world;
        const float heading = w.heading;
        p.tick(pad_of(c.x, c.y, c.down), c.yaw);
        // The full speed is there after the first tick: the ground has no run-up.
        EXPECT_NEAR(w.velocity[0], c.velocity[0], 1e-5) << c.what;
        EXPECT_NEAR(w.velocity[2], c.velocity[2], 1e-5) << c.what;
        EXPECT_EQ(w.move_state, c.state) << c.what;
        if (c.state == kMoveIdle) {
            EXPECT_EQ(w.heading, heading) << c.what;  // too small to turn
        }
        // Over a second the hero covers the speed's distance.
        const Float3 start = w.previous_position;
        // start lies before the first tick, so that tick and these 29 make 30, one second, and the
        // distance equals the speed.
        p.ticks(29, pad_of(c.x, c.y, c.down), c.yaw);
        EXPECT_NEAR(w.position[0] - start[0], c.velocity[0], 2e-3) << c.what;
        EXPECT_NEAR(w.position[2] - start[2], c.velocity[2], 2e-3) << c.what;
        EXPECT_EQ(w.grounded, 1) << c.what;
    }
}

TEST(HeroController, HeadingFacesTheMotionOrTheCameraWhileStrafing) {
    PlacedWorld p;
    World& w = p.world;
    p.tick(pad_of(0, 1));
    // The sign of pi depends on whether the x speed is 0 or -0, hence the absolute value.
    EXPECT_NEAR(std::fabs(w.heading), 3.1415927f, 1e-6);  // atan2(-0, -1)
    // With L2 held the hero faces the camera's yaw instead of its motion. With strafe_option at 0,
    // further down, the button is ignored and the heading follows the motion again.
    p.tick(pad_of(0, 1, kPadL2), 0.25f);
    EXPECT_EQ(w.heading, 0.25f);
    EXPECT_EQ(w.strafing, 1);
    w.strafe_option = 0;
    p.tick(pad_of(0, 1, kPadL2), 0.0f);
    EXPECT_EQ(w.strafing, 0);
    EXPECT_NEAR(std::fabs(w.heading), 3.1415927f, 1e-6);
}

// Heights of a jump under constant gravity: vy drops by g dt, then the hero moves vy dt.
struct JumpCurve {
    float apex = 0;
    int airtime = 0;   // ticks until y is back at or below 0
    int substeps = 0;  // crouch jumps: 1/60 s substeps until then
};
JumpCurve jump_curve(float v0, float g) {
    JumpCurve c;
    double y = 0, v = v0;
    // Speed changes before height, the order of the controller's tick; the other way round would
    // give a higher apex. The airtime stays 0 if the curve has not come down within 999 ticks.
    for (int n = 1; n < 1000; ++n) {
        v -= g * kDt;
        y += v * kDt;
        c.apex = std::max(c.apex, static_cast<float>(y));
        if (y <= 0) {
            c.airtime = n;
            break;
        }
    }
    return c;
}

TEST(HeroController, SingleJumpApexAirtimeAndStates) {
    // 7.2 up under 22: the rise ends after 9 ticks at 31.8 / 30 = 1.06; the hero is down on tick 19.
    const JumpCurve expected = jump_curve(7.2f, 22.0f);
    ASSERT_NEAR(expected.apex, 1.06f, 1e-5);
    ASSERT_EQ(expected.airtime, 19);

    PlacedWorld p;
    World& w = p.world;
    StateTrace trace;
    p.tick(pad_of(0, 1));
    trace.add(w.move_state);
    const float ground = w.position[1];
    // This tick already leaves the ground, which is why airtime starts at 1.
    p.tick(pad_of(0, 1, 0, kPadA));
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundJump);
    EXPECT_EQ(w.jump_count, 1u);
    trace.add(w.move_state);
    float apex = w.position[1];
    int airtime = 1;
    while (!w.grounded && airtime < 100) {
        p.tick(pad_of(0, 1));
        trace.add(w.move_state);
        apex = std::max(apex, w.position[1]);
        ++airtime;
    }
    // One more tick on the ground with the stick held brings the trace back to kMoveRun.
    p.tick(pad_of(0, 1));
    trace.add(w.move_state);
    EXPECT_NEAR(apex - ground, expected.apex, 1e-4);
    EXPECT_EQ(airtime, expected.airtime);
    EXPECT_EQ(w.jump_count, 0u);
    EXPECT_EQ(trace.states, (std::vector<HeroMoveState>{kMoveRun, kMoveJump, kMoveFall, kMoveRun}));
}

TEST(HeroController, DoubleJumpRisesUnderLowGravityAndAThirdIsRefused) {
    PlacedWorld p;
    World& w = p.world;
    p.tick(pad_of(0, 0, 0, kPadA));
    p.ticks(3);
    p.tick(pad_of(0, 0, 0, kPadA));
    EXPECT_EQ(w.jump_count, 2u);
    EXPECT_EQ(w.low_gravity, 1);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundAirJump);
    // The new speed replaces the old one and the same tick's gravity comes off at once: 4.8 - 0.24
    // = 4.56.
    EXPECT_FLOAT_EQ(w.velocity[1], 4.7999997f - 7.2000003f * kDt);
    EXPECT_EQ(w.move_state, kMoveJump);
    EXPECT_EQ(w.hero_clip_for_state(), 7u);  // the double-jump clip
    float v = w.velocity[1];
    p.tick(pad_of(0, 0, 0, kPadA));  // a third press does nothing
    EXPECT_TRUE(w.audio_events.empty());
    // Had the press counted, the speed would be back at 4.56; it only loses another 0.24.
    EXPECT_FLOAT_EQ(w.velocity[1], v - 7.2000003f * kDt);
    // Past the apex normal gravity is back.
    while (w.velocity[1] > 0) p.tick();
    // Measured from the first speed at or below 0: the next tick costs 22 / 30 = 0.73 instead of
    // 0.24.
    v = w.velocity[1];
    p.tick();
    EXPECT_EQ(w.low_gravity, 0);
    EXPECT_FLOAT_EQ(w.velocity[1], v - 22.0f * kDt);
}

TEST(HeroController, WalkingOffALedgeLeavesTwoAirJumpsTheFirstAtFullStrength) {
    PlacedWorld p;
    World& w = p.world;
    w.position = {0, 0.005f, -19.5f};
    // Six ticks at 6 per second cover up to 1.2, enough to pass the floor's edge. Walking off
    // leaves jump_count at 0, so the first press in the air is a normal jump of 7.2 and the second
    // the weaker air jump.
    p.ticks(6, pad_of(0, 1));
    ASSERT_EQ(w.grounded, 0);
    ASSERT_EQ(w.jump_count, 0u);
    p.tick(pad_of(0, 1, 0, kPadA));
    EXPECT_EQ(w.audio_events.at(0).sound_id, kSoundJump);
    EXPECT_FLOAT_EQ(w.velocity[1], 7.2f - 22.0f * kDt);
    p.tick(pad_of(0, 1, 0, kPadA));
    EXPECT_EQ(w.audio_events.at(0).sound_id, kSoundAirJump);
    EXPECT_EQ(w.jump_count, 2u);
}

// A crouch jump: two substeps of 1/60 with the substep gravity, then the tick's gravity of 22.
JumpCurve crouch_jump_curve(float v0, float substep_gravity) {
    JumpCurve c;
    double y = 0, v = v0;
    for (int n = 1; n < 1000; ++n) {
        for (int s = 0; s < 2; ++s) {
            // The fall speed is capped at 22.8 in each substep, before the height moves.
            v = std::max(v - substep_gravity / 60.0, -22.8);
            y += v / 60.0;
            c.apex = std::max(c.apex, static_cast<float>(y));
            ++c.substeps;
            if (y <= 0) break;  // landed: the tick's remaining substeps are skipped
        }
        // The whole tick's gravity comes on top of the substeps', and only after them. For the
        // high jump, 17.872 falls to 16.351 in two substeps, raising y to 0.558, and then to
        // 15.618.
        v -= 22.0 * kDt;
        if (y <= 0) {
            c.airtime = n;
            break;
        }
    }
    return c;
}

TEST(HeroController, HighJump) {
    const JumpCurve expected = crouch_jump_curve(17.872341f, 45.631508f);
    PlacedWorld p;
    World& w = p.world;
    const float ground = w.position[1];
    // The threshold between the two crouch jumps lies just above this: 0.26 in the long-jump test
    // already gives kind 5.
    p.tick(pad_of(0, 0.25f, kPadR1, kPadA));  // a stick of 0.25 is not yet a long jump
    EXPECT_EQ(w.jump_kind, 4u);
    EXPECT_EQ(w.move_state, kMoveHighJump);
    EXPECT_FLOAT_EQ(w.state_time, 0.3f);  // the clip starts part-way through
    float apex = w.position[1];
    int airtime = 1;
    while (!w.grounded && airtime < 100) {
        p.tick(pad_of(0, 0.25f, kPadR1));
        apex = std::max(apex, w.position[1]);
        ++airtime;
    }
    EXPECT_NEAR(apex - ground, expected.apex, 1e-3);
    // An absolute figure beside the model, so that the two cannot drift together unnoticed.
    EXPECT_NEAR(apex - ground, 2.36f, 0.02f);
    EXPECT_EQ(airtime, expected.airtime);
    EXPECT_EQ(w.jump_kind, 0u);
}

TEST(HeroController, HighJumpReachesTheLedge) {
    PlacedWorld p;
    World& w = p.world;
    w.position = {-14, 0.005f, -11.7f};
    p.tick(pad_of(0, 0, kPadR1, kPadA));
    // The stick is pushed only from i = 5 to 12: the hero first rises in front of the ledge, then
    // moves over it and drops onto the top.
    for (int i = 0; i < 60; ++i) p.tick(pad_of(0, i > 4 && i < 13 ? 1.0f : 0.0f));
    EXPECT_EQ(w.grounded, 1);
    EXPECT_NEAR(w.position[1], demo::kDemoLedgeTop, 0.01f);
}

TEST(HeroController, LongJumpFliesAlongTheTakeOffHeading) {
    const JumpCurve expected = crouch_jump_curve(2.4000003f, 7.2000003f);
    PlacedWorld p;
    World& w = p.world;
    const Float3 start = w.position;
    p.tick(pad_of(0, 0.26f, kPadR1, kPadA));
    EXPECT_EQ(w.jump_kind, 5u);
    EXPECT_EQ(w.move_state, kMoveLongJump);
    EXPECT_FLOAT_EQ(w.state_time, 0.23333333f);
    const float heading = w.long_jump_heading;
    EXPECT_NEAR(std::fabs(heading), 3.1415927f, 1e-6);
    int airtime = 1;
    while (!w.grounded && airtime < 100) {
        // Steering with this stick would turn the hero toward -x. The speed instead keeps
        // following the heading stored at take-off, at 13.5 in all.
        p.tick(pad_of(1, 0));  // the stick no longer steers
        EXPECT_FLOAT_EQ(w.velocity[0], 13.499999f * std::sin(heading));
        EXPECT_FLOAT_EQ(w.velocity[2], 13.499999f * std::cos(heading));
        ++airtime;
    }
    EXPECT_EQ(airtime, expected.airtime);
    // The landing tick stops at the substep that touched the ground.
    const float flown = start[2] - w.position[2];
    // A substep covers 13.5 / 60 = 0.225. The model's count is the upper bound, and the lower one
    // allows two substeps less, with 0.001 for rounding.
    EXPECT_GE(flown, 13.499999f / 60.0f * static_cast<float>(expected.substeps - 2) - 1e-3f);
    EXPECT_LE(flown, 13.499999f / 60.0f * static_cast<float>(expected.substeps) + 1e-3f);
}

TEST(HeroController, GlideHoldsTheFallAtTwoPointTwo) {
    PlacedWorld p;
    World& w = p.world;
    // Leaves room for the jump, and for 40 gliding ticks of at most 2.2 / 30 = 0.073 each, before
    // the floor.
    w.position[1] = 20;  // high above the floor
    w.grounded = 0;
    p.tick(pad_of(0, 0, 0, kPadA));
    StateTrace trace;
    int glide_ticks = 0;
    bool entered = false;
    while (glide_ticks < 40) {
        p.tick(pad_of(0, 0, kPadA));
        trace.add(w.move_state);
        if (w.move_state == kMoveGlide) {
            if (!entered) {
                entered = true;
                ASSERT_EQ(w.audio_events.size(), 1u);
                EXPECT_EQ(w.audio_events[0].sound_id, kSoundGlide);
                EXPECT_EQ(w.audio_events[0].release, 0);
                EXPECT_EQ(w.glide_time, 0.0f);
            }
            ++glide_ticks;
            // Holds from the first gliding tick on, while gravity is still bringing the speed down
            // to the limit.
            EXPECT_GE(w.velocity[1], -2.2f);
        }
    }
    EXPECT_FLOAT_EQ(w.velocity[1], -2.2f);
    const float y = w.position[1];
    p.tick(pad_of(0, 0, kPadA));
    EXPECT_NEAR(y - w.position[1], 2.2f * kDt, 1e-5);
    // Letting go ends the glide with the release of its sound; gravity is 22 again.
    p.tick();
    EXPECT_EQ(w.move_state, kMoveFall);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundGlide);
    EXPECT_EQ(w.audio_events[0].release, 1);
    EXPECT_FLOAT_EQ(w.velocity[1], -2.2f - 22.0f * kDt);
    // The apex tick falls: the glide needs a downward speed before that tick's gravity.
    EXPECT_EQ(trace.states, (std::vector<HeroMoveState>{kMoveJump, kMoveFall, kMoveGlide}));
}

TEST(HeroController, LaunchPadFlightIgnoresTheStickAndAirJumps) {
    PlacedWorld p;
    World& w = p.world;
    const float y = w.position[1];
    w.launch_hero({0, 10, 5}, 25);
    EXPECT_EQ(w.move_state, kMoveJump);
    EXPECT_EQ(w.jump_count, 2u);
    EXPECT_FLOAT_EQ(w.position[1], y + 0.05f);
    // Both jumps count as used after a launch, so this press does nothing, and the stick leaves
    // the horizontal speed at the launch's 5 along +z.
    p.tick(pad_of(1, 0, 0, kPadA));
    EXPECT_TRUE(w.audio_events.empty());
    EXPECT_EQ(w.velocity[0], 0.0f);
    EXPECT_EQ(w.velocity[2], 5.0f);
    EXPECT_FLOAT_EQ(w.velocity[1], 10.0f - 25.0f * kDt);
    EXPECT_EQ(w.launch_steer, 0);
    // A launch of 10 up under 25 comes down after about 0.8 s, 24 ticks, so 60 is ample.
    for (int i = 0; i < 60 && !w.grounded; ++i) p.tick(pad_of(1, 0));
    EXPECT_EQ(w.grounded, 1);
    EXPECT_EQ(w.launched, 0);
    p.tick(pad_of(1, 0));
    EXPECT_NEAR(w.velocity[0], -6.0f, 1e-5);  // the stick steers again
}

TEST(HeroController, SteeredLaunchTurnsAtSixtyDegreesPerSecond) {
    PlacedWorld p;
    World& w = p.world;
    w.launch_hero({0, 20, 6}, 25);
    w.launch_steer = 1;
    p.tick(pad_of(-1, 0));  // toward +x, a quarter turn away
    // 1.047 rad/s is 60 degrees, so one tick turns the motion by 2 degrees: x becomes 6 * sin(2
    // degrees) = 0.209 while the horizontal speed stays 6.
    const float turn = 1.0471976f * kDt;
    EXPECT_NEAR(w.velocity[0], 6.0f * std::sin(turn), 1e-5);
    EXPECT_NEAR(w.velocity[2], 6.0f * std::cos(turn), 1e-5);
}

TEST(HeroController, ScriptedAnimationHoldsTheHeroUntilItEnds) {
    PlacedWorld p;
    World& w = p.world;
    const Float3 at = w.position;
    w.start_scripted_animation(5, 3);  // not a scripted state
    EXPECT_EQ(w.move_state, kMoveIdle);
    w.start_scripted_animation(19, 33);
    EXPECT_EQ(w.move_state, kMoveScripted);
    EXPECT_EQ(w.scripted_clip, 33u);
    // Stick and jump are ignored; only the clocks run, to 0.33 s.
    p.ticks(10, pad_of(0, 1, 0, kPadA));
    EXPECT_EQ(w.position, at);
    EXPECT_NEAR(w.scripted_time, 10 * kDt, 1e-5);
    // Naming the clip already playing keeps the clock; a different one starts from 0.
    w.set_scripted_clip(33);
    EXPECT_NEAR(w.state_time, 10 * kDt, 1e-5);
    w.set_scripted_clip(34);
    EXPECT_EQ(w.state_time, 0.0f);
    w.end_scripted_animation({0, 3, 0});
    EXPECT_EQ(w.move_state, kMoveFall);
    EXPECT_EQ(w.velocity, (Float3{0, 3, 0}));
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundScripted);
    EXPECT_EQ(w.audio_events[0].release, 1);
    w.end_scripted_animation({0, 9, 0});  // not scripted any more
    EXPECT_EQ(w.velocity, (Float3{0, 3, 0}));
}

TEST(HeroController, MagneticFloorSwitchesToGripboots) {
    PlacedWorld p;
    World& w = p.world;
    // A surface id without a record is not magnetic.
    const std::vector<StdEntry> surfaces = p.level->surfaces;
    // Emptying the records leaves the floor's surface id with nothing to look up. They are put
    // back afterwards, now with the magnetic flag on surface 1.
    p.level->surfaces.clear();
    p.tick();
    EXPECT_NE(w.move_state, kMoveGripboots);
    p.level->surfaces = surfaces;
    for (StdEntry& e : p.level->surfaces)
        if (e.surface == 1) e.flags |= kSurfaceMagnetic;
    w.velocity = {0, 0.6f, 0};  // rising too fast
    w.grounded = 0;
    p.tick();
    EXPECT_NE(w.move_state, kMoveGripboots);
    w.velocity = {};
    w.combo_time = 0.5f;
    p.tick();
    EXPECT_EQ(w.move_state, kMoveGripboots);
    EXPECT_EQ(w.combo_time, -1.0f);
    EXPECT_EQ(w.grounded, 1);
    // Up matches the flat floor's normal and forward comes from the heading, so the hero keeps
    // facing the same way.
    EXPECT_NEAR(w.grip.target_up[1], 1.0f, 1e-6);
    EXPECT_NEAR(w.grip.forward[0], std::sin(w.heading), 1e-6);
}

}  // namespace

namespace {

TEST(HeroController, StateChoiceForFiringAndTheWrench) {
    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas in the table fit because they capture
        // nothing.
        void (*set)(World&);
        bool moving;
        HeroMoveState state;
    };
    const Case cases[] = {
        {"firing pose standing", [](World& w) { w.firing_pose_time = 0.3f; }, false, kMoveFireStanding},
        {"firing pose running", [](World& w) { w.firing_pose_time = 0.3f; }, true, kMoveFireRunning},
        {"combo", [](World& w) { w.combo_time = 0.0f; }, true, kMoveWrenchCombo},
        {"throw", [](World& w) { w.throw_time = 0.0f; }, false, kMoveWrenchThrow},
        {"slam over throw and combo",
         [](World& w) {
             // All three attacks are set at once, so the row fixes their order: the slam wins. A
             // time of 0 already counts as running, as -1 is the idle value.
             w.slam_phase = SlamPhase::rising;
             w.throw_time = 0.0f;
             w.combo_time = 0.0f;
         },
         false, kMoveWrenchSlam},
        {"knock-back over firing",
         [](World& w) {
             w.knock_time = 0.2f;
             w.firing_pose_time = 0.3f;
         },
         false, kMoveHit},
    };
    for (const Case& c : cases) {
        pel::test::PlacedWorld p;
        c.set(p.world);
        p.tick(pel::test::pad_of(0, c.moving ? 1.0f : 0.0f));
        EXPECT_EQ(p.world.move_state, c.state) << c.what;
    }
    // The throw wind-up holds the hero in place.
    pel::test::PlacedWorld p;
    p.world.throw_time = 0.5f;
    p.tick(pel::test::pad_of(0, 1));
    EXPECT_EQ(p.world.velocity[0], 0.0f);
    EXPECT_EQ(p.world.velocity[2], 0.0f);
}

}  // namespace
