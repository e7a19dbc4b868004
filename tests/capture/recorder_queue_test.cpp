#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capture/video_recorder.h"
#include "platform/process.h"
#include "tests/capture/probe.h"
#include "tests/capture/small_disk.h"
#include "tests/formats/iso_test_util.h"

namespace {

using namespace pel;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RecorderQueue : ::testing::Test {
    test::TempDir tmp;
    void SetUp() override {
        if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    }
};

CaptureSettings at_30_fps() {
    CaptureSettings s;
    s.fps = 30;
    return s;
}

// Noise does not compress, so each frame adds to the file.
struct Noise {
    std::mt19937 rng{7};
    std::vector<std::uint8_t> frame(std::uint32_t w, std::uint32_t h) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        for (auto& b : rgba) b = static_cast<std::uint8_t>(rng());
        return rgba;
    }
};

double first_number(const std::vector<std::string>& lines) {
    return lines.empty() ? -1.0 : std::stod(lines[0].substr(lines[0].find('=') + 1));
}

bool wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

TEST_F(RecorderQueue, AFullQueueDropsFramesButKeepsEveryAudioChunk) {
    // The encoder is held at the first item it takes until the release, and the queue fills.
    const fs::path file = tmp.path / "held.mp4";
    std::atomic<bool> release{false};
    VideoRecorder rec;
    rec.before_each_write([&] {
        while (!release) std::this_thread::sleep_for(1ms);
    });
    std::string error;
    ASSERT_TRUE(rec.start_cpu(file, at_30_fps(), 96, 64, true, &error)) << error;
    Noise noise;
    const std::vector<std::int16_t> chunk(2 * 1600, 1000);
    std::uint64_t pushed = 0, chunks = 0;
    while (rec.status().dropped == 0 && pushed < 3000) {
        const auto rgba = noise.frame(96, 64);
        rec.push_rgba_frame(rgba.data(), 96 * 4, pushed / 30.0);
        ++pushed;
        // Mixed on the frames' time line, which runs faster than the clock here.
        rec.push_audio_at(chunk.data(), 1600, (chunks + 1) / 30.0);
        ++chunks;
    }
    ASSERT_EQ(rec.status().dropped, 1u);
    // The queue is still full: audio goes on queueing.
    for (int k = 0; k < 5; ++k, ++chunks) rec.push_audio_at(chunk.data(), 1600, (chunks + 1) / 30.0);
    // The dropped index is tried again by the next frame.
    const auto rgba = noise.frame(96, 64);
    rec.push_rgba_frame(rgba.data(), 96 * 4, pushed / 30.0);
    ++pushed;

    release = true;
    const RecorderStatus st = rec.stop_at(pushed / 30.0);
    EXPECT_EQ(st.error, "");

    const std::uint64_t kept = pushed - st.dropped;
    EXPECT_EQ(test::probe(file.string(), "stream=nb_read_packets", "v", "-count_packets"),
              std::vector<std::string>{"nb_read_packets=" + std::to_string(kept)});
    // Frame periods reach the stop: a dropped frame, the last one too, lengthens the one before.
    EXPECT_EQ(st.frames, pushed);
    EXPECT_NEAR(first_number(test::probe(file.string(), "stream=duration", "a")), chunks * 1600 / 48000.0, 0.05);
}

TEST_F(RecorderQueue, AudioOffIgnoresEveryChunk) {
    const fs::path file = tmp.path / "quiet.mp4";
    VideoRecorder rec;
    std::string error;
    const std::vector<std::int16_t> chunk(2 * 480, 500);
    rec.push_audio(chunk.data(), 480);  // not recording: ignored
    ASSERT_TRUE(rec.start_cpu(file, at_30_fps(), 32, 32, false, &error)) << error;
    Noise noise;
    for (int i = 0; i < 3; ++i) {
        rec.push_audio(chunk.data(), 480);
        const auto rgba = noise.frame(32, 32);
        rec.push_rgba_frame(rgba.data(), 32 * 4, i / 30.0);
    }
    EXPECT_EQ(rec.stop().error, "");
    EXPECT_EQ(test::probe(file.string(), "stream=codec_type"), std::vector<std::string>{"codec_type=video"});
}

