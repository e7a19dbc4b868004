// The headless simulation of a demo level as the gameplay script runs it: world
// tick, level-loop update, objects and mechanisms, with and without the tick's
// audio mix. Reports ticks per second as a multiple of real time (30 ticks per
// second) and the heap allocations per tick once the lists have their capacity.
#include <benchmark/benchmark.h>

#include <exception>

#include "alloc_count.h"
#include "demo_image.h"
#include "input/pad_state.h"
#include "tools/level_session.h"

namespace {

using namespace pel;

// A steady pattern of play: running in a wide circle, firing and jumping.
PadState pad_for(std::uint64_t tick) {
    PadState pad;
    pad.left_y = 0x10;
    pad.left_x = 0x60;
    if (tick % 20 < 2) pad.buttons |= kPadB;
    if (tick % 45 == 0) pad.buttons |= kPadA;
    return pad;
}

void BM_GameplayTick(benchmark::State& state, const char* level, bool mix) {
    tools::LevelSession session;
    SessionResult loaded = SessionResult::failure("");  // the load prints its report before the table
    try {
        session.open(bench_demo_image());
        loaded = session.load(level);
    } catch (const std::exception& e) {
        loaded = SessionResult::failure(e.what());
    }
    if (!loaded) {
        state.SkipWithError(loaded.message.c_str());
        return;
    }
    std::uint64_t tick = 0;
    for (; tick < 600; ++tick) session.tick(pad_for(tick), mix);  // the lists reach their capacity
    const std::uint64_t before = bench_allocations();
    for (auto _ : state) session.tick(pad_for(tick++), mix);
    const double ticks = static_cast<double>(state.iterations());
    state.counters["allocs_per_tick"] = static_cast<double>(bench_allocations() - before) / ticks;
    state.counters["x_realtime"] = benchmark::Counter(1.0 / 30.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["objects"] = static_cast<double>(session.level_loop.objects.objects.size());
    state.counters["enemies"] = static_cast<double>(session.world.enemies.size());
}

// Each demo level; one that is not on the disc is skipped with its load error.
#define PEL_LEVEL_BENCH(n)                                                                                     \
    BENCHMARK_CAPTURE(BM_GameplayTick, level##n##_no_audio, "/WAD/" #n ".WAD", false)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_GameplayTick, level##n##_with_audio, "/WAD/" #n ".WAD", true)->Unit(benchmark::kMicrosecond)
PEL_LEVEL_BENCH(01);
PEL_LEVEL_BENCH(02);
PEL_LEVEL_BENCH(03);
PEL_LEVEL_BENCH(04);
PEL_LEVEL_BENCH(05);

}  // namespace
