// Recording the demo level from a window, as the game does, on the GPU path
// (NV12 pass) and on the CPU path (RGBA read-back), at 1280 x 720 and
// 1920 x 1080 (run with a display, e.g. under tools/with_display.sh):
// - BM_CaptureGrab*: the main thread's cost of the grab itself (the timed
//   part) beside the whole frame, and the bytes read back per frame;
// - BM_PresentOnly / BM_RecordWindow*: frames presented per second without and
//   with a recording, and the share of the presented frames the file keeps
//   (counted by ffprobe);
// - BM_RecordingFrameRateRatio: the frame rate with a recording per frame rate
//   without, measured in alternating blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/frame_grabber.h"
#include "capture/recorder_sink.h"
#include "capture/video_recorder.h"
#include "platform/child_process.h"
#include "platform/gl_window.h"
#include "platform/process.h"
#include "render/renderer.h"
#include "tests/render/demo_view.h"

namespace {

using namespace pel;
using Clock = std::chrono::steady_clock;

// The demo level in a hidden window of w x h.
struct DemoWindow {
    // The level, the window and the renderer live together because open() builds each step on the
    // one before. The first failure leaves its message in error, which the benchmarks hand to
    // SkipWithError.
    LevelContent content;
    DrawList level;
    FrameParams frame;
    Mat4 view_projection{};
    platform::GlWindow window;
    Renderer renderer;
    std::string error;

    bool open(std::uint32_t w, std::uint32_t h) {
        if (!render_test::demo_level(content, level, error)) return false;
        frame.eye = render_test::demo_eye();
        frame.focus = {authoring::kDemoHeroStart[0], authoring::kDemoHeroStart[1], authoring::kDemoHeroStart[2]};
        frame.draw_sky = 1;
        frame.draw_water = 1;
        // The aspect ratio comes from the window size, so the view must be computed again if the
        // size changes.
        view_projection = render_test::demo_view_projection(float(w) / float(h));
        platform::GlWindowOptions options;
        options.title = "pel capture bench";
        options.width = w;
        options.height = h;
        options.hidden = true;
        // The order matters: the renderer needs the open window and the upload needs the renderer.
        // The && chain stops at the first step that fails.
        return platform::open_gl_window(options, window, &error) && renderer.init(window, w, h, false, &error) &&
               renderer.upload_level(level, content, &error);
    }
    bool render() {
        // Scene time moves on by a fixed 1 / 60 per call, whatever the real frame rate, so runs
        // with the same number of frames render the same pictures.
        frame.time += 1.0f / 60;
        return renderer.render_frame(view_projection, frame, &error);
    }
};

std::filesystem::path bench_file() {
    // The process id keeps two benchmark processes apart. Within one process the name is always
    // the same, so one recording must be gone before the next starts.
    return std::filesystem::temp_directory_path() /
           ("pel_capture_bench_" + std::to_string(platform::process_id()) + ".mp4");
}

// Video packets in the file, by ffprobe; -1 without it.
long long probe_video_packets(const std::filesystem::path& path) {
    const std::string ffprobe = platform::find_program_on_path("ffprobe");
    if (ffprobe.empty()) return -1;
    platform::PipedChild child;
    if (!platform::start_piped_child(ffprobe,
                                     {"-v", "error", "-select_streams", "v", "-count_packets", "-show_entries",
                                      "stream=nb_read_packets", "-of", "csv=p=0", path.string()},
                                     child))
        return -1;
    // Zeroed, and read one byte short of its size, so the text always ends in a zero for atoll.
    char text[64] = {};
    // The output is read to its end before the child is waited for, since a child blocked on a
    // full pipe would not exit.
    platform::read_child_output_fully(child.output, text, sizeof text - 1);
    platform::close_child_output(child.output);
    platform::wait_child(child.process);
    // An output of "150" gives 150; an empty one gives 0, not -1.
    return std::atoll(text);
}

// A recording of the window as the controller makes it (the CPU path scales
// on the encoder thread).
struct BenchRecording {
    // Pictures go from the window's back buffer through the grabber to the sink, and from there to
    // the recorder. start() connects the parts, grab() is called between render and present, and
    // stop() ends the recording.
    const std::filesystem::path path = bench_file();
    VideoRecorder recorder;
    RecorderSink sink;
    FrameGrabber grabber;
    FrameSource source;
    bool gpu = false;

