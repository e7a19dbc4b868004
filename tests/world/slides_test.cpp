/*
 * Tests the slide ride on small worlds with hand-made paths and a fixed time step. attach_slide
 * takes over the hero's movement state; from then on tick moves him along the path, switches to a
 * glide-out when little of the path is left, and returns him to idle with the slide cleared.
 * Expected positions are worked out by hand from the easing, and a world has ground only where
 * add_floor has put it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/vector.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kSlideStep = 1.0f / 30.0f;

// A floor at y = 0 under the whole test area.
void add_floor(World& w, float y) {
    // Two triangles that share a diagonal make a 400 by 400 square at height y, centred on the
    // origin.
    const float s = 200.0f;
    w.collision.triangles.push_back({{-s, y, -s}, {-s, y, s}, {s, y, s}, {0, 1, 0}, {-s, y, -s}, {s, y, s}, 0});
    w.collision.triangles.push_back({{-s, y, -s}, {s, y, s}, {s, y, -s}, {0, 1, 0}, {-s, y, -s}, {s, y, s}, 0});
}

TEST(Slide, AttachIsRefusedWhenSlidingScriptedDeadOrShort) {
    const std::vector<Float3> path{{0, 0, 0}, {0, 0, 20}};
    const std::vector<Float3> one{{0, 0, 0}};
    struct Case {
        HeroMoveState state;
        std::uint32_t health;
        bool single_point;
        bool attaches;
    };
    const Case cases[] = {
        {kMoveIdle, 10, false, true},     {kMoveRun, 10, false, true}, {kMoveSlide, 10, false, false},
        {kMoveScripted, 10, false, false}, {kMoveScriptedUse, 10, false, false}, {kMoveIdle, 0, false, false},
        {kMoveIdle, 10, true, false},
    };
    for (const Case& c : cases) {
        World w;
        w.move_state = c.state;
        w.health = c.health;
        // Velocity and jump kind start away from zero so that an accepted attach can be seen to
        // clear them.
        w.velocity = {1, 2, 3};
        w.jump_kind = 4;
        w.attach_slide(c.single_point ? std::span<const Float3>(one) : std::span<const Float3>(path), 0.5f);
        // A hero who was already sliding is still in kMoveSlide after the refusal, so the state
        // alone would look like an attach. The starting state is ruled out here, and the idle
        // phase below shows that no ride began.
        EXPECT_EQ(w.move_state == kMoveSlide && c.state != kMoveSlide, c.attaches) << c.state;
        EXPECT_EQ(w.slide.phase, c.attaches ? SlidePhase::following : SlidePhase::idle);
        if (c.attaches) {
            EXPECT_EQ(w.slide.speed, 0.5f);
            EXPECT_EQ(w.slide.points.size(), 2u);
            EXPECT_EQ(w.velocity, (Float3{}));
            EXPECT_EQ(w.jump_kind, 0u);
        }
    }
}

TEST(Slide, FirstTickEasesTowardThePathPoint) {
    World w;
    w.heading = 0.0f;
    const std::vector<Float3> path{{0, 0, 0}, {0, 0, 20}};
    w.attach_slide(path, 0.4f);
    w.tick({}, 0.0f, kSlideStep, true);
    // Target (0, 0, 0.4): c1 = 0.04, then c2 = (0.36 x 0.1) - 0.04 x 0.2 = 0.028.
    EXPECT_NEAR(w.position[2], 0.068f, 1e-6);
    EXPECT_NEAR(w.slide.position_rate[2], 0.028f, 1e-6);
    // The velocity is per second, the step over the tick's length: 0.068 x 30 = 2.04.
    EXPECT_NEAR(w.velocity[2], 0.068f * 30.0f, 1e-4);
    EXPECT_EQ(w.slide.phase, SlidePhase::following);
    EXPECT_EQ(w.grounded, 1);
    EXPECT_NEAR(w.state_time, kSlideStep, 1e-7);
    EXPECT_TRUE(w.audio_events.empty());
}

TEST(Slide, DirectionFollowsAClimbingPathAndTiltsTheHero) {
    World w;
    const std::vector<Float3> path{{0, 0, 0}, {0, 10, 10}, {0, 10, 60}};
    w.attach_slide(path, 0.4f);
    for (int i = 0; i < 10; ++i) w.tick({}, 0.0f, kSlideStep, true);
    EXPECT_GT(w.slide.direction[1], 0.3f);
    EXPECT_NEAR(length(w.slide.direction), 1.0f, 1e-5);
    // A climb gives a negative tilt: a direction with y = 0.5 would tilt him by about -0.52.
    EXPECT_NEAR(w.tilt, -std::asin(w.slide.direction[1]), 1e-5);
    EXPECT_NEAR(w.heading, std::atan2(w.slide.direction[0], w.slide.direction[2]), 1e-5);
}

TEST(Slide, ShortPathGlidesOutAndDropsTheHeroOnTheGround) {
    World w;
    add_floor(w, -1.0f);
    w.heading = 1.5707964f;  // facing +x, while the path runs along +z
    const std::vector<Float3> path{{0, 0, 0}, {0, 0.5f, 5}};
    w.attach_slide(path, 0.4f);
    w.tick({}, 0.0f, kSlideStep, true);
    ASSERT_EQ(w.slide.phase, SlidePhase::gliding_out);  // shorter than 6: the glide-out starts at once
    // Six along the smoothed direction (still the heading) at the last point's height.
    EXPECT_NEAR(w.slide.exit_point[0], 6.0f, 1e-5);
    EXPECT_NEAR(w.slide.exit_point[1], 0.5f, 1e-6);
    EXPECT_NEAR(w.slide.exit_point[2], 0.0f, 1e-5);
    // Gain 0.05 toward x = 6: c1 = 0.3, c2 = 5.7 x 0.05 - 0.06 = 0.225.
    EXPECT_NEAR(w.position[0], 0.525f, 1e-5);
    int ticks = 1;
    while (w.move_state == kMoveSlide && ticks < 1000) {
        w.tick({}, 0.0f, kSlideStep, true);
        ++ticks;
    }
    ASSERT_EQ(w.move_state, kMoveIdle);
    EXPECT_EQ(w.slide.phase, SlidePhase::idle);
    EXPECT_TRUE(w.slide.points.empty());
    EXPECT_EQ(w.tilt, 0.0f);
    EXPECT_EQ(w.velocity, (Float3{}));
    EXPECT_NEAR(w.position[0], 6.0f, 0.3f);  // stops once the steps drop below 0.01
    // He leaves the glide at about y = 0.5, so the drop is 1.5.
    EXPECT_NEAR(w.position[1], -1.0f, 1e-5);  // dropped onto the floor within 3 below
}

TEST(Slide, WithoutGroundTheHeroStaysAtTheGlideOutHeight) {
    World w;
    // About 8.2 long, more than the 6 under which the path above went straight into its glide-out.
    const std::vector<Float3> path{{0, 0, 0}, {0, 2, 8}};
    w.attach_slide(path, 0.4f);
    for (int i = 0; i < 1000 && w.move_state == kMoveSlide; ++i) w.tick({}, 0.0f, kSlideStep, true);
    ASSERT_EQ(w.move_state, kMoveIdle);
    EXPECT_NEAR(w.position[1], 2.0f, 0.1f);
}

TEST(Slide, HugeAndNonFinitePathsKeepTheHeroFinite) {
    World w;
    // Just under the largest float, about 3.4e38, so squaring it for a length overflows to
    // infinity.
    const float big = 3e38f;
    const std::vector<Float3> path{{0, 0, 0}, {big, -big, big}, {NAN, 0, 0}};
    w.attach_slide(path, 1e30f);
    for (int i = 0; i < 200 && w.move_state == kMoveSlide; ++i) {
        w.tick({}, 0.0f, kSlideStep, true);
        ASSERT_TRUE(is_finite(w.position));
        ASSERT_TRUE(is_finite(w.velocity));
        ASSERT_TRUE(std::isfinite(w.heading));
    }
}

}  // namespace
}  // namespace pel
