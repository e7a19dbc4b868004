// Wrench combos, the slam, the thrown wrench and their hits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "authoring/col_writer.h"
#include "input/pad_state.h"
#include "math/vector.h"
#include "world/player_assets.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

// The tests' tick length. The clocks run faster than real time: one such step moves the combo
// clock from 0.72 to 0.7733 below, not to 0.7533.
constexpr float kSwingStep = 1.0f / 30.0f;

// Newly struck buttons count as held too, while those in `down` are held with no new edge:
// press(kPadX, kPadL2) is X struck with L2 already down.
PadEdges press(std::uint32_t pressed, std::uint32_t down = 0) {
    PadEdges p;
    p.pad.buttons = pressed | down;
    p.pressed = pressed;
    return p;
}

// A hero standing on a wide floor at y 0, facing +z, with one enemy type.
struct Wrench {
    std::unique_ptr<ActorAssets> actors = std::make_unique<ActorAssets>();
    World world;

    Wrench() {
        EnemyType type;
        type.radius = 0.5f;
        type.height = 1.0f;
        actors->enemy_types.push_back(type);
        // The world only borrows the assets. `actors` is declared before `world`, so it is
        // destroyed after it and the pointer stays good.
        world.actor_assets = actors.get();
        world.collision.build_from_terrain(authoring::make_col_model(
            {{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}, {50, 0, 50}}, {{0, 1, 2, 1}, {2, 1, 3, 1}}));
        // No tick has run yet to find the floor, so the hero is put on the ground by hand; the
        // slam test clears this again.
        world.grounded = 1;
    }
    std::size_t add_enemy(float x, float z) {
        Enemy e;
        e.position = {x, 0.0f, z};
        e.health = 100.0f;
        e.alert_radius = 0.0f;  // never wakes: a still target
        world.enemies.push_back(e);
        return world.enemies.size() - 1;
    }
    // A wall across +z at distance z, facing the hero.
    void add_wall(float z) {
        // The floor is passed again along with the wall, which uses vertices 4 to 7 and spans x
        // -10 to 10 and y -5 to 10.
        world.collision.build_from_terrain(authoring::make_col_model(
            {{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}, {50, 0, 50}, {-10, -5, z}, {10, -5, z}, {-10, 10, z},
             {10, 10, z}},
            {{0, 1, 2, 1}, {2, 1, 3, 1}, {4, 5, 6, 2}, {6, 5, 7, 2}}));
    }
};

TEST(WrenchCombo, QueueWindowsAndNextSwing) {
    struct Case {
        float clock;
        bool queued;
    };
    // The queue window takes in 0.7 itself and has closed by 1.1. Each case builds its own
    // fixture, so a queued swing cannot carry over to the next.
    for (const Case c : {Case{0.69f, false}, Case{0.7f, true}, Case{1.0f, true}, Case{1.1f, false}}) {
        Wrench w;
        w.world.start_wrench_combo(0);
        w.world.combo_time = c.clock;
        w.world.update_wrench_input(press(kPadX));
        EXPECT_EQ(w.world.combo_queued != 0, c.queued) << c.clock;
    }

    Wrench w;
    w.world.update_wrench_input(press(kPadX));
    EXPECT_EQ(w.world.combo_step, 0u);
    // The first swing enters its clip at 0.4, while a queued swing starts at 0, as checked below.
    EXPECT_FLOAT_EQ(w.world.combo_time, 0.4f);
    EXPECT_EQ(w.world.combo_swings, 1u);
    w.world.combo_time = 0.72f;
    w.world.update_wrench_input(press(kPadX));
    w.world.update_wrench_clocks(PadEdges{}, 0.0f, kSwingStep);  // 0.7733: not yet past 0.8
    EXPECT_EQ(w.world.combo_step, 0u);
    // A second step of 0.0533 takes the clock from 0.7733 to 0.8267, past 0.8, and the queued
    // swing takes over.
    w.world.update_wrench_clocks(PadEdges{}, 0.0f, kSwingStep);
    EXPECT_EQ(w.world.combo_step, 1u);
    EXPECT_EQ(w.world.combo_time, 0.0f);
    EXPECT_EQ(w.world.combo_swings, 2u);

    // Without a queued swing the combo ends at the clip's duration.
    w.world.combo_time = 0.88f;
    w.world.update_wrench_clocks(PadEdges{}, 0.0f, kSwingStep);
    // A negative clock means that no combo is running.
    EXPECT_LT(w.world.combo_time, 0.0f);
}