    // Deletes the file, so it must be probed while this object still exists.
    ~BenchRecording() { std::filesystem::remove(path); }
    bool start(DemoWindow& d, bool gpu_path, std::uint32_t w, std::uint32_t h, std::uint32_t height) {
        gpu = gpu_path;
        CaptureSettings settings;
        settings.height = height;
        sink.recorder = &recorder;
        // Describes the back buffer of a renderer that is already set up, so DemoWindow::open has
        // to come first.
        source = describe_frame_source(d.renderer.back_buffer());
        recorder.share_cores_with_renderer(renders_in_software());
        if (gpu) {
            // Keeps the aspect ratio and rounds down to an even width, because NV12 stores colour
            // at half the resolution. 1920 x 1080 at height 720 gives 1280; 1366 x 768 at height
            // 600 gives 1067 and so 1066.
            sink.width = (w * height / h) & ~1u;
            sink.height = height;
            return grabber.converter_ready(d.renderer.context()) &&
                   recorder.start_gpu(path, settings, sink.width, sink.height, false, &d.error);
        }
        // The CPU path hands over pictures at full window size; settings.height carries the size
        // wanted for the file.
        sink.width = w;
        sink.height = h;
        return recorder.start_cpu(path, settings, w, h, false, &d.error);
    }
    bool grab(double t) {
        // Only the GPU path can report a failure here; the CPU path returns true in any case.
        if (gpu) return grabber.grab_gpu(source, t, sink);
        grabber.grab_cpu(source, t, sink);
        return true;
    }
    RecorderStatus stop() {
        // Delivers the read-backs still under way before the recorder stops, or the last pictures
        // would be missing from the file.
        grabber.drain(sink);
        return recorder.stop();
    }
};

// Measures the grab within a complete frame. The wall clock is read around the grab for the
// reported time and around render, grab and present for frame_ms.
void grab_time(benchmark::State& state, bool gpu, std::uint32_t w, std::uint32_t h) {
    DemoWindow d;
    BenchRecording r;
    // The recording is always 720 high, so at 1920 x 1080 the GPU path scales before the read-back
    // and the CPU path does not.
    if (!d.open(w, h) || !r.start(d, gpu, w, h, 720)) return state.SkipWithError(d.error.c_str());
    double frame_seconds = 0, t = 0;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        if (!d.render()) return state.SkipWithError(d.error.c_str());
        const Clock::time_point grab = Clock::now();
        if (!r.grab(t)) return state.SkipWithError("the GPU converter failed");
        const Clock::time_point grabbed = Clock::now();
        if (!d.renderer.present(false, &d.error)) return state.SkipWithError(d.error.c_str());
        frame_seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        // The registrations use UseManualTime, so this value, in seconds, is the time reported for
        // the iteration.
        state.SetIterationTime(std::chrono::duration<double>(grabbed - grab).count());
        // Picture times advance by an even 1 / 60 and do not follow the wall clock, unlike in
        // record_window.
        t += 1.0 / 60;
    }
    const RecorderStatus s = r.stop();
    const double n = double(state.iterations());
    state.counters["frame_ms"] = frame_seconds / n * 1000;
    // Read after stop(), so the drained pictures are included. For scale, an NV12 picture of 1280
    // x 720 takes 1,382,400 bytes and an RGBA picture of 1920 x 1080 takes 8,294,400.
    state.counters["read_bytes_per_frame"] = double(r.grabber.bytes_read_back()) / n;
    state.counters["dropped"] = double(s.dropped);
}

// The same length for the runs with and without a recording, so that their frame rates compare
// like with like.
constexpr int kRunFrames = 150;

// Frames per second of render and present alone.
void present_only(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
    DemoWindow d;
    if (!d.open(w, h)) return state.SkipWithError(d.error.c_str());
    // Starts after the window is open, so loading the level does not lower the frame rate.
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!d.render() || !d.renderer.present(false, &d.error)) return state.SkipWithError(d.error.c_str());
    }
    state.counters["fps"] = double(state.iterations()) / std::chrono::duration<double>(Clock::now() - start).count();
}

