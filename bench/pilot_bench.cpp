// The auto-pilot: the walk grid built at its cap, the worst route search, and one frame's
// think over a 40-second combat on demo level 01 (mean and worst, the grid-building frame
// apart, with the heap allocations per frame once the buffers have their size; wall-clock
// and processor time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

#include "alloc_count.h"
#include "authoring/collision_field.h"
#include "demo_image.h"
#include "large_terrain.h"
#include "pilot/pilot.h"
#include "tests/pilot/pilot_mesh.h"
#include "tools/level_session.h"

namespace {

using namespace pel;

World& terrain_world() {
    static World w = [] {
        World w;
        w.collision = bench::large_terrain_mesh();
        const float x = 150, z = 200;  // the middle of the terrain
        w.position = {x, authoring::collision_field_height(x, z), z};
        return w;
    }();
    return w;
}

void BM_PilotGridBuild(benchmark::State& state, bool decks) {
    static World deck_world = test::world_on(test::two_decks(), {0, 0, 0});
    const World& w = decks ? deck_world : terrain_world();
    Pilot p("tour");
    for (auto _ : state) {
        p.build_grid(w);
        benchmark::DoNotOptimize(p.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(p.grid_node_count);
}
BENCHMARK_CAPTURE(BM_PilotGridBuild, large_terrain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PilotGridBuild, two_decks_at_cap, true)->Unit(benchmark::kMillisecond);

// A route to the hero's node from the far side of the grid, with every node around it
// blocked: the goal cannot be reached and the search runs until nothing is left or the pop
// limit. On the large terrain the nodes stand at many heights, so entries are improved and
// taken again.
void BM_PilotWorstRoute(benchmark::State& state, bool decks) {
    static const World deck_world = test::world_on(test::two_decks(), {0, 0, 0});
    const World& w = decks ? deck_world : terrain_world();
    Pilot p("tour");
    p.build_grid(w);
    const Float3 goal{p.nodes[0].x, p.nodes[0].y, p.nodes[0].z};
    for (std::uint32_t i = 1; i < p.nodes.size(); ++i)
        if (std::hypot(p.nodes[i].x - goal[0], p.nodes[i].z - goal[2]) < 3.0f) p.blocked_nodes.set(i, 30);
    const Float3 start{p.nodes.back().x, p.nodes.back().y, p.nodes.back().z};
    bool found = false;
    for (auto _ : state) found = p.find_route(start, goal);
    state.counters["nodes"] = static_cast<double>(p.nodes.size());
    state.counters["pops"] = p.route_pops;
    state.counters["found"] = found;
}
BENCHMARK_CAPTURE(BM_PilotWorstRoute, large_terrain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PilotWorstRoute, two_decks, true)->Unit(benchmark::kMillisecond);

// The search at its pop limit: a dense made-up graph (20,000 nodes, 30 links each to random
// nodes) whose goal no link leads to. Entries are improved many times before they are taken,
// so the search stops at 60,000 pops, not when the graph is exhausted.
void BM_PilotRouteAtPopLimit(benchmark::State& state) {
    Pilot p("tour");
    std::uint32_t rng = 12345;
    const auto next = [&rng] {
        rng = rng * 1664525u + 1013904223u;
        return static_cast<float>(rng >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 20000; ++i) p.node_at_cell({next() * 200.0f, next() * 40.0f, next() * 200.0f});
    const auto count = static_cast<std::uint32_t>(p.nodes.size());
    const std::uint32_t goal = p.node_at_cell({300, 0, 300}).first;  // linked from nowhere
    for (std::uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 30; ++k) p.nodes[i].links.push_back(static_cast<std::uint32_t>(next() * static_cast<float>(count - 1)));
    const Float3 start{p.nodes[0].x, p.nodes[0].y, p.nodes[0].z};
    const Float3 to{p.nodes[goal].x, p.nodes[goal].y, p.nodes[goal].z};
    bool found = false;
    for (auto _ : state) found = p.find_route(start, to);
    state.counters["nodes"] = static_cast<double>(p.nodes.size());
    state.counters["pops"] = p.route_pops;
    state.counters["found"] = found;
}
BENCHMARK(BM_PilotRouteAtPopLimit)->Unit(benchmark::kMillisecond);

// One iteration is the whole combat; the counters are per frame in microseconds.
void BM_PilotThinkCombat(benchmark::State& state) {
    constexpr int kFrames = 40 * 30;
    double total = 0, worst = 0, grid_frame = 0, cpu_total = 0, cpu_worst = 0;
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tools::LevelSession s;
        try {
            s.open(bench_demo_image());
            const SessionResult loaded = s.load("/WAD/01.WAD");
            if (!loaded) throw std::runtime_error(loaded.message);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        Pilot p("combat:40");
        for (int f = 0; f < kFrames; ++f) {
            const std::uint64_t before = bench_allocations();
            const auto t0 = std::chrono::steady_clock::now();
            const std::clock_t c0 = std::clock();
            const PadState pad = p.think(s.world, s.camera_yaw, 1.0f / 30.0f);
            const double cpu_us = static_cast<double>(std::clock() - c0) * 1e6 / CLOCKS_PER_SEC;
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            if (f == 0) {
                grid_frame = us;
            } else {
                total += us;
                worst = std::max(worst, us);
                cpu_total += cpu_us;
                cpu_worst = std::max(cpu_worst, cpu_us);
                ++frames;
                if (f >= 60) allocations += bench_allocations() - before;  // the first two seconds size the buffers
            }
            s.tick(pad, false);
        }
        state.ResumeTiming();
    }
    state.counters["grid_frame_us"] = grid_frame;
    state.counters["mean_us"] = total / static_cast<double>(frames);
    state.counters["max_us"] = worst;
    // Processor time, which a busy machine's preemption does not inflate.
    state.counters["cpu_mean_us"] = cpu_total / static_cast<double>(frames);
    state.counters["cpu_max_us"] = cpu_worst;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_PilotThinkCombat)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
