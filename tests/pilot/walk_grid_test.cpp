#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "authoring/collision_field.h"
#include "pilot/pilot.h"
#include "pilot_mesh.h"

namespace pel {
namespace {

using test::MeshBuilder;
using test::world_on;

bool linked(const Pilot& p, std::uint32_t from, std::uint32_t to) {
    const auto& l = p.nodes[from].links;
    return std::find(l.begin(), l.end(), to) != l.end();
}

// The node of the cell (cx, cz) nearest in height to y, or -1.
std::int64_t node_of_cell(const Pilot& p, int cx, int cz, float y) {
    const auto it = p.cells.find(pilot_cell_key(cx * kPilotCellSize, cz * kPilotCellSize));
    if (it == p.cells.end()) return -1;
    for (const std::uint32_t i : it->second)
        if (std::fabs(p.nodes[i].y - y) < 0.3f) return i;
    return -1;
}

// The flood written out plainly over the mesh's own queries, every column and clearance cast
// made, for comparison with the build.
void plain_build(Pilot& p, const World& w) {
    p.nodes.clear();
    p.cells.clear();
    const CollisionMesh& mesh = w.collision;
    const float hx = w.position[0], hy = w.position[1], hz = w.position[2];
    const RayHit ground = mesh.ray_cast({hx, hy + 1.0f, hz}, {hx, hy - 2.0f, hz});
    if (!ground.hit || ground.normal[1] < 0.65f) return;
    std::vector<std::uint32_t> queue = {p.node_at_cell({ground.point[0], ground.point[1] + 0.02f, ground.point[2]}).first};
    const int order[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (std::size_t head = 0; head < queue.size() && p.nodes.size() < kPilotMaxNodes; ++head) {
        const std::uint32_t n = queue[head];
        const float nx = p.nodes[n].x, y = p.nodes[n].y, nz = p.nodes[n].z;
        const auto cx = static_cast<std::int64_t>(std::round(nx / kPilotCellSize));
        const auto cz = static_cast<std::int64_t>(std::round(nz / kPilotCellSize));
        for (const auto& d : order) {
            const float colx = static_cast<float>(cx + d[0]) * kPilotCellSize;
            const float colz = static_cast<float>(cz + d[1]) * kPilotCellSize;
            if (std::sqrt((colx - hx) * (colx - hx) + (colz - hz) * (colz - hz)) > kPilotGridRadius) continue;
            const RayHit hit = mesh.ray_cast({colx, y + 0.45f + 0.8f, colz}, {colx, y - 1.5f, colz});
            if (!hit.hit || hit.normal[1] < 0.65f) continue;
            const float g = hit.point[1] + 0.02f;
            if (g - y > 0.55f || g - y < -1.5f) continue;
            bool blocked = false;
            for (const float h : {0.75f, 1.1f}) {
                const RayHit c = mesh.sphere_cast({nx, y + h, nz}, {hit.point[0], g + h, hit.point[2]}, 0.3f);
                blocked = blocked || (c.hit && c.fraction < 0.999f);
            }
            if (blocked) continue;
            const auto [m, created] = p.node_at_cell({hit.point[0], g, hit.point[2]});
            if (m == n) continue;
            if (!linked(p, n, m)) p.nodes[n].links.push_back(m);
            if (g - y > -0.55f && !linked(p, m, n)) p.nodes[m].links.push_back(n);
            if (created) queue.push_back(m);
        }
    }
}

// Same nodes in the same order, at the same bits, with the same links in the same order.
void expect_same_grid(const Pilot& got, const Pilot& want) {
    ASSERT_EQ(got.nodes.size(), want.nodes.size());
    for (std::size_t i = 0; i < want.nodes.size(); ++i) {
        const PilotNode &a = got.nodes[i], &b = want.nodes[i];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.x), std::bit_cast<std::uint32_t>(b.x)) << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.y), std::bit_cast<std::uint32_t>(b.y)) << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.z), std::bit_cast<std::uint32_t>(b.z)) << i;
        ASSERT_EQ(a.links, b.links) << i;
    }
    EXPECT_EQ(got.cells, want.cells);
}

