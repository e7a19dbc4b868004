/*
 * Drives the hero along rails and checks the phases of the grind. Two polyline helpers come first:
 * one projects a point onto a rail, the other turns a travelled length back into a point. The
 * world tests attach rails, then tick with pad input or apply hits, and watch sub_state go from
 * ride to jump, cross, attack, a hit or fly_off. Attaching plays a loop sound, so tests that count
 * later sounds clear the event list first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "input/pad_state.h"
#include "math/vector.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr std::uint32_t kGrindLoop = 0x18f5f2be;

PadEdges pressed(std::uint32_t bits, float x = 0.0f) {
    PadEdges p;
    p.pad.buttons = bits;
    p.pressed = bits;
    p.left_x = x;
    return p;
}

// Three parallel rails along +z, 3 apart in x: the middle one first.
std::vector<Rail> three_rails(float length = 40.0f) {
    // The middle point splits each rail in two, so a hero near the start is not on the last
    // segment, where a crossing is refused.
    return {{{0, 0, 0}, {0, 0, length / 2}, {0, 0, length}},
            {{3, 0, 0}, {3, 0, length / 2}, {3, 0, length}},
            {{-3, 0, 0}, {-3, 0, length / 2}, {-3, 0, length}}};
}

void grind_tick(World& w, const PadEdges& pad = {}) { w.tick(pad, 0.0f, kDt, true); }

TEST(GrindPolyline, ProjectionAndPointAlong) {
    const Rail line{{0, 0, 0}, {0, 0, 4}, {0, 0, 4}, {4, 0, 4}};
    float arc = -1.0f;
    std::uint64_t seg = 99;
    EXPECT_NEAR(project_on_polyline(line, {1, 0, 2}, arc, seg), 1.0f, 1e-6);
    EXPECT_NEAR(arc, 2.0f, 1e-6);
    EXPECT_EQ(seg, 0u);
    // The result is the squared distance: the nearest point is (3, 0, 4), so 2 x 2 + 1 x 1 = 5.
    // Arc is 4 + 0 + 3 = 7.
    EXPECT_NEAR(project_on_polyline(line, {3, 2, 5}, arc, seg), 5.0f, 1e-6);
    EXPECT_NEAR(arc, 7.0f, 1e-6);  // the zero-length segment adds nothing
    EXPECT_EQ(seg, 2u);
    arc = -1.0f;
    // One point makes no segment: 1e30 is returned and arc keeps its old value.
    EXPECT_EQ(project_on_polyline(Rail{{1, 1, 1}}, {0, 0, 0}, arc, seg), 1e30f);
    EXPECT_EQ(arc, -1.0f);

    bool past = true;
    Float3 p = point_along_polyline(line, 6.0f, seg, past);
    EXPECT_FALSE(past);
    EXPECT_EQ(seg, 2u);
    EXPECT_NEAR(p[0], 2.0f, 1e-6);
    p = point_along_polyline(line, -3.0f, seg, past);
    EXPECT_EQ(p, (Float3{0, 0, 0}));
    // The polyline is 8 long, so 9 lies beyond it; seg stays at the last segment.
    p = point_along_polyline(line, 9.0f, seg, past);
    EXPECT_TRUE(past);
    EXPECT_EQ(seg, 2u);
    EXPECT_NEAR(p[0], 6.0f, 1e-6);  // 2 past the last point
}

TEST(Grind, AttachNeedsARailOfTwoPointsAndHealth) {
    World w;
    w.attach_grind_rail({{{0, 0, 0}}}, 0.2f);
    EXPECT_EQ(w.move_state, kMoveIdle);
    EXPECT_TRUE(w.audio_events.empty());
    w.health = 0;
    w.attach_grind_rail(three_rails(), 0.2f);
    EXPECT_EQ(w.move_state, kMoveIdle);
    w.health = 10;
    // Attaching takes the rail listed first and starts at the projection of the position, here 4
    // along z; the 0.5 sideways offset does not count in progress.
    w.position = {0.5f, 0, 4};
    w.swimming = 1;
    w.attach_grind_rail(three_rails(), 0.25f);
    EXPECT_EQ(w.move_state, kMoveGrind);
    EXPECT_EQ(w.grind.sub_state, GrindMove::ride);
    // The cooldown counts ticks, not seconds: a single tick takes it to 59.
    EXPECT_EQ(w.grind.hit_cooldown, 60.0f);
    EXPECT_NEAR(w.grind.progress, 4.0f, 1e-6);
    EXPECT_EQ(w.grind.direction, (Float3{0, 0, 1}));
    EXPECT_EQ(w.grind.rails.size(), 3u);
    EXPECT_EQ(w.swimming, 0);
    EXPECT_EQ(w.grounded, 1);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kGrindLoop);
    EXPECT_EQ(w.audio_events[0].release, 0);
}

TEST(Grind, RideEasesAlongTheRail) {
    World w;
    w.attach_grind_rail(three_rails(), 0.2f);
    grind_tick(w);
    // Target z 0.2: c1 = 0.04, then c2 = 0.16 x 0.2 - 0.016 = 0.016.
    EXPECT_NEAR(w.position[2], 0.056f, 1e-6);
    // Velocity is the distance moved in the tick divided by kDt, not the ride speed.
    EXPECT_NEAR(w.velocity[2], 0.056f * 30.0f, 1e-4);
    EXPECT_EQ(w.grind.hit_cooldown, 59.0f);
    EXPECT_NEAR(w.state_time, kDt, 1e-7);
    for (int i = 0; i < 60; ++i) grind_tick(w);
    // Progress itself is not eased: 61 ticks x 0.2 = 12.2, well short of the rail's length of 40.
    EXPECT_NEAR(w.grind.progress, 61 * 0.2f, 1e-3);
    EXPECT_NEAR(w.position[2], w.grind.progress, 1.0f);  // the easing lags behind
    EXPECT_NEAR(w.velocity[2], 0.2f * 30.0f, 0.05f);
    EXPECT_EQ(w.heading, 0.0f);
}

TEST(Grind, JumpInPlaceLastsFiftyTicks) {
    World w;
    w.attach_grind_rail(three_rails(), 0.2f);
    w.audio_events.clear();
    grind_tick(w, pressed(kPadA));
    EXPECT_EQ(w.grind.sub_state, GrindMove::jump);
    EXPECT_EQ(w.grind.jumps, 1u);
    EXPECT_EQ(w.grind.clip, 69);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundJump);
    EXPECT_NEAR(w.position[1], 0.16f, 1e-6);
    grind_tick(w, pressed(kPadA));  // ignored in the air
    EXPECT_EQ(w.grind.jumps, 1u);
    // Two ticks have already run. The limit of 100 makes a jump that does not end fail instead of
    // hanging.
    int ticks = 2;
    while (w.grind.sub_state == GrindMove::jump && ticks < 100) {
        grind_tick(w);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 51, 1);
    EXPECT_EQ(w.grind.sub_state, GrindMove::ride);
    EXPECT_EQ(w.grind.clip, 66);
    ASSERT_FALSE(w.audio_events.empty());
    EXPECT_EQ(w.audio_events.back().sound_id, 0xbed6cb15u);
}

TEST(Grind, LeaningJumpCrossesToTheRailOnThatSide) {
    struct Case {
        float stick;
        int rail;
    };
    // Facing +z, left is +x.
    const Case cases[] = {{-1.0f, 1}, {1.0f, 2}, {0.0f, 0}};
    for (const Case& c : cases) {
        World w;
        w.position = {0, 0, 2};
        w.attach_grind_rail(three_rails(), 0.2f);
        grind_tick(w, pressed(kPadA, c.stick));
        EXPECT_EQ(w.grind.rail, c.rail);
        EXPECT_EQ(w.grind.sub_state, c.rail == 0 ? GrindMove::jump : GrindMove::cross);
        EXPECT_EQ(w.grind.switches, c.rail == 0 ? 0u : 1u);
        // Long enough to finish the jump, short enough to stay on the rail: 2 + 121 x 0.2 is about
        // 26 of 40.
        for (int i = 0; i < 120; ++i) grind_tick(w);
        EXPECT_EQ(w.grind.sub_state, GrindMove::ride);
        EXPECT_NEAR(w.position[0], w.grind.rails[c.rail][0][0], 0.05f);
    }
}

TEST(Grind, NoCrossingToARailBehindTooFarOrAtItsLastSegment) {
    std::vector<Rail> rails{{{0, 0, 0}, {0, 0, 40}},
                            {{3, 0, 0}, {3, 0, 40}},                   // reached at its last segment
                            {{8, 0, 0}, {8, 0, 20}, {8, 0, 40}},       // beyond 6
                            {{2, 0, 40}, {2, 0, 20}, {2, 0, 0}}};      // runs the other way
    World w;
    w.position = {0, 0, 2};
    w.attach_grind_rail(std::move(rails), 0.2f);
    // The stick picks the +x side, where the other rails lie. Each is refused for its own reason,
    // so the press becomes a jump in place.
    grind_tick(w, pressed(kPadA, -1.0f));
    EXPECT_EQ(w.grind.sub_state, GrindMove::jump);
    EXPECT_EQ(w.grind.rail, 0);
}

TEST(Grind, WrenchAttackReturnsToRidingAfterTheClip) {
    World w;
    w.attach_grind_rail(three_rails(), 0.2f);
    w.audio_events.clear();
    grind_tick(w, pressed(kPadX));
    EXPECT_EQ(w.grind.sub_state, GrindMove::attack);
    EXPECT_EQ(w.grind.attacks, 1u);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, 0x09b077b5u);
    int ticks = 1;
    while (w.grind.sub_state == GrindMove::attack && ticks < 100) {
        grind_tick(w);
        ++ticks;
    }
    // Without clips the duration is 0.5: back once state_time x 1.5 reaches it (10 ticks).
    EXPECT_NEAR(ticks, 11, 1);
    EXPECT_EQ(w.grind.clip, 66);
}

TEST(Grind, FlyingOffTheEndKeepsTheRideSpeedAndFalls) {
    World w;
    w.attach_grind_rail({{{0, 0, 0}, {0, 0, 4}}}, 0.2f);
    int ticks = 0;
    while (w.grind.sub_state != GrindMove::fly_off && ticks < 200) {
        grind_tick(w);
        ++ticks;
    }
    ASSERT_EQ(w.grind.sub_state, GrindMove::fly_off);
    EXPECT_GT(w.position[2], 4.0f);  // only once past the last point
    EXPECT_EQ(w.grind.leave_velocity[1], 0.0f);
    EXPECT_GT(w.grind.leave_velocity[2], 0.1f);
    ASSERT_FALSE(w.audio_events.empty());
    EXPECT_EQ(w.audio_events.back().sound_id, kGrindLoop);
    EXPECT_EQ(w.audio_events.back().release, 1);
    // The state stays kMoveGrind while the hero flies off, with jumps ignored. fell_off turns 1
    // some ticks later, and leave_grind_rail then ends the state.
    EXPECT_EQ(w.move_state, kMoveGrind);
    grind_tick(w, pressed(kPadA));  // ignored
    EXPECT_EQ(w.grind.jumps, 0u);
    for (int i = 0; i < 40 && !w.grind.fell_off; ++i) grind_tick(w);
    EXPECT_EQ(w.grind.fell_off, 1);
    w.leave_grind_rail();
    EXPECT_EQ(w.move_state, kMoveIdle);
    EXPECT_TRUE(w.grind.rails.empty());
}

TEST(Grind, HitsPushBackDamageAndTheLastOneKills) {
    World w;
    w.position = {0, 0, 10};
    w.health = 3;
    w.attach_grind_rail(three_rails(), 0.2f);
    w.audio_events.clear();
    // The cooldown of 60 from attaching does not stop this hit, nor do the 14 ticks left stop the
    // next one, so a caller that wants the pause must check the cooldown itself.
    w.hit_on_grind_rail(0, 0.0f, 1);
    EXPECT_EQ(w.grind.sub_state, GrindMove::bomb_hit);
    // Back speed is per tick. A second argument of 0 gives 0.133, and 1 gives twice that further
    // down.
    EXPECT_NEAR(w.grind.back_speed, 0.13333334f, 1e-7);
    EXPECT_EQ(w.grind.clip, 19);
    EXPECT_EQ(w.health, 2u);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, 0x2b583bc3u);
    const float before = w.grind.progress;
    grind_tick(w, pressed(kPadA));  // input ignored while knocked back
    EXPECT_NEAR(w.grind.progress, before - 0.13333334f, 1e-5);
    EXPECT_EQ(w.grind.hit_cooldown, 14.0f);
    EXPECT_EQ(w.grind.jumps, 0u);

    // An unknown kind counts as a bomb.
    w.hit_on_grind_rail(9, 1.0f, 0);
    EXPECT_EQ(w.grind.sub_state, GrindMove::bomb_hit);
    EXPECT_NEAR(w.grind.back_speed, 0.26666668f, 1e-7);

    w.audio_events.clear();
    // A gate stops the hero without pushing back: back speed is 0 even with 5 as the second
    // argument.
    w.hit_on_grind_rail(1, 5.0f, 1);
    EXPECT_EQ(w.grind.sub_state, GrindMove::gate_hit);
    EXPECT_EQ(w.grind.back_speed, 0.0f);
    EXPECT_EQ(w.health, 1u);
    ASSERT_EQ(w.audio_events.size(), 2u);
    EXPECT_EQ(w.audio_events[0].sound_id, 0x0a653cd9u);
    EXPECT_EQ(w.audio_events[1].sound_id, 0x15c067feu);
    for (int i = 0; i < 60 && w.grind.sub_state == GrindMove::gate_hit; ++i) grind_tick(w);
    EXPECT_EQ(w.grind.sub_state, GrindMove::ride);

    w.audio_events.clear();
    // Damage 5 meets health 1. Health stops at 0 and damage_taken adds just the health lost: 1 + 0
    // + 1 + 1 = 3.
    w.hit_on_grind_rail(0, 0.0f, 5);
    EXPECT_EQ(w.health, 0u);
    EXPECT_EQ(w.damage_taken, 3u);
    EXPECT_EQ(w.move_state, kMoveDeath);
    EXPECT_TRUE(w.grind.rails.empty());
    // The order is hit sound, loop release, killed sound; without the release the grind loop would
    // have no end event.
    ASSERT_EQ(w.audio_events.size(), 3u);
    EXPECT_EQ(w.audio_events[1].sound_id, kGrindLoop);
    EXPECT_EQ(w.audio_events[1].release, 1);
    EXPECT_EQ(w.audio_events[2].sound_id, kSoundKilled);
}

TEST(Grind, HugeRailsKeepTheHeroFinite) {
    World w;
    // Close to the largest float, about 3.4e38, so a difference such as big - (-big) overflows to
    // infinity. The second rail adds a NaN, and the jump pressed every seventh tick leans to one
    // side to try a crossing.
    const float big = 3e38f;
    w.attach_grind_rail({{{0, 0, 0}, {0, 0, big}, {big, big, -big}}, {{1, 0, 0}, {NAN, 0, 1}, {2, 2, 2}}}, 1e30f);
    for (int i = 0; i < 100; ++i) {
        grind_tick(w, pressed(i % 7 == 0 ? kPadA : 0, -1.0f));
        ASSERT_TRUE(is_finite(w.position));
        ASSERT_TRUE(is_finite(w.velocity));
    }
}

}  // namespace
}  // namespace pel
