// Recording: the encoder thread's speed at 1920 x 1080, 30 fps with audio on
// "medium", the main thread's cost per pushed frame, and the CPU frame scaler
// beside libswscale's area filter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "capture/frame_scaler.h"
#include "capture/video_recorder.h"
#include "platform/area_scaler.h"

namespace {

using Clock = std::chrono::steady_clock;

// A game-like picture: a sky gradient, a moving band and a textured floor.
std::vector<std::uint8_t> scene_frame(std::uint32_t w, std::uint32_t h, std::uint32_t t) {
    // The cast comes first, so that the product is computed as std::size_t and not in 32 bits.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    // The picture depends on w, h and t alone, so a frame can be made again exactly.
    std::uint32_t seed = 12345 + t;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // One step per pixel, in the sky too, with unsigned wrap-around. The top bits serve as
            // the noise of the floor, which gives the encoder detail that a flat tile would not.
            seed = seed * 1664525u + 1013904223u;
            if (y < h / 2) {
                // Integer steps down the sky: at h = 1080, row 539 gets 40 + 49 = 89 here and 80 +
                // 59 = 139 in green.
                p[0] = static_cast<std::uint8_t>(40 + y * 100 / h);
                p[1] = static_cast<std::uint8_t>(80 + y * 120 / h);
                p[2] = 200;
            } else {
                // A chequerboard of tiles 32 pixels wide and 16 rows tall, since v grows by 3 / 48
                // per row. One step of t shifts it by 8 pixels sideways and by 4 / 3 of a row.
                const std::uint32_t u = (x + t * 8) / 32, v = (y * 3 + t * 4) / 48;
                const std::uint8_t base = ((u + v) & 1) ? 150 : 90;
                // The shift leaves 0 to 15, so red stays within 90 to 165 and the sum fits a byte.
                // Green gets 0 to 7 on a base of 70 or 130.
                p[0] = static_cast<std::uint8_t>(base + (seed >> 28));
                p[1] = static_cast<std::uint8_t>(base - 20 + (seed >> 29));
                p[2] = static_cast<std::uint8_t>(base / 2);
            }
            // The band moves 24 pixels per t and starts again at the left: at w = 1920, t = 5 puts
            // it at 120 and t = 80 at 0. Near the right edge it is cut off, not wrapped.
            const std::uint32_t band = (t * 24) % w;
            if (x >= band && x < band + 200 && y > h / 3 && y < h / 3 + 300) p[0] = p[1] = 230;
            p[3] = 255;
        }
    }
    return rgba;
}