TEST(PilotGrid, BuildMatchesThePlainFloodOverTheMeshQueries) {
    // Rough ground with walls, overhangs and step blocks, and the two decks at the node cap.
    authoring::CollisionFieldLayout layout;
    layout.cells = 80;
    layout.walls = 60;
    layout.overhangs = 30;
    layout.steps = 30;
    World field;
    field.collision.build_from_terrain(authoring::collision_field(layout).at(0));
    field.position = {40, authoring::collision_field_height(40, 40), 40};
    const World decks = world_on(test::two_decks(), {0, 0, 0});
    for (const World* w : std::initializer_list<const World*>{&field, &decks}) {
        Pilot got("tour"), want("tour");
        got.build_grid(*w);
        plain_build(want, *w);
        EXPECT_GT(want.nodes.size(), 4000u);
        expect_same_grid(got, want);
    }
}

TEST(PilotGrid, FlatFloorFillsEveryCellAroundTheHero) {
    MeshBuilder b;
    b.floor(-5, 5, -5, 5, 0);  // cells -4..4 in x and z have their centres on it
    const World w = world_on(b, {0.3f, 0, -0.2f});
    Pilot p("tour");
    p.build_grid(w);
    EXPECT_TRUE(p.grid_built);
    EXPECT_EQ(p.nodes.size(), 81u);
    EXPECT_EQ(p.grid_node_count, 81u);
    // The root stands under the hero, the others on the column centres, 0.02 above the ground.
    EXPECT_FLOAT_EQ(p.nodes[0].x, 0.3f);
    EXPECT_FLOAT_EQ(p.nodes[0].y, 0.02f);
    const std::int64_t corner = node_of_cell(p, 4, -4, 0.02f);
    ASSERT_GE(corner, 0);
    EXPECT_FLOAT_EQ(p.nodes[corner].x, 5.0f);
    EXPECT_FLOAT_EQ(p.nodes[corner].z, -5.0f);
    // Inside the floor every node links its eight neighbours both ways.
    const std::int64_t centre = node_of_cell(p, 1, 1, 0.02f);
    EXPECT_EQ(p.nodes[centre].links.size(), 8u);
    for (const std::uint32_t m : p.nodes[centre].links) EXPECT_TRUE(linked(p, m, static_cast<std::uint32_t>(centre)));
}

TEST(PilotGrid, SteepGroundUnderTheHeroGivesNoGrid) {
    MeshBuilder b;
    b.ramp(-5, 5, -5, 5, -7, 14);  // normal y = cos(atan(1.4)) = 0.58
    Pilot p("tour");
    p.build_grid(world_on(b, {0, 0, 0}));
    EXPECT_TRUE(p.grid_built);
    EXPECT_TRUE(p.nodes.empty());
    EXPECT_EQ(p.grid_node_count, 0u);
    // A gentler slope (normal y 0.71) is walked.
    MeshBuilder gentle;
    gentle.ramp(-5, 5, -5, 5, -5, 10);
    p.build_grid(world_on(gentle, {0, 0, 0}));
    EXPECT_GT(p.nodes.size(), 20u);
}

TEST(PilotGrid, TwoFloorsInOneCell) {
    Pilot p("tour");
    const auto [low, low_created] = p.node_at_cell({0.1f, 0.02f, 0.2f});
    const auto [high, high_created] = p.node_at_cell({0.3f, 3.02f, -0.1f});
    EXPECT_TRUE(low_created);
    EXPECT_TRUE(high_created);
    EXPECT_NE(low, high);
    EXPECT_EQ(p.cells[pilot_cell_key(0, 0)].size(), 2u);
    // 0.4 above the lower floor: the lower node, not a new one, and the nearest.
    const auto [again, created] = p.node_at_cell({0.5f, 0.42f, 0.5f});
    EXPECT_FALSE(created);
    EXPECT_EQ(again, low);
    EXPECT_EQ(p.nearest_node({0.1f, 0.42f, 0.2f}, 4), low);
    EXPECT_EQ(p.nearest_node({0.1f, 2.9f, 0.2f}, 4), high);
}

struct StepCase {
    float height;  // of the far floor against the hero's
    bool down;     // hero's floor links the far one
    bool up;       // the far floor links back
};

