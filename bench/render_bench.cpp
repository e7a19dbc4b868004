// One frame of the demo level at 1920 x 1080 (run with a display, e.g. under
// tools/with_display.sh): the whole frame up to the swap, and the renderer's
// own queue work without the GL driver.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/water.h"
#include "platform/gl_window.h"
#include "render/draw_queues.h"
#include "render/renderer.h"
#include "scene/water_animation.h"
#include "tests/render/demo_view.h"

namespace {

using namespace pel;

struct DemoFrame {
    LevelContent content;
    DrawList level;
    FrameParams frame;
    Mat4 view_projection{};
    std::string error;

    DemoFrame() {
        if (!render_test::demo_level(content, level, error)) return;
        frame.eye = render_test::demo_eye();
        frame.focus = {authoring::kDemoHeroStart[0], authoring::kDemoHeroStart[1], authoring::kDemoHeroStart[2]};
        frame.draw_sky = 1;
        frame.draw_water = 1;
        view_projection = render_test::demo_view_projection(1920.0f / 1080.0f);
    }
};

void BM_RenderFrameDemoLevel1080p(benchmark::State& state) {
    DemoFrame demo;
    if (!demo.error.empty()) return state.SkipWithError(demo.error.c_str());
    platform::GlWindow window;
    platform::GlWindowOptions options;
    options.title = "pel render bench";
    options.width = 1920;
    options.height = 1080;
    options.hidden = true;
    std::string error;
    Renderer renderer;
    if (!platform::open_gl_window(options, window, &error) || !renderer.init(window, 1920, 1080, false, &error) ||
        !renderer.upload_level(demo.level, demo.content, &error))
        return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        if (!renderer.render_frame(demo.view_projection, demo.frame, &error) || !renderer.present(false, &error))
            return state.SkipWithError(error.c_str());
        demo.frame.time += 1.0f / 60;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameDemoLevel1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// What render_frame does on the CPU besides calling the driver: the ocean
// tiles, the queues with their distances and the back-to-front sort.
void BM_RenderFrameQueuesDemoLevel(benchmark::State& state) {
    DemoFrame demo;
    if (!demo.error.empty()) return state.SkipWithError(demo.error.c_str());
    DrawQueues q;
    for (auto _ : state) {
        q.clear(demo.frame.eye);
        const auto tiles = build_water_tiles(demo.level.water_params, demo.frame.focus[0], demo.frame.focus[1],
                                             demo.frame.focus[2], demo.frame.time);
        for (const DrawCommand& c : demo.level.commands) {
            if (c.sky != 0) {
                q.push(c, spin_matrix(demo.level.water_params, c.model_index, demo.frame.eye[0], demo.frame.eye[1],
                                      demo.frame.eye[2], demo.frame.time),
                       DrawSource::level);
            } else if (c.water != 0) {
                for (const WaterTile& t : tiles)
                    if (std::uint8_t(t.distant ? 1 : 0) == c.water_lod) q.push(c, t.matrix, DrawSource::level);
            } else {
                q.push(c, kIdentityMatrix, DrawSource::level);
            }
        }
        q.sort_transparent();
        benchmark::DoNotOptimize(q.opaque.data());
    }
}
BENCHMARK(BM_RenderFrameQueuesDemoLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