TEST(WrenchCombo, FirstSwingHurtsOnlyInItsWindowAndOncePerTarget) {
    Wrench w;
    const std::size_t e = w.add_enemy(0.0f, 1.0f);
    // The object shares the enemy's x and z, so one swing can reach both.
    w.world.object_targets.push_back({5, {0.0f, 0.65f, 1.0f}, 0.4f});
    w.world.start_wrench_combo(0);
    // 0.5 is before the first swing's hit window and 0.6 is inside it.
    w.world.combo_time = 0.5f;
    w.world.resolve_wrench_hits();
    EXPECT_EQ(w.world.enemies[e].health, 100.0f);
    EXPECT_TRUE(w.world.object_hits.empty());
    w.world.combo_time = 0.6f;
    w.world.resolve_wrench_hits();
    // The repeated call must add nothing: health stays at 99 and the object keeps one hit.
    w.world.resolve_wrench_hits();
    EXPECT_EQ(w.world.enemies[e].health, 99.0f);
    ASSERT_EQ(w.world.object_hits.size(), 1u);
    EXPECT_EQ(w.world.object_hits[0].kind, kHitWrenchCombo);
    // One impact for the enemy and one for the object.
    EXPECT_EQ(w.world.impacts, 2u);

    // The next swing may hit again, with no window.
    w.world.start_wrench_combo(1);
    // At 0.05 the first swing would still be harmless. The second hit also needs
    // start_wrench_combo to forget the targets already struck.
    w.world.combo_time = 0.05f;
    w.world.resolve_wrench_hits();
    EXPECT_EQ(w.world.enemies[e].health, 98.0f);
    EXPECT_EQ(w.world.object_hits.size(), 2u);
}

TEST(WrenchSlam, RisesFallsLandsAndHitsHarder) {
    Wrench w;
    w.world.position = {0.0f, 1.0f, 0.0f};
    w.world.grounded = 0;
    // X pressed off the ground starts a slam instead of a combo.
    w.world.tick(press(kPadX), 0.0f, kSwingStep, true);
    EXPECT_EQ(w.world.slams, 1u);
    EXPECT_EQ(w.world.slam_phase, SlamPhase::rising);
    EXPECT_GT(w.world.velocity[1], 0.0f);
    int ticks = 0;
    while (w.world.slam_phase != SlamPhase::landed && ticks < 200) {
        w.world.tick(PadEdges{}, 0.0f, kSwingStep, true);
        ++ticks;
    }
    ASSERT_EQ(w.world.slam_phase, SlamPhase::landed);
    EXPECT_EQ(w.world.slam_landings, 1u);
    EXPECT_NEAR(w.world.position[1], 0.0f, 0.01f);

    // The enemy is added only after the landing, so nothing earlier in the slam can have hurt it
    // and the hit below is the only one measured.
    const std::size_t e = w.add_enemy(0.0f, 0.9f);
    w.world.swing_enemy_hits.clear();
    w.world.resolve_wrench_hits();
    // The slam takes 1.6, against 1 for a combo swing.
    EXPECT_NEAR(w.world.enemies[e].health, 98.4f, 1e-4f);
    // `ticks` carries on from the fall, so 400 bounds the whole slam.
    while (w.world.slam_phase != SlamPhase::none && ticks < 400) {
        w.world.tick(PadEdges{}, 0.0f, kSwingStep, true);
        ++ticks;
    }
    EXPECT_EQ(w.world.slam_phase, SlamPhase::none);
}