TEST(PilotGrid, LedgesAreLinkedOneWayAndStepsBothWaysOrNotAtAll) {
    const StepCase cases[] = {
        {-1.0f, true, false},  // a ledge is walked down, not back up
        {-1.4f, true, false},
        {-0.5f, true, true},   // a step down
        {0.5f, true, true},    // a step up
        {0.6f, false, false},  // too high a step
        {-1.6f, false, false}, // too deep a drop
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.height);
        MeshBuilder b;
        // The edge lies near the upper node, so the clearance casts pass over it.
        b.floor(-3, 0.2f, -3, 3, 0);
        b.floor(0.2f, 4, -3, 3, c.height);
        Pilot p("tour");
        p.build_grid(world_on(b, {0, 0, 0}));
        const std::int64_t here = node_of_cell(p, 0, 0, 0.02f);
        const std::int64_t there = node_of_cell(p, 1, 0, c.height + 0.02f);
        ASSERT_GE(here, 0);
        EXPECT_EQ(there >= 0, c.down);
        if (there < 0) continue;
        EXPECT_TRUE(linked(p, here, there));
        EXPECT_EQ(linked(p, there, here), c.up);
    }
}

TEST(PilotGrid, OverhangClearanceAndWalls) {
    // A ceiling 1.3 above the floor touches the 1.1 clearance sphere; 1.5 clears both.
    for (const float ceiling : {1.3f, 1.5f}) {
        SCOPED_TRACE(ceiling);
        MeshBuilder b;
        b.floor(-3, 4, -3, 3, 0);
        b.floor(0.625f, 4, -3, 3, ceiling, false);
        Pilot p("tour");
        p.build_grid(world_on(b, {0, 0, 0}));
        const std::int64_t here = node_of_cell(p, 0, 0, 0.02f);
        const std::int64_t under = node_of_cell(p, 1, 0, 0.02f);
        EXPECT_EQ(under >= 0, ceiling > 1.4f);
        if (under >= 0) {
            EXPECT_TRUE(linked(p, here, under));
        }
    }
    // A wall stops the flood: nothing beyond it.
    MeshBuilder b;
    b.floor(-3, 6, -3, 3, 0);
    b.wall_x(1.9f, -4, 4, -1, 3);
    Pilot p("tour");
    p.build_grid(world_on(b, {0, 0, 0}));
    for (const PilotNode& n : p.nodes) EXPECT_LT(n.x, 1.9f);
    EXPECT_EQ(p.nodes.size(), 4u * 5u);  // cells -2..1 in x, -2..2 in z
}

TEST(PilotGrid, RadiusAndNodeCapBoundTheFlood) {
    Pilot p("tour");
    p.build_grid(world_on(test::two_decks(), {0, 0, 0}));
    // The cap stops the queue at 24,000 nodes; the last expansion may add up to eight more.
    EXPECT_GE(p.nodes.size(), kPilotMaxNodes);
    EXPECT_LE(p.nodes.size(), kPilotMaxNodes + 8);
    MeshBuilder small;
    small.floor(-100, 100, -4, 4, 0);
    p.build_grid(world_on(small, {0, 0, 0}));
    float far = 0;
    for (const PilotNode& n : p.nodes) far = std::max(far, std::fabs(n.x));
    EXPECT_FLOAT_EQ(far, 90.0f);  // column 72 lies at 90; 73 at 91.25 is beyond the radius
}

TEST(PilotGrid, NearestNodeCostsHeightByHalfAndStaysStrictlyInsideTheRadius) {
    Pilot p("tour");
    p.node_at_cell({0, 0, 0});
    p.node_at_cell({3.75f, 0, 0});  // 3.75 away
    p.node_at_cell({0, 2.0f, 2.5f});  // cost 2.5 + 1.0
    EXPECT_EQ(p.nearest_node({1.0f, 0, 0}, 4), 0u);
    EXPECT_EQ(p.nearest_node({0.4f, 1.9f, 2.5f}, 4), 2u);
    // 3.75 is inside radius 4, 4.0 is not, even though its cell is scanned.
    EXPECT_EQ(p.nearest_node({0, 0, -3.75f}, 4), 0u);
    EXPECT_FALSE(p.nearest_node({0, 0, -4.0f}, 4).has_value());
    EXPECT_FALSE(p.nearest_node({-3.0f, 0.0f, -2.7f}, 4).has_value());
    // Equal costs keep the first node scanned: cell x runs in the outer loop.
    EXPECT_EQ(p.nearest_node({1.875f, 0, 0}, 4), 0u);
    EXPECT_FALSE(p.nearest_node({NAN, 0, 0}, 4).has_value());
}

}  // namespace
}  // namespace pel
