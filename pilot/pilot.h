#pragma once
// The auto-pilot: a plan of timed steps, a walk grid flooded over the level's collision
// around the hero, A* routes over it, and per frame the pad that fights, tours and
// recovers when stuck. It only reads the world.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/pose_math.h"
#include "input/pad_state.h"
#include "world/collision_mesh.h"

namespace pel {

struct World;

struct PilotStep {
    std::string action;  // "combat", "tour" or "idle"
    float seconds = 0.0f;
};

struct PilotNode {
    float x = 0.0f;
    float y = 0.0f;  // ground height + 0.02
    float z = 0.0f;
    std::vector<std::uint32_t> links;  // nodes walkable from this one
};

// Keys with seconds left; entries run out as they are aged.
struct PilotTimers {
    std::vector<std::pair<std::uint64_t, float>> entries;  // sorted by key

    void set(std::uint64_t key, float seconds);
    bool contains(std::uint64_t key) const;
    void age(float dt);
};

inline constexpr float kPilotCellSize = 1.25f;
inline constexpr std::size_t kPilotMaxNodes = 24000;
inline constexpr float kPilotGridRadius = 90.0f;
inline constexpr std::uint32_t kPilotMaxRoutePops = 60000;

struct Pilot {
    // Plan.
    std::vector<PilotStep> steps;
    std::uint64_t step_index = 0;  // steps.size() once finished
    float step_clock = 0.0f;

    // Behaviour.
    float fight_clock = 0.0f;
    float wrench_timer = 0.0f;
    float dodge_timer = 0.0f;
    float strafe_sign = 1.0f;
    float strafe_timer = 0.0f;
    float view_pause = 0.0f;
    float off_grid_timer = 0.0f;
    std::uint32_t random_state = 7;
    std::uint32_t fire_counter = 0;

    // Grid.
    std::vector<PilotNode> nodes;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    bool grid_built = false;

    // Route.
    std::vector<Float3> route_points;
    std::vector<std::uint32_t> route_nodes;
    std::uint64_t cursor = 0;
    PilotTimers blocked_nodes;

    // Target.
    std::uint64_t target_index = 0;
    bool target_valid = false;
    float engaged_clock = 0.0f;
    float no_damage_clock = 0.0f;
    float lowest_health = 0.0f;
    PilotTimers enemy_blacklist;

    // Tour.
    Float3 tour_goal{};
    bool touring = false;

    // Progress.
    Float3 last_position{};
    Float3 stuck_reference{};
    bool positions_known = false;
    float stuck_window = 0.0f;
    float stuck_time = 0.0f;

    // Report.
    std::uint32_t engagements = 0;
    std::uint32_t wrench = 0;
    std::uint32_t dodges = 0;
    std::uint32_t stuck = 0;
    std::uint32_t routes = 0;
    std::uint32_t fire_frames = 0;
    std::uint64_t grid_node_count = 0;
    float travelled = 0.0f;
    std::string_view status = "starting";

    // Search buffers, kept between searches.
    std::vector<float> route_cost;
    std::vector<std::uint32_t> route_parent;
    std::vector<std::pair<float, std::uint32_t>> route_heap;
    std::vector<std::uint32_t> grid_queue;
    CollisionPatch grid_patch;  // the triangles around the node being expanded
    std::uint32_t route_pops = 0;  // heap entries taken by the last search

    // Parses the plan; throws std::runtime_error with the plan message, or the float
    // conversion's std::invalid_argument / std::out_of_range.
    explicit Pilot(std::string_view plan);

    // The node of the point's cell within 0.5 in height, else a new one (second: created).
    std::pair<std::uint32_t, bool> node_at_cell(const Float3& point);
    void build_grid(const World& world);
    std::optional<std::uint32_t> nearest_node(const Float3& point, float radius) const;
    bool find_route(const Float3& from, const Float3& to);
    Float3 next_waypoint(const World& world);
    static void steer_toward(PadState& pad, float heading, float camera_yaw, float gain);

    // A new level was loaded: the grid, routes, blocked nodes and targets of the
    // old one are dropped, and the next frame builds the new level's grid.
    void new_level();

    // One frame: the pad to use in place of the player's input.
    PadState think(const World& world, float camera_yaw, float dt);
    // "<action>: <status>", or "finished: <status>" after the last step.
    std::string status_text() const;
    // The summary line printed at shutdown, with its line feed.
    std::string report_line() const;

  private:
    float draw();
    void drop_target();
    bool combat(PadState& pad, const World& world, float camera_yaw, float dt, bool& moved);
    void tour(PadState& pad, const World& world, float camera_yaw, float dt, bool combat_step, bool& moved);
    void bookkeeping(PadState& pad, const World& world, float dt, bool moved);
    void block_nodes_around(std::uint32_t node);
};

// The cell key of a point: cell x in the high 32 bits, cell z in the low.
std::uint64_t pilot_cell_key(float x, float z);

}  // namespace pel