TEST(WrenchThrow, FliesOutAndBackHittingEachEnemyTwice) {
    Wrench w;
    const std::size_t e = w.add_enemy(0.0f, 3.0f);
    w.world.tick(press(kPadX, kPadL2), 0.0f, kSwingStep, true);
    EXPECT_EQ(w.world.wrench_throws, 1u);
    int release = 0;
    // After nine steps in all the clock is at 0.4 + 9 x 2.3 / 30 = 1.09, still short of 1.1; the
    // tenth lets go.
    while (w.world.wrench_out == 0 && release < 40) {
        w.world.tick(PadEdges{}, 0.0f, kSwingStep, true);
        ++release;
    }
    ASSERT_EQ(w.world.wrench_out, 1);
    EXPECT_EQ(release, 9);  // the press tick and nine more: 0.4 + 10 x 2.3 / 30 passes 1.1
    const Float3 origin = w.world.throw_origin;
    // The far end lies about 5.85 ahead of the release point, so the enemy at z 3 is passed on
    // both legs.
    EXPECT_NEAR(w.world.throw_target[2] - origin[2], 6.0f - 0.15372f, 1e-4f);
    EXPECT_NEAR(w.world.throw_target[0] - origin[0], -0.15374f, 1e-4f);

    float farthest = 0.0f;
    int flight = 0;
    while (w.world.wrench_out != 0 && flight < 200) {
        w.world.tick(PadEdges{}, 0.0f, kSwingStep, true);
        farthest = std::max(farthest, w.world.wrench_position[2]);
        ++flight;
    }
    EXPECT_EQ(w.world.wrench_out, 0);
    EXPECT_LE(flight, 94);
    EXPECT_NEAR(farthest, w.world.throw_target[2], 0.05f);
    EXPECT_EQ(w.world.enemies[e].health, 98.0f);  // out and back
    // Two hits leave 3 here, so the value is not a plain hit count.
    EXPECT_EQ(w.world.throw_enemy_hits[e], 3);
    EXPECT_FLOAT_EQ(w.world.throw_time, 2.6666667f);  // the catch
}

TEST(WrenchThrow, AWallTurnsTheWrenchAroundAndAResetRemovesIt) {
    Wrench w;
    w.add_wall(2.5f);
    // One step of 2.3 / 30 takes 1.05 to about 1.127, past the release at 1.1, without playing the
    // start of the throw.
    w.world.throw_time = 1.05f;
    w.world.update_wrench_clocks(PadEdges{}, 0.0f, kSwingStep);
    ASSERT_EQ(w.world.wrench_out, 1);
    int ticks = 0;
    while (w.world.throw_progress < 0.5f && ticks < 100) {
        // Only the wrench is moved, so the hero and the throw clock stand still.
        w.world.update_thrown_wrench(kSwingStep);
        ++ticks;
    }
    // 47 is half of the 94 ticks allowed for a full flight in the test above.
    EXPECT_LT(ticks, 47);  // turned before the far end
    // The wrench turns while its centre is still 0.29 or more short of the wall, below z 2.21.
    EXPECT_LT(w.world.wrench_position[2], 2.5f - 0.29f);
    EXPECT_GE(w.world.impacts, 1u);
    const Float3 turned = w.world.wrench_position;
    w.world.update_thrown_wrench(kSwingStep);
    EXPECT_LT(w.world.wrench_position[2], turned[2]);  // coming back

    // The reset comes in mid-flight, so it has to remove the wrench as well as stop the clock.
    w.world.reset_attack_state();
    EXPECT_EQ(w.world.wrench_out, 0);
    EXPECT_LT(w.world.throw_time, 0.0f);
}

TEST(WrenchThrow, EaseIsZeroAtTheEndsAndOneAtTheMiddle) {
    EXPECT_EQ(throw_ease(0.0f), 0.0f);
    EXPECT_EQ(throw_ease(1.0f), 0.0f);
    EXPECT_EQ(throw_ease(0.5f), 1.0f);
    // A straight ramp would give 0.5 here; 0.75 shows that the wrench slows towards the far end.
    EXPECT_FLOAT_EQ(throw_ease(0.25f), 0.75f);
    // NaN equals nothing, not even itself, so this passes only if the ease turns it into a real 0.
    EXPECT_EQ(throw_ease(std::nanf("")), 0.0f);
}

}  // namespace
}  // namespace pel
