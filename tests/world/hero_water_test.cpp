// Wading, swimming, entering and leaving the water.
#include <gtest/gtest.h>

#include <vector>

#include "authoring/demo_world.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;
namespace demo = pel::authoring;

struct StateTrace {
    std::vector<HeroMoveState> states;
    void add(HeroMoveState s) {
        if (states.empty() || states.back() != s) states.push_back(s);
    }
};

TEST(HeroWater, WadesTheStripThenSwimsThePoolThenJumpsOut) {
    PlacedWorld p(true);
    World& w = p.world;
    ASSERT_EQ(w.has_water, 1);
    EXPECT_EQ(w.water_surface, demo::kDemoWaterSurface);
    w.position = {19, 0.005f, 0};
    const PadEdges toward_pool = pad_of(-1, 0);  // +x with the camera at 0
    StateTrace trace;
    p.tick(toward_pool);
    trace.add(w.move_state);
    EXPECT_EQ(w.wading, 0);  // the water is level with the floor: not above the feet by 0.05
    // Into the strip, 0.3 deep: wading at 3.5.
    while (w.position[0] < 22 && trace.states.size() < 10) {
        p.tick(toward_pool);
        trace.add(w.move_state);
    }
    EXPECT_EQ(w.wading, 1);
    EXPECT_EQ(w.swimming, 0);
    EXPECT_EQ(w.move_state, kMoveWade);
    EXPECT_FLOAT_EQ(w.velocity[0], 3.5f);
    // Over the pool's edge: deep water, swimming at 3.2 with one splash.
    int splashes = 0;
    for (int i = 0; i < 90 && !w.swimming; ++i) {
        p.tick(toward_pool);
        trace.add(w.move_state);
        for (const AudioEvent& e : w.audio_events) splashes += e.sound_id == kSoundSplash;
    }
    ASSERT_EQ(w.swimming, 1);
    EXPECT_EQ(splashes, 1);
    EXPECT_EQ(w.water_entries, 1u);
    EXPECT_EQ(w.move_state, kMoveSwim);
    EXPECT_FLOAT_EQ(w.velocity[0], 3.2f);
    EXPECT_EQ(w.wading, 0);
    // Floating up to the surface, then treading water without the stick.
    p.ticks(60, toward_pool);
    EXPECT_EQ(w.swimming, 1);
    EXPECT_NEAR(w.position[1], demo::kDemoWaterSurface, 0.15f);
    p.tick();
    EXPECT_EQ(w.move_state, kMoveTreadWater);

    // Jumping out: 7.5 up, 0.5 s in which the hero cannot swim again.
    p.tick(pad_of(0, 0, 0, 0x4000));
    EXPECT_EQ(w.swimming, 0);
    EXPECT_EQ(w.move_state, kMoveWaterJumpOut);
    EXPECT_FLOAT_EQ(w.jump_out_time, 0.5f);
    EXPECT_FLOAT_EQ(w.velocity[1], 7.5f - 22.0f * kTick);
    EXPECT_EQ(w.jump_count, 1u);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundSplash);
    // Run, the short drop into the strip, wading, the drop into the pool, swimming.
    const std::vector<HeroMoveState> expected = {kMoveRun, kMoveFall, kMoveWade, kMoveFall, kMoveSwim};
    EXPECT_EQ(trace.states, expected);
}

TEST(HeroWater, BelowTheSurfaceTestHasHysteresis) {
    PlacedWorld p(true);
    const World& w = p.world;
    EXPECT_TRUE(w.is_below_water_surface({0, 0.03f, 0}, true));
    EXPECT_FALSE(w.is_below_water_surface({0, 0.03f, 0}, false));
    EXPECT_TRUE(w.is_below_water_surface({0, -0.05f, 0}, false));
    EXPECT_FALSE(w.is_below_water_surface({0, NAN, 0}, true));
    PlacedWorld dry;
    EXPECT_FALSE(dry.world.is_below_water_surface({0, -50, 0}, true));
}

}  // namespace