// The game's frame with a recording in real time: frames presented per second,
// and the frames of the file per presented frame.
void record_window(benchmark::State& state, bool gpu, std::uint32_t w, std::uint32_t h) {
    DemoWindow d;
    // Declared after the window and therefore destroyed before it, while the renderer whose back
    // buffer it describes still exists.
    BenchRecording r;
    if (!d.open(w, h) || !r.start(d, gpu, w, h, h)) return state.SkipWithError(d.error.c_str());
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!d.render()) return state.SkipWithError(d.error.c_str());
        // The picture's time is the real time since the start, so the file plays at the speed at
        // which the frames were shown.
        if (!r.grab(std::chrono::duration<double>(Clock::now() - start).count()))
            return state.SkipWithError("the GPU converter failed");
        if (!d.renderer.present(false, &d.error)) return state.SkipWithError(d.error.c_str());
    }
    // Taken before stop(), so emptying the encoder's queue does not count against the frame rate.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const RecorderStatus s = r.stop();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    // The recorder has stopped by now, so the file is complete; r still exists, so it has not been
    // deleted.
    const long long kept = probe_video_packets(r.path);
    const double n = double(state.iterations());
    state.counters["fps"] = n / seconds;
    // 75 packets for 150 presented frames give 0.5; -1 means that the packets could not be
    // counted.
    state.counters["kept_per_presented"] = kept < 0 ? -1.0 : double(kept) / n;
    state.counters["dropped"] = double(s.dropped);
}

// Frame rate with a recording against without, in alternating blocks of one
// window (each recording block a recording of its own, its first frames left
// out while the encoder fills its look-ahead), so that the machine's drift
// between runs does not decide the ratio: the median ratio of the blocks.
void recording_frame_rate_ratio(benchmark::State& state, bool gpu, std::uint32_t w, std::uint32_t h,
                                std::uint32_t out_h) {
    // A pair of blocks presents 90 frames without a recording and 105 with one, of which the last
    // 90 are timed.
    constexpr int kBlocks = 8, kFrames = 90, kWarm = 15;
    DemoWindow d;
    if (!d.open(w, h)) return state.SkipWithError(d.error.c_str());
    std::vector<double> ratios;
    double plain_sum = 0, recording_sum = 0, dropped = 0, kept = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            Clock::time_point start = Clock::now();
            for (int i = 0; i < kFrames; ++i)
                if (!d.render() || !d.renderer.present(false, &d.error)) return state.SkipWithError(d.error.c_str());
            const double plain = kFrames / std::chrono::duration<double>(Clock::now() - start).count();
            // Created inside the loop, so its file is deleted at the end of the block, before the
            // next recording uses the same name.
            BenchRecording r;
            if (!r.start(d, gpu, w, h, out_h)) return state.SkipWithError(d.error.c_str());
            // Two clocks: began is the zero of the picture times for the whole recording, while
            // start is set again once the warm-up frames are over.
            const Clock::time_point began = Clock::now();
            for (int i = 0; i < kFrames + kWarm; ++i) {
                if (i == kWarm) start = Clock::now();
                if (!d.render()) return state.SkipWithError(d.error.c_str());
                if (!r.grab(std::chrono::duration<double>(Clock::now() - began).count()))
                    return state.SkipWithError("the GPU converter failed");
                if (!d.renderer.present(false, &d.error)) return state.SkipWithError(d.error.c_str());
            }
            // Read before stop(), so finishing the file does not slow the measured rate.
            const double recording = kFrames / std::chrono::duration<double>(Clock::now() - start).count();
            const RecorderStatus s = r.stop();
            if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
            // 54 frames per second with a recording against 60 without give 0.9.
            ratios.push_back(recording / plain);
            dropped += double(s.dropped);
            const long long packets = probe_video_packets(r.path);
            // Divided by the warm-up frames as well, since those are in the file too. A failed
            // count adds 0 here, where record_window reports -1.
            kept += packets < 0 ? 0.0 : double(packets) / (kFrames + kWarm);
            plain_sum += plain;
            recording_sum += recording;
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    // With 8 ratios the median is the mean of the sorted entries 3 and 4, so one disturbed block
    // hardly moves it.
    state.counters["ratio_median"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    state.counters["ratio_low"] = ratios.front();
    state.counters["ratio_high"] = ratios.back();
    state.counters["fps_plain"] = plain_sum / double(n);
    state.counters["fps_recording"] = recording_sum / double(n);
    state.counters["dropped"] = dropped;
    state.counters["kept_per_presented"] = kept / double(n);
}

// A sink that takes the pictures and drops them.
struct DroppingSink : FrameSink {
    // Set by the caller before the first grab, together with the size; the grabber learns both
    // through the overrides below.
    bool gpu = false;
    std::uint32_t width = 0, height = 0;
    std::uint64_t frames = 0;
    bool uses_gpu_path() const override { return gpu; }
    std::uint32_t input_width() const override { return width; }
    std::uint32_t input_height() const override { return height; }
    // Both kinds of picture raise the same counter, so "frames" reads alike for either path.
    void push_rgba_frame(const std::uint8_t*, std::ptrdiff_t, double) override { ++frames; }
    void push_nv12_frame(const std::uint8_t*, std::ptrdiff_t, double) override { ++frames; }
};

// The grab of one rendered frame and its read-back, waited for, without an
// encoder: the rasteriser's and the main thread's cost of the capture itself.
void grab_alone(benchmark::State& state, bool gpu, std::uint32_t w, std::uint32_t h, std::uint32_t out_h) {
    DemoWindow d;
    // One picture is rendered and then grabbed again in each iteration, so rendering stays out of
    // the time.
    if (!d.open(w, h) || !d.render()) return state.SkipWithError(d.error.c_str());
    FrameGrabber grabber;
    DroppingSink sink;
    sink.gpu = gpu;
    // The GPU path delivers the scaled picture, with an even width as in BenchRecording. The CPU
    // path delivers the window's size and ignores out_h.
    sink.width = gpu ? (w * out_h / h) & ~1u : w;
    sink.height = gpu ? out_h : h;
    const FrameSource source = describe_frame_source(d.renderer.back_buffer());
    if (gpu && !grabber.converter_ready(d.renderer.context())) return state.SkipWithError("no converter");
    for (auto _ : state) {
        if (gpu) {
            if (!grabber.grab_gpu(source, 0, sink)) return state.SkipWithError("the GPU converter failed");
        } else {
            grabber.grab_cpu(source, 0, sink);
        }
        // Waits within the iteration for the picture just grabbed; otherwise part of its cost
        // would fall into a later iteration or outside the loop.
        grabber.drain(sink);
    }
    state.counters["frames"] = double(sink.frames);
}

void BM_RecordingFrameRateRatio(benchmark::State& state) {
    // The arguments are the path (1 for GPU, 0 for CPU), the window's width and height, and the
    // output height.
    recording_frame_rate_ratio(state, state.range(0) != 0, std::uint32_t(state.range(1)), std::uint32_t(state.range(2)),
                               std::uint32_t(state.range(3)));
}
void BM_GrabAlone(benchmark::State& state) {
    grab_alone(state, state.range(0) != 0, std::uint32_t(state.range(1)), std::uint32_t(state.range(2)),
               std::uint32_t(state.range(3)));
}

// The 720 in the name is the fixed output height inside grab_time.
void BM_CaptureGrabGpu1080pTo720p(benchmark::State& state) { grab_time(state, true, 1920, 1080); }
void BM_CaptureGrabCpu1080p(benchmark::State& state) { grab_time(state, false, 1920, 1080); }
void BM_PresentOnly(benchmark::State& state) {
    present_only(state, std::uint32_t(state.range(0)), std::uint32_t(state.range(1)));
}
void BM_RecordWindowGpu(benchmark::State& state) {
    record_window(state, true, std::uint32_t(state.range(0)), std::uint32_t(state.range(1)));
}
void BM_RecordWindowCpu(benchmark::State& state) {
    record_window(state, false, std::uint32_t(state.range(0)), std::uint32_t(state.range(1)));
}

}  // namespace

