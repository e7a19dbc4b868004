// The pilot's frame on small worlds that stand still: only the pilot's own clocks move.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "pilot/pilot.h"
#include "pilot_mesh.h"

namespace pel {
namespace {

using test::MeshBuilder;
using test::world_on;

constexpr float kFrame = 1.0f / 30.0f;

World arena() {
    MeshBuilder b;
    b.floor(-30, 30, -30, 30, 0);
    return world_on(b, {0, 0, 0});
}

Enemy enemy_at(float x, float z, EnemyState state = EnemyState::idle, float health = 10) {
    Enemy e;
    e.position = {x, 0, z};
    e.state = state;
    e.health = health;
    return e;
}

TEST(PilotThink, IdlePlanHoldsTheStickThenFinishes) {
    const World w = arena();
    Pilot p("idle:5");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(p.think(w, 0, 0.5f), PadState{}) << i;
        EXPECT_EQ(p.status_text(), i < 9 ? "idle: idle" : "finished: idle");
    }
    EXPECT_EQ(p.step_index, 1u);
    EXPECT_TRUE(p.grid_built);  // the grid is built whatever the step
    EXPECT_EQ(p.think(w, 0, 0.5f), PadState{});
    EXPECT_EQ(p.status_text(), "finished: idle");
    EXPECT_EQ(p.travelled, 0.0f);
}

TEST(PilotThink, TargetChoiceWeighsAwakeEnemiesAndSkipsTheDead) {
    struct Case {
        const char* name;
        std::vector<Enemy> enemies;
        float floor_far;  // the floor runs from z -5 to this, x -5 to 5
        bool chosen;
        std::uint64_t target;
    };
    Enemy inactive = enemy_at(3, 0);
    inactive.inactive = 1;
    const Case cases[] = {
        {"chasing 80 away scores 32", {enemy_at(0, 80, EnemyState::chase)}, 85, true, 0},
        {"idle 80 away scores 80", {enemy_at(0, 80)}, 85, false, 0},
        {"idle 10 against chasing 20", {enemy_at(1, 10), enemy_at(0, 20, EnemyState::chase)}, 30, true, 1},
        {"a tie keeps the first", {enemy_at(0, 4, EnemyState::attack), enemy_at(0, -4, EnemyState::alert)}, 30, true, 0},
        {"dead, no health and inactive", {enemy_at(3, 0, EnemyState::dead), enemy_at(2, 0, EnemyState::idle, 0), inactive, enemy_at(0, 9)}, 30, true, 3},
        {"no grid node near it", {enemy_at(0, 25, EnemyState::chase)}, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder b;
        b.floor(-5, 5, -5, c.floor_far, 0);
        World w = world_on(b, {0, 0, 0});
        w.enemies = c.enemies;
        Pilot p("combat:10");
        p.think(w, 0, kFrame);
        EXPECT_EQ(p.target_valid, c.chosen);
        EXPECT_EQ(p.engagements, c.chosen ? 1u : 0u);
        if (c.chosen) EXPECT_EQ(p.target_index, c.target);
        else EXPECT_TRUE(p.status == "looking for enemies" || p.status == "no route found");  // the tour rules
    }
}

TEST(PilotThink, ATargetThatDiesIsReplacedInTheSameFrame) {
    World w = arena();
    w.enemies = {enemy_at(0, 5), enemy_at(0, 8)};
    Pilot p("combat:10");
    p.think(w, 0, kFrame);
    ASSERT_EQ(p.target_index, 0u);
    w.enemies[0].health = 0;
    p.think(w, 0, kFrame);
    EXPECT_TRUE(p.target_valid);
    EXPECT_EQ(p.target_index, 1u);
    EXPECT_EQ(p.engagements, 2u);
    EXPECT_EQ(p.lowest_health, 10.0f);
}

TEST(PilotThink, FireRhythmWhileFacingTheTarget) {
    World w = arena();
    w.enemies = {enemy_at(0, 5)};  // straight ahead, in the shooting range
    Pilot p("combat:10");
    std::string pattern;
    for (int i = 0; i < 12; ++i) {
        const PadState pad = p.think(w, 0, kFrame);
        pattern += (pad.buttons & 0x2000) ? 'F' : '.';
        EXPECT_EQ(pad.buttons & ~0x2000u, 0u);
        EXPECT_EQ(pad.left_x, 128);
        EXPECT_EQ(pad.left_y, 112);  // the small turning push, gain 0.12
        EXPECT_EQ(p.status, "fighting");
    }
    EXPECT_EQ(pattern, "FF...FFF...F");
    EXPECT_EQ(p.fire_frames, 6u);
    // Facing away, nothing is fired and the counter stays.
    w.heading = 1.0f;
    EXPECT_EQ(p.think(w, 0, kFrame).buttons, 0u);
    EXPECT_EQ(p.fire_counter, 12u);
    // Beyond 9 the turn is stronger.
    w.enemies[0].position = {0, 0, 10};
    EXPECT_EQ(p.think(w, 0, kFrame).left_y, 64);  // 128 - 63.5
}

TEST(PilotThink, WrenchAtMeleeRangeEveryThirdOfASecond) {
    World w = arena();
    w.enemies = {enemy_at(1.5f, 0)};  // to the right
    Pilot p("combat:10");
    std::string pattern;
    for (int i = 0; i < 9; ++i) {
        const PadState pad = p.think(w, 0, 0.125f);
        pattern += (pad.buttons & 0x8000) ? 'W' : '.';
        EXPECT_EQ(pad.left_x, 112);  // turning in place toward +x: 128 - 15.24
        EXPECT_EQ(pad.left_y, 128);
    }
    EXPECT_EQ(pattern, "..W..W..W");
    EXPECT_EQ(p.wrench, 3u);
}

TEST(PilotThink, StrafesAwayFromADrop) {
    // The floor ends 1 to the left of the hero (-x); the target lies ahead (+z).
    for (const float sign : {1.0f, -1.0f}) {
        MeshBuilder b;
        b.floor(-1, 30, -30, 30, 0);
        World w = world_on(b, {0, 0, 0});
        w.enemies = {enemy_at(0, 5)};
        Pilot p("combat:10");
        p.fight_clock = 2.0f;  // the strafe phase
        p.strafe_sign = sign;
        const PadState pad = p.think(w, 0, kFrame);
        // Either way it strafes toward +x, heading +pi/2: 128 - 127 x 0.9.
        EXPECT_EQ(p.strafe_sign, 1.0f);
        EXPECT_EQ(pad.left_x, 13);
        EXPECT_EQ(pad.left_y, 128);
        EXPECT_EQ(pad.buttons, 0u);
    }
}

TEST(PilotThink, DodgesHostileShotsOnlyOnTheGroundAndNotTooOften) {
    World w = arena();
    w.enemies = {enemy_at(0, 5)};
    Projectile shot;
    shot.hostile = 1;
    shot.position = {0, 0.9f, 3};  // 3 from the chest
    Projectile friendly = shot;
    friendly.hostile = 0;
    w.projectiles = {friendly, shot};
    Pilot p("combat:30");
    p.fight_clock = 2.0f;  // strafing: no fire button in the way
    w.grounded = 0;
    for (int i = 0; i < 45; ++i) EXPECT_EQ(p.think(w, 0, kFrame).buttons & 0x4000, 0u) << i;  // 1.5 s in the air
    w.grounded = 1;
    EXPECT_NE(p.think(w, 0, kFrame).buttons & 0x4000, 0u);
    EXPECT_EQ(p.dodges, 1u);
    int frames = 1;
    while ((p.think(w, 0, 0.125f).buttons & 0x4000) == 0) ++frames;
    EXPECT_EQ(p.dodges, 2u);
    EXPECT_EQ(frames, 10);  // the next dodge needs more than 1.2 s
}

TEST(PilotThink, WalkingIntoAWallJumpsThenBlocksTheNodesAndChoosesAnotherGoal) {
    World w = arena();  // the hero never moves: every touring frame is stuck
    Pilot p("tour:60");
    std::vector<int> jumps;
    for (int frame = 1; frame <= 108; ++frame) {
        if (p.think(w, 0, kFrame).buttons & 0x4000) jumps.push_back(frame);
        ASSERT_EQ(p.status, "touring");
    }
    EXPECT_EQ(jumps, (std::vector<int>{36, 72, 108}));  // every 1.2 s
    EXPECT_EQ(p.stuck, 1u);                            // after the third window
    EXPECT_FALSE(p.touring);
    EXPECT_TRUE(p.route_points.empty());
    EXPECT_FALSE(p.blocked_nodes.entries.empty());
    const std::uint32_t routes = p.routes;
    p.think(w, 0, kFrame);
    EXPECT_TRUE(p.touring);  // a new goal at once
    EXPECT_EQ(p.routes, routes + 1);
    for (std::size_t i = 0; i + 1 < p.route_nodes.size(); ++i) EXPECT_FALSE(p.blocked_nodes.contains(p.route_nodes[i]));
}

TEST(PilotThink, TourGoalsArePausedAtAndNeedNineNodes) {
    World w = arena();
    Pilot p("tour:60");
    p.think(w, 0, kFrame);
    ASSERT_TRUE(p.touring);
    const float away = std::hypot(p.tour_goal[0], p.tour_goal[2]);
    EXPECT_GT(away, 15.0f);
    EXPECT_LT(away, 55.0f);
    // Arriving: a view pause is drawn and a new goal chosen in the same frame.
    w.position = {p.tour_goal[0], 0, p.tour_goal[2]};
    const Float3 reached = p.tour_goal;
    p.think(w, 0, kFrame);
    EXPECT_GE(p.view_pause, 0.6f);
    EXPECT_LT(p.view_pause, 1.4f);
    EXPECT_NE(p.tour_goal, reached);
    EXPECT_EQ(p.think(w, 0, kFrame), PadState{});
    EXPECT_EQ(p.status, "taking in the view");

    // A grid of 8 nodes never gives a goal.
    MeshBuilder b;
    b.floor(-1.8f, 0.6f, -1.8f, 3.0f, 0);  // cells -1..0 in x, -1..2 in z
    World tiny = world_on(b, {0, 0, 0});
    Pilot q("tour:60");
    EXPECT_EQ(q.think(tiny, 0, kFrame), PadState{});
    EXPECT_EQ(q.nodes.size(), 8u);
    EXPECT_EQ(q.status, "no route found");
    EXPECT_EQ(q.routes, 0u);
}

TEST(PilotThink, AFarRespawnDropsTheRouteAndTheTarget) {
    World w = arena();
    w.enemies = {enemy_at(0, 20)};
    Pilot p("combat:30");
    p.think(w, 0, kFrame);
    ASSERT_TRUE(p.target_valid);
    ASSERT_FALSE(p.route_points.empty());  // closing in
    EXPECT_EQ(p.status, "closing on an enemy");
    w.position = {-20, 0, -20};
    w.enemies.clear();
    p.think(w, 0, kFrame);
    EXPECT_FALSE(p.target_valid);
    EXPECT_TRUE(p.route_points.empty());  // the tour route of this frame is dropped too
    EXPECT_FALSE(p.touring);
    EXPECT_FLOAT_EQ(p.travelled, 2.0f);  // at most 2 per frame
}

}  // namespace
}  // namespace pel
