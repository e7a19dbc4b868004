// The main thread's cost of recording the demo level at 1920 x 1080 into a
// 1280 x 720 recording (run with a display, e.g. under tools/with_display.sh):
// the grab itself (the timed part) beside the whole frame, and the bytes read
// back per frame, on the GPU path (NV12 pass) and on the CPU path (RGBA).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "capture/frame_grabber.h"
#include "capture/recorder_sink.h"
#include "capture/video_recorder.h"
#include "platform/gl_window.h"
#include "platform/process.h"
#include "render/renderer.h"
#include "tests/render/demo_view.h"

namespace {

using namespace pel;
using Clock = std::chrono::steady_clock;

void record_demo(benchmark::State& state, bool gpu) {
    LevelContent content;
    DrawList level;
    std::string error;
    if (!render_test::demo_level(content, level, error)) return state.SkipWithError(error.c_str());
    FrameParams frame;
    frame.eye = render_test::demo_eye();
    frame.focus = {authoring::kDemoHeroStart[0], authoring::kDemoHeroStart[1], authoring::kDemoHeroStart[2]};
    frame.draw_sky = 1;
    frame.draw_water = 1;
    const Matrix4 view_projection = render_test::demo_view_projection(1920.0f / 1080.0f);

    platform::GlWindow window;
    platform::GlWindowOptions options;
    options.title = "pel capture bench";
    options.width = 1920;
    options.height = 1080;
    options.hidden = true;
    Renderer renderer;
    if (!platform::open_gl_window(options, window, &error) || !renderer.init(window, 1920, 1080, false, &error) ||
        !renderer.upload_level(level, content, &error))
        return state.SkipWithError(error.c_str());

    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("pel_capture_bench_" + std::to_string(platform::process_id()) + ".mp4");
    CaptureSettings settings;
    settings.height = 720;
    VideoRecorder recorder;
    RecorderSink sink;
    sink.recorder = &recorder;
    FrameGrabber grabber;
    bool started = false;
    if (gpu) {
        started = grabber.converter_ready(renderer.context()) &&
                  recorder.start_gpu(path, settings, 1280, 720, false, &error);
        sink.width = 1280;
        sink.height = 720;
    } else {
        started = recorder.start_cpu(path, settings, 1920, 1080, false, &error);
        sink.width = 1920;
        sink.height = 1080;
    }
    if (!started) return state.SkipWithError(error.c_str());

    const FrameSource source = describe_frame_source(renderer.back_buffer());
    double frame_seconds = 0, t = 0;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        if (!renderer.render_frame(view_projection, frame, &error)) return state.SkipWithError(error.c_str());
        const Clock::time_point grab = Clock::now();
        if (gpu) {
            if (!grabber.grab_gpu(source, t, sink)) return state.SkipWithError("the GPU converter failed");
        } else {
            grabber.grab_cpu(source, t, sink);
        }
        const Clock::time_point grabbed = Clock::now();
        if (!renderer.present(false, &error)) return state.SkipWithError(error.c_str());
        frame_seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(std::chrono::duration<double>(grabbed - grab).count());
        frame.time += 1.0f / 60;
        t += 1.0 / 60;
    }
    grabber.drain(sink);
    const RecorderStatus s = recorder.stop();
    std::filesystem::remove(path);
    const double n = double(state.iterations());
    state.counters["frame_ms"] = frame_seconds / n * 1000;
    state.counters["read_bytes_per_frame"] = double(grabber.bytes_read_back()) / n;
    state.counters["dropped"] = double(s.dropped);
}

void BM_CaptureGrabGpu1080pTo720p(benchmark::State& state) { record_demo(state, true); }
void BM_CaptureGrabCpu1080p(benchmark::State& state) { record_demo(state, false); }

}  // namespace

BENCHMARK(BM_CaptureGrabGpu1080pTo720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(120);
BENCHMARK(BM_CaptureGrabCpu1080p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(120);