// There is no CPU run from 1080 to 720, because without an encoder the CPU path does no scaling
// and the run would repeat the one before.
BENCHMARK(BM_GrabAlone)
    ->Args({1, 1280, 720, 720})
    ->Args({1, 1920, 1080, 1080})
    ->Args({1, 1920, 1080, 720})
    ->Args({0, 1280, 720, 720})
    ->Args({0, 1920, 1080, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();
// One iteration already presents 8 * (90 + 105) = 1,560 frames, so it is not repeated.
BENCHMARK(BM_RecordingFrameRateRatio)
    ->Args({1, 1280, 720, 720})
    ->Args({0, 1280, 720, 720})
    ->Args({1, 1920, 1080, 1080})
    ->Args({0, 1920, 1080, 1080})
    ->Args({1, 1920, 1080, 720})
    ->Args({0, 1920, 1080, 720})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
// UseManualTime belongs with SetIterationTime in grab_time: without it the whole frame would be
// reported and not the grab.
BENCHMARK(BM_CaptureGrabGpu1080pTo720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(120);
BENCHMARK(BM_CaptureGrabCpu1080p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(120);
BENCHMARK(BM_PresentOnly)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(kRunFrames);
// Real time includes the waits in a frame, which the main thread's processor time would leave out.
BENCHMARK(BM_RecordWindowGpu)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(kRunFrames)->UseRealTime();
BENCHMARK(BM_RecordWindowCpu)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(kRunFrames)->UseRealTime();
