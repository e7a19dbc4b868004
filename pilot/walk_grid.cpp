#include <algorithm>
#include <cmath>

#include "pilot/pilot.h"
#include "pilot/pilot_math.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kWalkableY = 0.65f;
constexpr float kGroundLift = 0.02f;

// round(v / cell) half away from zero, as a cell coordinate; a value beyond the
// coordinates (or not a number) lands on the outermost cell (or cell 0).
std::int32_t cell_of(float v) {
    const float c = std::round(v / kPilotCellSize);
    if (!(c == c)) return 0;
    if (c >= 2147483520.0f) return 2147483520;
    if (c <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(c);
}

std::uint64_t key_of(std::int64_t cx, std::int64_t cz) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(cz));
}

bool has_link(const PilotNode& from, std::uint32_t to) {
    return std::find(from.links.begin(), from.links.end(), to) != from.links.end();
}

void link(PilotNode& from, std::uint32_t to) {
    if (!has_link(from, to)) from.links.push_back(to);
}

}  // namespace

std::uint64_t pilot_cell_key(float x, float z) { return key_of(cell_of(x), cell_of(z)); }

std::pair<std::uint32_t, bool> Pilot::node_at_cell(const Float3& point) {
    std::vector<std::uint32_t>& cell = cells[pilot_cell_key(point[0], point[2])];
    for (const std::uint32_t i : cell)
        if (std::fabs(nodes[i].y - point[1]) < 0.5f) return {i, false};
    const auto index = static_cast<std::uint32_t>(nodes.size());
    nodes.push_back({point[0], point[1], point[2], {}});
    cell.push_back(index);
    return {index, true};
}

void Pilot::build_grid(const World& world) {
    grid_built = true;
    nodes.clear();
    cells.clear();
    nodes.reserve(kPilotMaxNodes + 8);
    cells.reserve(kPilotMaxNodes + 8);
    const CollisionMesh& mesh = world.collision;
    const float hx = world.position[0], hy = world.position[1], hz = world.position[2];
    const RayHit ground = mesh.ray_cast({hx, hy + 1.0f, hz}, {hx, hy - 2.0f, hz});
    if (!ground.hit || ground.normal[1] < kWalkableY) {
        grid_node_count = nodes.size();
        return;
    }
    grid_queue.clear();
    grid_queue.push_back(node_at_cell({ground.point[0], ground.point[1] + kGroundLift, ground.point[2]}).first);
    static constexpr std::int32_t kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (std::size_t head = 0; head < grid_queue.size() && nodes.size() < kPilotMaxNodes; ++head) {
        const std::uint32_t n = grid_queue[head];
        const float nx = nodes[n].x, y = nodes[n].y, nz = nodes[n].z;
        const std::int64_t cx = cell_of(nx), cz = cell_of(nz);
        // Every column ray and clearance cast of this node stays inside this box (the casts
        // rise at most 0.55 + 1.1 + 0.3 above the node), so they are answered from the
        // triangles met by it; one that strays is passed to the whole mesh.
        const float west = static_cast<float>(cx - 1) * kPilotCellSize, east = static_cast<float>(cx + 1) * kPilotCellSize;
        const float south = static_cast<float>(cz - 1) * kPilotCellSize, north = static_cast<float>(cz + 1) * kPilotCellSize;
        grid_patch.gather(mesh, {std::min(nx, west) - 0.35f, y - 1.55f, std::min(nz, south) - 0.35f},
                          {std::max(nx, east) + 0.35f, y + 2.0f, std::max(nz, north) + 0.35f});
        for (const auto& d : kNeighbours) {
            const float colx = static_cast<float>(cx + d[0]) * kPilotCellSize;
            const float colz = static_cast<float>(cz + d[1]) * kPilotCellSize;
            if (pilot_math::horizontal(colx - hx, colz - hz) > kPilotGridRadius) continue;
            const RayHit hit = grid_patch.ray_cast({colx, y + 0.45f + 0.8f, colz}, {colx, y - 1.5f, colz});
            if (!hit.hit || hit.normal[1] < kWalkableY) continue;
            const float g = hit.point[1] + kGroundLift;
            const float step = g - y;
            if (step > 0.55f || step < -1.5f) continue;
            // A node that is already there and already linked as this step would link it
            // needs no clearance casts: they could change nothing.
            const auto cell = cells.find(pilot_cell_key(hit.point[0], hit.point[2]));
            if (cell != cells.end()) {
                const auto same = std::find_if(cell->second.begin(), cell->second.end(),
                                               [&](std::uint32_t i) { return std::fabs(nodes[i].y - g) < 0.5f; });
                if (same != cell->second.end() &&
                    (*same == n || (has_link(nodes[n], *same) && (step <= -0.55f || has_link(nodes[*same], n)))))
                    continue;
            }
            bool blocked = false;
            for (const float h : {0.75f, 1.1f}) {
                if (grid_patch.sphere_blocked({nx, y + h, nz}, {hit.point[0], g + h, hit.point[2]}, 0.3f, 0.999f)) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) continue;
            const auto [m, created] = node_at_cell({hit.point[0], g, hit.point[2]});
            if (m == n) continue;
            link(nodes[n], m);
            if (step > -0.55f) link(nodes[m], n);
            if (created) grid_queue.push_back(m);
        }
    }
    grid_node_count = nodes.size();
    // The route buffers take the grid's size now rather than during play.
    route_cost.reserve(nodes.size());
    route_parent.reserve(nodes.size());
    route_points.reserve(nodes.size());
    route_nodes.reserve(nodes.size());
    route_heap.reserve(2 * nodes.size());
}

std::optional<std::uint32_t> Pilot::nearest_node(const Float3& p, float radius) const {
    if (!(radius > 0.0f)) return std::nullopt;
    // The pilot asks for a few metres; the scan stays bounded whatever the radius.
    const auto r = static_cast<std::int64_t>(std::ceil(std::min(radius / kPilotCellSize, 64.0f)));
    const std::int64_t cx = cell_of(p[0]), cz = cell_of(p[2]);
    std::optional<std::uint32_t> best;
    float best_cost = radius;
    for (std::int64_t x = cx - r; x <= cx + r; ++x) {
        for (std::int64_t z = cz - r; z <= cz + r; ++z) {
            const auto it = cells.find(key_of(x, z));
            if (it == cells.end()) continue;
            for (const std::uint32_t i : it->second) {
                const PilotNode& n = nodes[i];
                const float cost = pilot_math::horizontal(n.x - p[0], n.z - p[2]) + 0.5f * std::fabs(n.y - p[1]);
                if (cost < best_cost) {
                    best_cost = cost;
                    best = i;
                }
            }
        }
    }
    return best;
}

}  // namespace pel