// A child recording into a file it may not grow past `limit` bytes; writes
// what the recorder reported into `result`.
int record_limited(const fs::path& file, const fs::path& result, std::uint64_t limit) {
    if (!platform::limit_file_size(limit)) return 3;
    VideoRecorder rec;
    std::string error;
    if (!rec.start_cpu(file, at_30_fps(), 64, 64, false, &error)) return 4;
    Noise noise;
    for (int i = 0; i < 150; ++i) {
        const auto rgba = noise.frame(64, 64);
        rec.push_rgba_frame(rgba.data(), 64 * 4, i / 30.0);
        // Stay within the queue until the error.
        const auto written = [&] {
            const RecorderStatus st = rec.status();
            return st.frames >= static_cast<std::uint64_t>(i) || !st.error.empty();
        };
        if (!wait_until(written)) return 5;
    }
    const RecorderStatus st = rec.stop();
    std::ofstream(result) << st.frames << "\n" << st.error << "\n";
    return 0;
}

TEST_F(RecorderQueue, AFailedWriteStopsWritingAndKeepsTheFirstError) {
    const fs::path file = tmp.path / "limited.mp4";
    const fs::path result = tmp.path / "result.txt";
    const platform::ChildProcess child = platform::start_child([&] { return record_limited(file, result, 8192); });
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(platform::wait_child(child), 0);
    std::ifstream in(result);
    std::uint64_t frames = 0;
    std::string error;
    in >> frames;
    in.ignore();
    std::getline(in, error);
    // The fragment that crossed the limit failed; the end of the file then failed too, but the first error stays.
    EXPECT_EQ(error, "Encoding the recording failed (0xffffffe5): File too large (in " + file.string() + ")");
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, 100u);
}

TEST_F(RecorderQueue, AKilledRecordingStaysPlayableUpToItsLastFragment) {
    const fs::path file = tmp.path / "killed.mp4";
    const fs::path marker = tmp.path / "written";
    const platform::ChildProcess child = platform::start_child([&] {
        VideoRecorder rec;
        std::string error;
        if (!rec.start_cpu(file, at_30_fps(), 64, 48, true, &error)) return 4;
        Noise noise;
        const std::vector<std::int16_t> chunk(2 * 1600, 800);
        for (int i = 0; i < 150; ++i) {
            const auto rgba = noise.frame(64, 48);
            rec.push_rgba_frame(rgba.data(), 64 * 4, i / 30.0);
            rec.push_audio_at(chunk.data(), 1600, (i + 1) / 30.0);
            if (!wait_until([&] { return rec.status().frames >= static_cast<std::uint64_t>(i); })) return 5;
        }
        std::ofstream(marker) << "5 s\n";
        for (;;) std::this_thread::sleep_for(1s);
    });
    ASSERT_GT(child.pid, 0);
    const bool written = wait_until([&] { return fs::exists(marker); });
    platform::kill_child(child);
    EXPECT_EQ(platform::wait_child(child), -1);
    ASSERT_TRUE(written);

    // Five seconds were pushed; everything up to the last finished fragment (a key frame each second) is there.
    const std::string f = file.string();
    EXPECT_EQ(test::probe(f, "stream=codec_name"), (std::vector<std::string>{"codec_name=h264", "codec_name=aac"}));
    const double video = first_number(test::probe(f, "stream=duration", "v"));
    EXPECT_GE(video, 3.0);
    EXPECT_LE(video, 5.0);
    const auto packets = test::probe(f, "stream=nb_read_frames", "v", "-count_frames");
    EXPECT_GE(first_number(packets), 90);
    // The cut file decodes without an error.
    EXPECT_EQ(test::run_command("ffmpeg -v error -i '" + f + "' -f null - 2>&1"), "");
}

