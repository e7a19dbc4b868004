// One frame of a hidden 1920 x 1080 window run on demo level 01 (loop, level
// loop, world, interface, render, present), beside the renderer drawing and
// presenting the same scene alone in the same run. Needs a display (run under
// tools/with_display.sh).
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_count.h"
#include "demo_image.h"
#include "host/window_run.h"
#include "tools/window_session.h"

namespace {

using namespace pel;

// The run's locals as the driver builds them, with level 01 loaded and warmed up.
struct HiddenRun : tools::WindowSession {
    bool start() {
        if (!WindowSession::start(bench_demo_image(), {1920, 1080, 240, false})) {
            runner.reset();
            return false;
        }
        try {
            for (int i = 0; i < 30; ++i) runner->frame(false);  // warm-up
        } catch (const std::exception& e) {
            error = e.what();
            runner.reset();
            return false;
        }
        return true;
    }
};

HiddenRun& hidden_run() {
    static HiddenRun run;
    static const bool started = run.start();
    (void)started;
    return run;
}

void BM_WindowRunFrame1080p(benchmark::State& state) {
    HiddenRun& run = hidden_run();
    if (!run.runner) return state.SkipWithError(run.error.c_str());
    const std::uint64_t before = bench_allocations();
    for (auto _ : state) run.runner->frame(false);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowRunFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same run in photo mode with the staged hero and its window, entered and left around the timing.
void BM_WindowRunPhotoFrame1080p(benchmark::State& state) {
    HiddenRun& run = hidden_run();
    if (!run.runner) return state.SkipWithError(run.error.c_str());
    run.photo.enter_requested = true;
    for (int i = 0; i < 10; ++i) run.runner->frame(false);  // entered, textures uploaded, warm
    const std::uint64_t before = bench_allocations();
    for (auto _ : state) run.runner->frame(false);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_allocations() - before) / static_cast<double>(state.iterations());
    run.photo.leave_requested = true;
    run.runner->frame(false);
}
BENCHMARK(BM_WindowRunPhotoFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowRunRendererAlone1080p(benchmark::State& state) {
    HiddenRun& run = hidden_run();
    if (!run.runner) return state.SkipWithError(run.error.c_str());
    for (auto _ : state) run.runner->render_again();
}
BENCHMARK(BM_WindowRunRendererAlone1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
