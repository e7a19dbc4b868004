#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "math/vector.h"
#include "pilot/pilot.h"
#include "pilot_mesh.h"

namespace pel {
namespace {

using test::MeshBuilder;
using test::world_on;

// A floor split by a wall at x = 0.6 with a gap at z > 1.9 (the cells of z 2.5).
MeshBuilder wall_with_gap() {
    MeshBuilder b;
    b.floor(-10, 10, -3, 3, 0);
    b.wall_x(0.6f, -4, 1.9f, -1, 3);
    return b;
}

std::uint32_t node_near(const Pilot& p, float x, float z) { return *p.nearest_node({x, 0.02f, z}, 1.0f); }

TEST(PilotRoutes, RouteRunsThroughTheGapOverLinkedNodes) {
    const World w = world_on(wall_with_gap(), {-5, 0, 0});
    Pilot p("tour");
    p.build_grid(w);
    ASSERT_TRUE(p.find_route({-5, 0, 0}, {5, 0, 0}));
    EXPECT_EQ(p.routes, 1u);
    EXPECT_EQ(p.cursor, 0u);
    ASSERT_EQ(p.route_points.size(), p.route_nodes.size());
    EXPECT_EQ(p.route_nodes.front(), node_near(p, -5, 0));
    EXPECT_EQ(p.route_nodes.back(), node_near(p, 5, 0));
    for (std::size_t i = 0; i + 1 < p.route_nodes.size(); ++i) {
        const auto& links = p.nodes[p.route_nodes[i]].links;
        EXPECT_NE(std::find(links.begin(), links.end(), p.route_nodes[i + 1]), links.end());
        EXPECT_EQ(p.route_points[i][0], p.nodes[p.route_nodes[i]].x);
    }
    bool through_gap = false;
    for (const Float3& q : p.route_points) through_gap |= q[2] > 2.0f && std::fabs(q[0]) < 1.3f;
    EXPECT_TRUE(through_gap);

    // The same search gives the same route.
    const std::vector<std::uint32_t> first = p.route_nodes;
    ASSERT_TRUE(p.find_route({-5, 0, 0}, {5, 0, 0}));
    EXPECT_EQ(p.route_nodes, first);
}

TEST(PilotRoutes, BlockedNodesAreAvoidedButABlockedGoalIsEntered) {
    const World w = world_on(wall_with_gap(), {-5, 0, 0});
    Pilot p("tour");
    p.build_grid(w);
    p.blocked_nodes.set(node_near(p, 0, 2.5f), 30);
    p.blocked_nodes.set(node_near(p, 1.25f, 2.5f), 30);
    EXPECT_FALSE(p.find_route({-5, 0, 0}, {5, 0, 0}));
    EXPECT_TRUE(p.route_points.empty());
    EXPECT_TRUE(p.route_nodes.empty());
    EXPECT_EQ(p.routes, 0u);

    // The blocked node itself as the goal.
    ASSERT_TRUE(p.find_route({-5, 0, 0}, {0, 0, 2.5f}));
    EXPECT_EQ(p.route_nodes.back(), node_near(p, 0, 2.5f));
    for (std::size_t i = 0; i + 1 < p.route_nodes.size(); ++i)
        EXPECT_FALSE(p.blocked_nodes.contains(p.route_nodes[i]));

    // Blocks run out as they are aged.
    p.blocked_nodes.age(29.5f);
    EXPECT_FALSE(p.find_route({-5, 0, 0}, {5, 0, 0}));
    p.blocked_nodes.age(0.5f);
    EXPECT_TRUE(p.blocked_nodes.entries.empty());
    EXPECT_TRUE(p.find_route({-5, 0, 0}, {5, 0, 0}));
}

TEST(PilotRoutes, EndsNeedANodeNearby) {
    const World w = world_on(wall_with_gap(), {-5, 0, 0});
    Pilot p("tour");
    p.build_grid(w);
    // The last row of nodes lies at z 2.5.
    EXPECT_FALSE(p.find_route({-5, 0, 0}, {5, 0, 9.5f}));  // 7 away: not within 7 of the goal
    EXPECT_TRUE(p.find_route({-5, 0, 0}, {5, 0, 9.0f}));
    EXPECT_FALSE(p.find_route({-5, 0, 8}, {5, 0, 0}));    // none within 4 of the start
}

TEST(PilotRoutes, NextWaypointWalksTheCursorAndLooksAhead) {
    World w = world_on(wall_with_gap(), {-5, 0, 0});
    Pilot p("tour");
    EXPECT_EQ(p.next_waypoint(w), w.position);  // no route: stand
    p.build_grid(w);
    ASSERT_TRUE(p.find_route({-5, 0, 0}, {5, 0, 0}));
    // The start node is within 0.9; the next points are in clear view and close, so up to
    // two are skipped.
    const Float3 first = p.next_waypoint(w);
    EXPECT_EQ(p.cursor, 3u);
    EXPECT_EQ(first, p.route_points[3]);
    // Past the wall the view is blocked: no look-ahead through it.
    w.position = {-0.4f, 0, -1.0f};
    p.cursor = 0;
    Pilot q("tour");
    q.route_points = {{-0.4f, 0.02f, -1.0f}, {1.25f, 0.02f, -1.25f}, {2.5f, 0.02f, -1.25f}};
    EXPECT_EQ(q.next_waypoint(w), q.route_points[1]);
    EXPECT_EQ(q.cursor, 1u);
    // A point too high above the hero is not looked ahead to.
    q.route_points = {{-3, 0.02f, 0}, {-2.5f, 0.6f, 0}, {-2, 0.02f, 0}};
    q.cursor = 0;
    w.position = {-5, 0, 0};
    EXPECT_EQ(q.next_waypoint(w), q.route_points[0]);
    // Past the end: the last point.
    w.position = {-2, 0, 0};
    q.cursor = 0;
    q.route_points = {{-2.5f, 0.02f, 0}, {-2.2f, 0.02f, 0}};
    EXPECT_EQ(q.next_waypoint(w), q.route_points[1]);
    EXPECT_EQ(q.cursor, 2u);
}

TEST(PilotRoutes, SteeringSetsOnlyTheLeftStick) {
    struct Row {
        float heading, yaw, gain;
        std::uint8_t x, y;
    };
    const Row rows[] = {
        {0, 0, 1, 128, 1},                  // full forward
        {kPi / 2, 0, 1, 1, 128},            // 90 degrees to the left of the camera
        {0, kPi / 2, 1, 255, 128},
        {kPi, 0, 1, 128, 255},
        {1.0f, 1.0f, 0.12f, 128, 112},      // 128 - 15.24, truncated
        {0.3f, 0, 0.5f, 109, 67},           // 128 - 63.5 sin 0.3, 128 - 63.5 cos 0.3
        {0, 0, 3, 128, 0},                  // clamped
        {0, 0, -3, 128, 255},
        {NAN, 0, 1, 128, 128},              // no number: centred
        {INFINITY, 0, 1, 128, 128},
        {0, 0, NAN, 128, 128},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.heading);
        PadState pad;
        pad.buttons = 0x4000;
        pad.right_x = 7;
        Pilot::steer_toward(pad, r.heading, r.yaw, r.gain);
        EXPECT_EQ(pad.left_x, r.x);
        EXPECT_EQ(pad.left_y, r.y);
        EXPECT_EQ(pad.buttons, 0x4000u);
        EXPECT_EQ(pad.right_x, 7);
        EXPECT_EQ(pad.right_y, 128);
    }
}

}  // namespace
}  // namespace pel