TEST_F(RecorderQueue, ARecordingCutByAFullDiskDecodesToWithinASecondOfWhatWasWritten) {
    test::SmallDisk disk(tmp.path / "disk", "size=320k");
    if (!disk.mounted) GTEST_SKIP() << "a full disk needs a tmpfs, which only root can mount";
    const fs::path file = disk.at / "full.mp4";
    VideoRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.start_cpu(file, at_30_fps(), 64, 64, true, &error)) << error;
    Noise noise;
    const std::vector<std::int16_t> chunk(2 * 1600, 800);
    RecorderStatus st;
    for (int i = 0; i < 900 && st.error.empty(); ++i) {
        const auto rgba = noise.frame(64, 64);
        rec.push_rgba_frame(rgba.data(), 64 * 4, i / 30.0);
        rec.push_audio_at(chunk.data(), 1600, (i + 1) / 30.0);
        ASSERT_TRUE(wait_until([&] {
            st = rec.status();
            return st.frames >= static_cast<std::uint64_t>(i) || !st.error.empty();
        }));
    }
    ASSERT_NE(st.error, "") << "the disk did not fill";
    const RecorderStatus end = rec.stop();
    EXPECT_TRUE(end.error.ends_with("No space left on device (in " + file.string() + ")")) << end.error;
    // Everything but the last second of what the encoder took is in the file, and decodes.
    const std::string f = file.string();
    const double decoded = first_number(test::probe(f, "stream=nb_read_frames", "v", "-count_frames"));
    EXPECT_GE(decoded, double(st.frames) - 30) << st.frames << " frames written";
    EXPECT_GE(first_number(test::probe(f, "stream=duration", "a")), double(st.frames) / 30 - 1.0);
    EXPECT_EQ(test::run_command("ffmpeg -v error -i '" + f + "' -f null - 2>&1"), "");
}

// What is on the disk below a folder, relative to it.
std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A recording that fails at its start or before its first fragment reaches the disk
// leaves neither its file nor the folders made for it, and nothing else is removed.
// Every error names the file.
TEST_F(RecorderQueue, AFailureBeforeTheFirstFragmentLeavesNothing) {
    test::SmallDisk disk(tmp.path / "disk", "size=8k");
    if (!disk.mounted) GTEST_SKIP() << "a full disk needs a tmpfs, which only root can mount";
    const fs::path kept = disk.at / "kept.mp4";
    std::ofstream(kept) << "keep";  // one of the two pages: 4 KiB are free
    VideoRecorder rec;
    std::string error;
    const fs::path too_long = disk.at / "made" / "deeper" / (std::string(300, 'a') + ".mp4");
    EXPECT_FALSE(rec.start_cpu(too_long, at_30_fps(), 64, 64, false, &error));
    EXPECT_EQ(error, "Opening the H.264 recorder failed (0xffffffdc): File name too long (in " + too_long.string() + ")");

    const fs::path file = disk.at / "new" / "full.mp4";
    ASSERT_TRUE(rec.start_cpu(file, at_30_fps(), 64, 64, true, &error)) << error;
    Noise noise;
    const std::vector<std::int16_t> chunk(2 * 1600, 800);
    for (int i = 0; i < 60 && rec.status().error.empty(); ++i) {
        const auto rgba = noise.frame(64, 64);
        rec.push_rgba_frame(rgba.data(), 64 * 4, i / 30.0);
        rec.push_audio_at(chunk.data(), 1600, (i + 1) / 30.0);
        std::this_thread::sleep_for(2ms);
    }
    const RecorderStatus end = rec.stop();
    EXPECT_TRUE(end.error.ends_with(": No space left on device (in " + file.string() + ")")) << end.error;
    EXPECT_EQ(files_below(disk.at), std::vector<std::string>{"kept.mp4"});
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

// Pictures from the main thread and audio from another thread while recordings start and stop.
TEST_F(RecorderQueue, StartsAndStopsWhileTwoThreadsPush) {
    VideoRecorder rec;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        const std::vector<std::int16_t> chunk(2 * 256, 300);
        while (!done) {
            rec.push_audio(chunk.data(), 256);
            std::this_thread::sleep_for(200us);
        }
    });
    Noise noise;
    const auto rgba = noise.frame(32, 32);
    for (int round = 0; round < 4; ++round) {
        const fs::path file = tmp.path / ("round" + std::to_string(round) + ".mp4");
        std::string error;
        ASSERT_TRUE(rec.start_cpu(file, at_30_fps(), 32, 32, round % 2 == 0, &error)) << error;
        for (int i = 0; i < 12; ++i) {
            rec.push_rgba_frame(rgba.data(), 32 * 4, i / 30.0);
            (void)rec.status();
            std::this_thread::sleep_for(1ms);
        }
        const RecorderStatus st = rec.stop_at(11 / 30.0);
        EXPECT_EQ(st.error, "");
        EXPECT_GE(st.frames, 1u);
        EXPECT_LE(st.frames, 12u);
    }
    done = true;
    audio.join();
}

}  // namespace
