/*
 * Checks how the hero's animation follows the movement state: which clip a state picks, how fast
 * it plays, how poses fade into each other, which sounds a clip sets off and when the rotorpack
 * opens. Many tests set state fields by hand on a World bound to the synthetic hero and call
 * animate_hero, which samples the clip, applies the fades and stores the pose. Bone positions
 * there read as clip numbers, so a half-done fade shows as a value between two clips. Where clock,
 * clips and sounds have to work together, a PlacedWorld runs real ticks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/synthetic_hero.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;

// In the synthetic hero a bone's x settles at the number of the clip that drives it, 5 for clip 5.
// at() throws on an empty pose instead of reading past its end.
float lower(const World& w) { return w.pose.at(kLowerBone).translation[0]; }
float upper(const World& w) { return w.pose.at(kUpperBone).translation[0]; }

// A World bound to the synthetic hero.
struct HeroAnimation : ::testing::Test {
    std::unique_ptr<PlayerAssets> assets = synthetic_hero();
    World w;
    void SetUp() override { bind_synthetic_hero(w, *assets); }
};

TEST(PoseBlend, StartAndApply) {
    Pose from(2), to(2);
    from[0].translation[0] = 0;
    to[0].translation[0] = 4;
    PoseBlend fade;
    fade.start(from, NAN);
    EXPECT_EQ(fade.duration, 0.0f);
    Pose p = to;
    fade.apply(p);
    EXPECT_EQ(p[0].translation[0], 4.0f);  // no fade: the new pose at once
    fade.start(from, -1);
    EXPECT_EQ(fade.duration, 0.0f);
    fade.start(from, 0.2f);
    // A quarter of the fade: 0.05 / 0.2 = 0.25, so x is 0 + 0.25 * (4 - 0) = 1. p still holds 4,
    // as the zero-length fade left it alone.
    fade.elapsed = 0.05f;
    fade.apply(p);
    EXPECT_FLOAT_EQ(p[0].translation[0], 1.0f);
    Pose other(3);
    other[0].translation[0] = 7;
    fade.apply(other);  // bone counts differ
    EXPECT_EQ(other[0].translation[0], 7.0f);
}

TEST_F(HeroAnimation, BindingTakesTheClipDurations) {
    EXPECT_EQ(w.hero_model, &assets->hero_model);
    // The lengths fit 1 + clip / 100: combo steps 0 to 2 use clips 12 to 14, the throw clip 55 and
    // the slam clip 10, the same numbers ClipPerState expects.
    EXPECT_FLOAT_EQ(w.combo_clip_duration[0], 1.12f);
    EXPECT_FLOAT_EQ(w.combo_clip_duration[1], 1.13f);
    EXPECT_FLOAT_EQ(w.combo_clip_duration[2], 1.14f);
    EXPECT_FLOAT_EQ(w.throw_clip_duration, 1.55f);
    EXPECT_FLOAT_EQ(w.slam_clip_duration, 1.10f);
    ASSERT_EQ(w.pose.size(), 60u);
    EXPECT_EQ(w.previous_pose.size(), 60u);
    EXPECT_EQ(lower(w), 0.0f);

    // Without clips the defaults stay.
    AnimBank few(5);
    World bare;
    bare.bind_player_assets(few, *assets);
    EXPECT_FLOAT_EQ(bare.throw_clip_duration, 3.9333334f);
    EXPECT_FLOAT_EQ(bare.combo_clip_duration[1], 0.9f);
}

TEST_F(HeroAnimation, ClipPerState) {
    struct Case {
        HeroMoveState state;
        std::uint32_t clip;
    };
    // State 19 is left out because its clip comes from scripted_clip, checked further down. An
    // unknown state such as -1 falls back to clip 0.
    const Case cases[] = {{0, 0}, {1, 3}, {2, 4}, {3, 15}, {4, 8}, {5, 9}, {6, 5}, {7, 11}, {8, 26}, {9, 3},
                          {10, 12}, {11, 55}, {12, 10}, {13, 35}, {14, 36}, {15, 38}, {16, 37}, {17, 18},
                          {18, 62}, {21, 34}, {22, 66}, {23, 0}, {24, 59}, {25, 0}, {-1, 0}};
    for (const Case& c : cases) {
        w.move_state = c.state;
        EXPECT_EQ(w.hero_clip_for_state(), c.clip) << c.state;
    }
    w.move_state = kMoveJump;
    w.jump_count = 2;
    EXPECT_EQ(w.hero_clip_for_state(), 7u);
    w.move_state = kMoveWrenchCombo;
    w.combo_step = 2;
    EXPECT_EQ(w.hero_clip_for_state(), 14u);
    w.move_state = kMoveScripted;
    w.scripted_clip = 44;
    EXPECT_EQ(w.hero_clip_for_state(), 44u);
    w.move_state = kMoveHookshot;
    w.hookshot.phase = HookshotPhase::wind_up;
    EXPECT_EQ(w.hero_clip_for_state(), 57u);
    w.move_state = kMoveGripboots;
    w.grip.jump_phase = GripJump::away;
    // Jumping off a surface shows clip 4 at first and clip 5, the falling clip, later; the switch
    // lies between 0.1 and 0.2 s.
    w.state_time = 0.1f;
    EXPECT_EQ(w.hero_clip_for_state(), 4u);
    w.state_time = 0.2f;
    EXPECT_EQ(w.hero_clip_for_state(), 5u);
    w.grip.jump_phase = GripJump::on_surface;
    w.grip.lock_timer = 0.1f;
    EXPECT_EQ(w.hero_clip_for_state(), 6u);
    w.grip.lock_timer = 0;
    w.grip.running = 1;
    EXPECT_EQ(w.hero_clip_for_state(), 41u);
}

TEST_F(HeroAnimation, OneLoopingRuleForTheDrawingAndTheAnimation) {
    for (HeroMoveState s : {2, 4, 5, 10, 11, 12, 16, 17, 18}) EXPECT_FALSE(hero_clip_loops(s, 0)) << s;
    for (HeroMoveState s : {0, 1, 3, 6, 7, 8, 9, 13, 14, 15, 21, 22, 23, 24}) EXPECT_TRUE(hero_clip_loops(s, 0)) << s;
    // For states 19 and 20 the clip decides as well: 21 and 32 play once, 33 and 0 repeat.
    EXPECT_FALSE(hero_clip_loops(19, 21));
    EXPECT_FALSE(hero_clip_loops(20, 32));
    EXPECT_TRUE(hero_clip_loops(19, 33));
    EXPECT_TRUE(hero_clip_loops(20, 0));
}

TEST_F(HeroAnimation, AnimSpeedPerState) {
    struct Case {
        HeroMoveState state;
        float throw_time;
        SlamPhase slam_phase;
        std::int32_t grind_clip;
        float speed;
    };
    // Differs from each fixed speed in the table, so the rows for states 1 and 9 can only pass if
    // this rate is handed through.
    w.run_clip_rate = 1.3f;
    constexpr SlamPhase none = SlamPhase::none;
    const Case cases[] = {{11, 1.0f, none, 66, 2.3f},
                          {11, 2.0f, none, 66, 0.2f},
                          {11, 2.4f, none, 66, 1.0f},
                          {12, -1, SlamPhase::falling, 66, 0.1f},
                          {12, -1, SlamPhase::rising, 66, 1.0f},
                          {10, -1, none, 66, 1.6f},
                          {22, -1, none, 69, 0.8f},
                          {22, -1, none, 70, 1.5f},
                          {22, -1, none, 66, 1.0f},
                          {1, -1, none, 66, 1.3f},
                          {9, -1, none, 66, 1.3f},
                          {0, -1, none, 66, 1.0f}};
    for (const Case& c : cases) {
        w.move_state = c.state;
        w.throw_time = c.throw_time;
        w.slam_phase = c.slam_phase;
        w.grind.clip = c.grind_clip;
        EXPECT_FLOAT_EQ(w.hero_anim_speed(), c.speed) << c.state;
    }
}

TEST_F(HeroAnimation, ClipChangeCrossFades) {
    // Idle to fall: clip 0 to clip 5 over 0.2 s.
    w.move_state = kMoveFall;
    w.animate_hero(kTick);
    EXPECT_FLOAT_EQ(w.clip_fade.duration, 0.2f);
    // One tick of 1/30 s is a sixth of the fade, so x is 5 / 6, about 0.83.
    EXPECT_NEAR(lower(w), 5.0f * kTick / 0.2f, 1e-5);
    EXPECT_EQ(w.previous_pose.at(kLowerBone).translation[0], 0.0f);
    EXPECT_EQ(w.clip_index, 5);
    // Five more make six ticks, 0.2 s, which ends the fade.
    for (int i = 0; i < 5; ++i) w.animate_hero(kTick);
    EXPECT_NEAR(lower(w), 5.0f, 1e-5);

    // The same clip with the clock going back fades too; a fade of 0.05 for clip 26.
    w.move_state = kMoveFireStanding;
    w.since_shot = 0;
    w.animate_hero(kTick);
    EXPECT_FLOAT_EQ(w.clip_fade.duration, 0.05f);
    // The fade starts from the pose reached, 5, and one tick is two thirds of 0.05 s: 5 + 21 * 2 /
    // 3 = 19.
    EXPECT_NEAR(lower(w), 5.0f + (26.0f - 5.0f) * kTick / 0.05f, 1e-4);

    // A clip beyond the bank leaves the pose and remembers the index.
    const Pose before = w.pose;
    w.move_state = kMoveScripted;
    w.scripted_clip = 150;
    w.animate_hero(kTick);
    EXPECT_EQ(w.clip_index, 150);
    EXPECT_EQ(w.pose.size(), before.size());
    EXPECT_EQ(lower(w), before[kLowerBone].translation[0]);
}

TEST_F(HeroAnimation, RunToFireRunKeepsTheClockAndFadesOnlyTheLegs) {
    w.move_state = kMoveRun;
    for (int i = 0; i < 10; ++i) w.animate_hero(kTick);
    EXPECT_NEAR(lower(w), 3.0f, 1e-5);
    EXPECT_NEAR(upper(w), 3.0f, 1e-5);
    // Kept to show later that no clip fade was started: a restart would put elapsed back to a
    // single tick.
    const float fade_elapsed = w.clip_fade.elapsed;

    // The state clock keeps running across the toggle.
    w.previous_state = kMoveRun;
    w.move_state = kMoveFireRunning;
    w.state_time = 0.5f;
    // Equal positions mean no speed, so the clock gains nothing, and it can only stay at 0.5 if
    // the switch did not reset it.
    w.previous_position = w.position;
    w.advance_state_clock(kTick);
    EXPECT_FLOAT_EQ(w.state_time, 0.5f);  // standing still: a run rate of 0
    w.animate_hero(kTick);
    EXPECT_NEAR(upper(w), 25.0f, 1e-5);  // the firing overlay on the upper body at once
    // Firing while running keeps clip 3 on the legs, so their fade mixes equal values and shows
    // only in its duration.
    EXPECT_NEAR(lower(w), 3.0f, 1e-5);
    EXPECT_EQ(w.clip_fade.elapsed, fade_elapsed);  // no new clip fade
    EXPECT_FLOAT_EQ(w.lower_body_fade.duration, 0.1f);
    EXPECT_EQ(w.clip_run_fire, 1);

    // Another shot while running restarts the legs' fade.
    w.lower_body_fade.elapsed = 0.1f;
    w.shots_fired += 1;
    w.animate_hero(kTick);
    EXPECT_FLOAT_EQ(w.lower_body_fade.elapsed, kTick);
    EXPECT_EQ(w.clip_shots, w.shots_fired);
}

TEST_F(HeroAnimation, StateClockStartsJumpsPartWay) {
    w.previous_state = kMoveRun;
    w.move_state = kMoveHighJump;
    w.advance_state_clock(kTick);
    EXPECT_FLOAT_EQ(w.state_time, 0.3f);
    w.previous_state = kMoveRun;
    w.move_state = kMoveLongJump;
    w.advance_state_clock(kTick);
    EXPECT_FLOAT_EQ(w.state_time, 0.23333333f);
    // Within the combo the clock copies combo_time instead of adding dt: it goes from 0.233
    // straight to 0.7.
    w.previous_state = kMoveWrenchCombo;
    w.move_state = kMoveWrenchCombo;
    w.combo_time = 0.7f;
    w.advance_state_clock(kTick);
    EXPECT_FLOAT_EQ(w.state_time, 0.7f);
}

TEST_F(HeroAnimation, ClipEventsFireOnTheirTimes) {
    auto sounds = [&](float t0, float t1) {
        w.audio_events.clear();
        w.queue_clip_events(0, t0, t1);
        std::vector<std::uint32_t> ids;
        for (const AudioEvent& e : w.audio_events) ids.push_back(e.sound_id);
        return ids;
    };
    EXPECT_EQ(sounds(0, 0.5f), (std::vector<std::uint32_t>{0x11, 0x22}));  // 0 from a start at 0; 0.5 at t1
    EXPECT_EQ(sounds(0.01f, 0.49f), (std::vector<std::uint32_t>{}));
    // The end of one tick is the start of the next, so an event on the boundary belongs to the
    // earlier window only; otherwise it would sound twice.
    EXPECT_EQ(sounds(0.5f, 0.9f), (std::vector<std::uint32_t>{}));  // not again at t0
    w.audio_events.clear();
    w.queue_clip_events(100, 0, 1);
    EXPECT_TRUE(w.audio_events.empty());

    // A scripted state plays its clip's events over each tick.
    PlacedWorld p;
    bind_synthetic_hero(p.world, *assets);
    p.world.start_scripted_animation(19, 0);
    std::vector<std::uint32_t> heard;
    // Twenty ticks are 0.67 s, past the event at 0.5. Ids are gathered after each tick because the
    // next one empties the list.
    for (int i = 0; i < 20; ++i) {
        p.tick();
        for (const AudioEvent& e : p.world.audio_events) heard.push_back(e.sound_id);
    }
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{0x11, 0x22}));
}

TEST_F(HeroAnimation, RotorpackOpensForHighJumpsAndGlides) {
    w.move_state = kMoveHighJump;
    w.animate_hero(kTick);
    EXPECT_EQ(w.pack_state, RotorpackState::opening);
    EXPECT_EQ(w.pack_clip, 2u);
    EXPECT_EQ(w.pack_rate, 2.0f);
    // Clip 2 lasts 0.5 s at double speed: open in the tick that passes 0.25 s.
    for (int i = 0; i < 6; ++i) w.animate_hero(kTick);
    // Seven ticks at double speed have played 0.467 s of the clip; the eighth reaches 0.533 s and
    // passes its end.
    EXPECT_EQ(w.pack_state, RotorpackState::opening);
    w.animate_hero(kTick);
    EXPECT_EQ(w.pack_state, RotorpackState::open);
    EXPECT_EQ(w.pack_clip, 4u);
    EXPECT_FLOAT_EQ(w.pack_fade.duration, 0.15f);
    w.move_state = kMoveFall;
    w.animate_hero(kTick);
    EXPECT_EQ(w.pack_state, RotorpackState::closing);
    EXPECT_EQ(w.pack_clip, 3u);
    for (int i = 0; i < 12; ++i) w.animate_hero(kTick);
    EXPECT_EQ(w.pack_state, RotorpackState::closed);
    EXPECT_EQ(w.pack_clip, 0u);
    EXPECT_EQ(w.pack_pose.size(), 1u);

    // It stays closed while swimming, dead, or with another pack.
    for (int c = 0; c < 3; ++c) {
        // A new World each time, so a single condition has to keep the pack shut.
        World v;
        bind_synthetic_hero(v, *assets);
        v.move_state = kMoveGlide;
        if (c == 0) v.swimming = 1;
        if (c == 1) v.health = 0;
        if (c == 2) v.pack_kind = 3;
        v.animate_hero(kTick);
        EXPECT_EQ(v.pack_state, RotorpackState::closed) << c;
    }
}

TEST_F(HeroAnimation, ClipNameAndPoseBlendForDrawing) {
    EXPECT_EQ(w.hero_clip_name(assets->hero_clips), "CLIP_0");
    w.move_state = kMoveFireRunning;
    EXPECT_EQ(w.hero_clip_name(assets->hero_clips), "RUN + FIRE_BLA");
    w.move_state = kMoveScripted;
    w.scripted_clip = 500;
    EXPECT_EQ(w.hero_clip_name(assets->hero_clips), "");
    w.move_state = kMoveFall;
    // Eight ticks complete the 0.2 s fade; the two bones are then set by hand so that the draw
    // blend has known ends.
    for (int i = 0; i < 8; ++i) w.animate_hero(kTick);
    w.pose[kLowerBone].translation[0] = 6;
    w.previous_pose[kLowerBone].translation[0] = 4;
    Pose out;
    w.blend_hero_poses(0.25f, out);
    // A quarter of the way from the previous tick to this one: 4 + 0.25 * (6 - 4) = 4.5.
    EXPECT_FLOAT_EQ(out.at(kLowerBone).translation[0], 4.5f);
}

TEST_F(HeroAnimation, EmptyModelOrMissingClipsLeaveTheHeroValid) {
    // Declared before p because the World keeps pointers into it and so has to be destroyed first.
    PlayerAssets empty;
    PlacedWorld p;
    World& w = p.world;
    w.bind_player_assets(empty.hero_clips, empty);
    w.assets = &empty;
    p.ticks(40, pad_of(0, 1, 0x4000, 0x4000));
    EXPECT_TRUE(w.pose.empty());
    EXPECT_TRUE(std::isfinite(w.position[1]));

    // Now the clips are there but the skeleton is not: with no bones the pose stays empty.
    assets->hero_model.bones.clear();
    bind_synthetic_hero(w, *assets);
    p.ticks(40, pad_of(0, 1, 0x4000, 0x4000));
    EXPECT_TRUE(w.pose.empty());
}

}  // namespace