void BM_RecordFullHd30WithAudio(benchmark::State& state) {
    constexpr std::uint32_t kW = 1920, kH = 1080, kFrames = 150;
    std::vector<std::vector<std::uint8_t>> frames;
    // The pictures are made before the clock starts and then used in turn, frame 30 showing
    // picture 0 again. They take about 249 MB, 8,294,400 bytes apiece.
    for (std::uint32_t t = 0; t < 30; ++t) frames.push_back(scene_frame(kW, kH, t));
    // One video frame's share of stereo sound: 1600 pairs at 30 frames per second make 48,000
    // pairs per second.
    std::vector<std::int16_t> audio(2 * 1600);
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::int16_t>(6000 * std::sin(i * 0.01));
    const auto path = std::filesystem::temp_directory_path() / "pel_capture_bench.mp4";
    pel::CaptureSettings settings;
    settings.fps = 30;
    settings.quality = 1;
    double multiple = 0, push_ms = 0, steady_push_ms = 0, worst_push_ms = 0, dropped = 0, cores = 0;
    for (auto _ : state) {
        pel::VideoRecorder rec;
        std::string error;
        if (!rec.start_cpu(path, settings, kW, kH, true, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Both clocks start after start_cpu, so opening the file and the encoder is left out of
        // the speed.
        const auto start = Clock::now();
        const std::clock_t cpu_start = std::clock();
        double push_total = 0, steady_total = 0;
        // Once the spare buffers exist (the queue and the encoder's frames), a push allocates nothing.
        const std::uint64_t queue = pel::recorder_queue_frames(std::size_t{kW} * kH * 4);
        // Pushes from this index on count as steady. It must stay below kFrames, because the
        // steady mean divides by kFrames - warm.
        const std::uint64_t warm = queue + 4;
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            // Keep the queue from overflowing: the encoder's pace is what is measured.
            while (i > rec.status().frames + queue - 2) {
                // With a queue of 8 and 10 frames reported done, frame 16 goes ahead and frame 17
                // waits here.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // Taken after the wait above, so that the push time holds the push alone and not the
            // encoder's delay.
            const auto t0 = Clock::now();
            rec.push_rgba_frame(frames[i % frames.size()].data(), kW * 4, i / 30.0);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            push_total += ms;
            if (i >= warm) steady_total += ms;
            worst_push_ms = std::max(worst_push_ms, ms);
            // The sound pushed with frame i carries the time at which that frame ends: frame 0 is
            // at 0 s, its sound at 1 / 30 s.
            rec.push_audio_at(audio.data(), 1600, (i + 1) / 30.0);  // the frames' time line
        }
        // The recording is stopped before the time is read, so finishing the frames still queued
        // counts towards the speed.
        const pel::RecorderStatus st = rec.stop();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // 150 frames are 5 seconds of video; done in 2.5 seconds they give 2, twice real time.
        multiple = kFrames / 30.0 / seconds;
        // Processor time of every thread per second of video: the machine's load does not change it.
        cores = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC / (kFrames / 30.0);
        push_ms = push_total / kFrames;
        steady_push_ms = steady_total / (kFrames - warm);
        dropped = static_cast<double>(st.dropped);
    }
    std::filesystem::remove(path);
    state.counters["x_realtime"] = multiple;
    state.counters["push_ms"] = push_ms;
    state.counters["steady_push_ms"] = steady_push_ms;
    state.counters["worst_push_ms"] = worst_push_ms;
    state.counters["dropped"] = dropped;
    state.counters["cpu_s_per_video_s"] = cores;
}
// One iteration is a whole recording. Real time is reported because the encoding runs on another
// thread, which the main thread's processor time would not show.
BENCHMARK(BM_RecordFullHd30WithAudio)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The psnr filter's average luma PSNR of a file against the raw RGBA frames,
// both taken to BT.709 limited-range YUV; -1 when ffmpeg cannot say.
double psnr_y(const std::filesystem::path& file, const std::filesystem::path& raw, std::uint32_t w, std::uint32_t h) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    // The raw file has no header, so its format, size and rate must stand before its -i. Input 1
    // becomes the reference and input 0 the picture under test. The filter logs its result at info
    // level to stderr, hence -v info and 2>&1; grep and tail then keep the last "y:" value.
    const std::string command =
        "ffmpeg -nostdin -v info -i '" + file.string() + "' -f rawvideo -pix_fmt rgba -s " + size + " -r 30 -i '" +
        raw.string() +
        "' -lavfi '[1:v]scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+bitexact,format=yuv420p[ref];"
        "[0:v]format=yuv420p[enc];[enc][ref]psnr' -f null - 2>&1 | grep -o 'y:[0-9.]*' | tail -1";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char text[64] = {};
    const bool got = std::fgets(text, sizeof text, p) != nullptr;
    pclose(p);
    // Skips the two characters "y:", so "y:41.27" gives 41.27. With no matching output fgets fails
    // and the result is -1.
    return got ? std::atof(text + 2) : -1;
}

// Luma PSNR of a CPU-path recording beside ffmpeg's own encoding of the same
// frames at the same size, preset and bitrate (1280 x 720, 30 fps, medium).
void BM_RecordingPsnrBesideFfmpeg(benchmark::State& state) {
    constexpr std::uint32_t kW = 1280, kH = 720, kFrames = 60;
    const auto dir = std::filesystem::temp_directory_path();
    // The source is bare RGBA, frame after frame: 3,686,400 bytes per picture, about 221 MB for
    // the 60.
    const auto raw = dir / "pel_psnr_source.rgba", ours = dir / "pel_psnr_ours.mp4", theirs = dir / "pel_psnr_ffmpeg.mp4";
    std::vector<std::vector<std::uint8_t>> frames;
    {
        std::FILE* f = std::fopen(raw.c_str(), "wb");
        if (!f) return state.SkipWithError("no temporary file");
        for (std::uint32_t t = 0; t < kFrames; ++t) {
            // Kept in memory as well, so that the recorder gets the very pixels ffmpeg reads from
            // the file.
            frames.push_back(scene_frame(kW, kH, t));
            std::fwrite(frames.back().data(), 1, frames.back().size(), f);
        }
        std::fclose(f);
    }
    pel::CaptureSettings settings;
    settings.fps = 30;
    settings.quality = 1;
    // Must use the frame rate and quality of the settings above, or the two files would be
    // compared at different bitrates.
    const std::int64_t bitrate = pel::recording_bitrate(kW, kH, 30, 1);
    double mine = 0, reference = 0;
    for (auto _ : state) {
        pel::VideoRecorder rec;
        std::string error;
        if (!rec.start_cpu(ours, settings, kW, kH, false, &error)) return state.SkipWithError(error.c_str());
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            // Holds back as the speed benchmark does. A dropped frame would also put the recording
            // out of step with the source, and the PSNR compares the two picture by picture.
            while (i > rec.status().frames + pel::kRecorderQueueFrames - 2)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            rec.push_rgba_frame(frames[i].data(), kW * 4, i / 30.0);
        }
        // The file has to be finished before psnr_y reads it below.
        rec.stop();
        // The reference takes the same raw frames through the same BT.709 limited-range conversion
        // that psnr_y applies to its source, without B-frames, and -y replaces a file left from
        // before.
        const std::string encode = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgba -s 1280x720 -r 30 -i '" +
                                   raw.string() + "' -vf scale=out_color_matrix=bt709:out_range=tv -c:v libx264 -preset veryfast -bf 0 -b:v " +
                                   std::to_string(bitrate) + " -pix_fmt yuv420p -color_primaries bt709 "
                                   "-colorspace bt709 '" + theirs.string() + "'";
        if (std::system(encode.c_str()) != 0) return state.SkipWithError("ffmpeg could not encode");
        mine = psnr_y(ours, raw, kW, kH);
        reference = psnr_y(theirs, raw, kW, kH);
    }
    state.counters["psnr_y_ours"] = mine;
    state.counters["psnr_y_ffmpeg"] = reference;
    state.counters["bytes_ours"] = double(std::filesystem::file_size(ours));
    state.counters["bytes_ffmpeg"] = double(std::filesystem::file_size(theirs));
    // Comes after the file sizes have been read.
    for (const auto& f : {raw, ours, theirs}) std::filesystem::remove(f);
}
BENCHMARK(BM_RecordingPsnrBesideFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Source and target for both scaler benchmarks, so that their times are for the same picture and
// the same step of 1.5 source pixels per output pixel in both directions.
struct ScalerFixture {
    static constexpr std::uint32_t kSw = 1920, kSh = 1080, kDw = 1280, kDh = 720;
    std::vector<std::uint8_t> source = scene_frame(kSw, kSh, 5);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(std::size_t{kDw} * kDh * 4);
};

void BM_CpuFrameScaler1080To720(benchmark::State& state) {
    ScalerFixture f;
    // The tables depend on the sizes alone, one for the columns and one for the rows, so they are
    // built once outside the timed loop.
    const pel::ResampleTable h = pel::build_resample_table(f.kSw, f.kDw);
    const pel::ResampleTable v = pel::build_resample_table(f.kSh, f.kDh);
    // Kept across iterations, so the scaler can use its working memory again.
    pel::ScalerBuffers buffers;
    for (auto _ : state) {
        pel::convert_frame_cpu(f.source.data(), f.kSw, f.kSh, h, v, f.kDw, f.kDh, f.out.data(), &buffers);
        benchmark::DoNotOptimize(f.out.data());
    }
    // The largest channel difference from libswscale's area filter on the same frame.
    pel::platform::AreaScaler area(f.kSw, f.kSh, f.kDw, f.kDh);
    std::vector<std::uint8_t> reference(f.out.size());
    area.scale(f.source.data(), reference.data());
    int worst = 0;
    for (std::size_t i = 0; i < f.out.size(); ++i) {
        // Byte 3 of each pixel is alpha and is left out. The bytes are promoted to int before the
        // subtraction, so a negative difference is kept for abs.
        if (i % 4 != 3) worst = std::max(worst, std::abs(f.out[i] - reference[i]));
    }
    state.counters["max_diff_vs_swscale"] = worst;
}
BENCHMARK(BM_CpuFrameScaler1080To720)->Unit(benchmark::kMillisecond);

void BM_SwscaleArea1080To720(benchmark::State& state) {
    ScalerFixture f;
    pel::platform::AreaScaler area(f.kSw, f.kSh, f.kDw, f.kDh);
    if (!area.ready()) {
        state.SkipWithError("no scaler");
        return;
    }
    for (auto _ : state) {
        area.scale(f.source.data(), f.out.data());
        benchmark::DoNotOptimize(f.out.data());
    }
}
BENCHMARK(BM_SwscaleArea1080To720)->Unit(benchmark::kMillisecond);

}  // namespace
