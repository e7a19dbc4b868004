/*
 * Finds a way over the walk grid and turns it into stick positions. A search fills route_nodes and
 * route_points in parallel and resets the cursor; next_waypoint then moves that cursor forward as
 * the hero advances, and steer_toward converts the resulting heading for the pad. A new search
 * discards the old route even when it fails.
 */
#include <algorithm>
#include <cmath>

#include "pilot/pilot.h"
#include "pilot/pilot_math.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kUnreached = 1e30f;
constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

Float3 position_of(const PilotNode& n) { return {n.x, n.y, n.z}; }

// Min-heap order: the smaller key first, then the smaller index.
bool heap_after(const std::pair<float, std::uint32_t>& a, const std::pair<float, std::uint32_t>& b) {
    // The standard heap keeps its greatest element on top, so the comparison is reversed. Settling
    // ties by index makes equal costs come out in a fixed order.
    return a.first > b.first || (a.first == b.first && a.second > b.second);
}

// A stick byte from 128 - 127 * gain * v, clamped; a value that is not a number leaves the stick centred.
std::uint8_t stick_byte(float gain, float v) {
    const float b = 128.0f - 127.0f * gain * v;
    if (!(b == b)) return kPadStickCentre;
    return static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
}

}  // namespace

// A* with straight-line distance as the estimate. Links cost their own length, so the estimate
// cannot exceed the true remainder.
bool Pilot::find_route(const Float3& from, const Float3& to) {
    route_points.clear();
    route_nodes.clear();
    cursor = 0;
    const std::optional<std::uint32_t> start = nearest_node(from, 4.0f);
    const std::optional<std::uint32_t> goal = nearest_node(to, 7.0f);
    if (!start || !goal) return false;
    const Float3 goal_point = position_of(nodes[*goal]);
    route_cost.assign(nodes.size(), kUnreached);
    route_parent.assign(nodes.size(), kNoParent);
    route_heap.clear();
    route_cost[*start] = 0.0f;
    route_heap.push_back({distance(position_of(nodes[*start]), goal_point), *start});
    route_pops = 0;
    while (!route_heap.empty() && route_pops < kPilotMaxRoutePops) {
        ++route_pops;
        std::pop_heap(route_heap.begin(), route_heap.end(), heap_after);
        const std::uint32_t e = route_heap.back().second;
        route_heap.pop_back();
        if (e == *goal) break;
        const Float3 ep = position_of(nodes[e]);
        for (const std::uint32_t m : nodes[e].links) {
            // The goal is exempt from blocking; otherwise a target standing on a blocked node
            // could not be reached.
            if (m != *goal && blocked_nodes.contains(m)) continue;
            const Float3 mp = position_of(nodes[m]);
            const float c = route_cost[e] + distance(ep, mp);
            if (c < route_cost[m]) {
                route_cost[m] = c;
                route_parent[m] = e;
                // A cheaper way pushes a second entry instead of changing the first. The outdated
                // one surfaces later, improves nothing, but still counts toward the pop limit.
                route_heap.push_back({c + distance(mp, goal_point), m});
                std::push_heap(route_heap.begin(), route_heap.end(), heap_after);
            }
        }
    }
    // If the pop limit ended the search, the goal may already have a cost; that route is used,
    // though it need not be the shortest.
    if (route_cost[*goal] >= 1e29f) return false;
    for (std::uint32_t n = *goal; n != kNoParent && route_nodes.size() < nodes.size(); n = route_parent[n])
        route_nodes.push_back(n);
    // Parents lead from goal to start, so the list is turned round to walking order.
    std::reverse(route_nodes.begin(), route_nodes.end());
    for (const std::uint32_t n : route_nodes) route_points.push_back(position_of(nodes[n]));
    ++routes;
    return true;
}

Float3 Pilot::next_waypoint(const World& world) {
    const Float3& h = world.position;
    while (cursor < route_points.size() && horizontal_distance(route_points[cursor], h) < 0.9f) ++cursor;
    // Up to two points are skipped per call to cut corners, each only if it is under 5 away,
    // within 0.5 in height and free of obstacles.
    for (int look = 0; look < 2; ++look) {
        if (cursor + 1 >= route_points.size()) break;
        const Float3& next = route_points[cursor + 1];
        if (!(std::fabs(next[1] - h[1]) <= 0.5f) || !(horizontal_distance(next, h) < 5.0f)) break;
        // With a radius of 0.3, the swept sphere's underside is 0.45 above the ground points, so
        // low steps do not block the shortcut.
        constexpr float kLift = 0.45f + 0.3f;
        const RayHit hit = world.collision.sphere_cast({h[0], h[1] + kLift, h[2]},
                                                       {next[0], next[1] + kLift, next[2]}, 0.3f);
        if (hit.hit && hit.fraction < 0.999f) break;
        ++cursor;
    }
    if (cursor < route_points.size()) return route_points[cursor];
    if (!route_points.empty()) return route_points.back();
    return h;
}

void Pilot::steer_toward(PadState& pad, float heading, float camera_yaw, float gain) {
    // Straight ahead at gain 1 gives x 128 and y 1; a heading a quarter turn to the positive side
    // gives x 1 and y 128.
    const float a = heading - camera_yaw;
    pad.left_x = stick_byte(gain, std::sin(a));
    pad.left_y = stick_byte(gain, std::cos(a));
}

}  // namespace pel
