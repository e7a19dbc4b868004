#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "capture/video_recorder.h"
#include "platform/mp4_writer.h"
#include "tests/capture/probe.h"
#include "tests/formats/iso_test_util.h"

namespace {

using namespace pel;
namespace fs = std::filesystem;

struct RecorderTest : ::testing::Test {
    test::TempDir tmp;
    fs::path dir = tmp.path;
    void SetUp() override {
        if (!test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
    }
};

CaptureSettings settings_at(std::uint32_t fps, std::uint32_t height = 0, std::uint32_t quality = 1) {
    CaptureSettings s;
    s.fps = fps;
    s.height = height;
    s.quality = quality;
    return s;
}

std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (auto& b : rgba) b = static_cast<std::uint8_t>(rng() & 0xf0);
    return rgba;
}

std::vector<std::int16_t> tone(std::size_t frames) {
    std::vector<std::int16_t> s(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s[2 * i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
        s[2 * i + 1] = s[2 * i];
    }
    return s;
}

// Waits (bounded) until the encoder has written `periods` frame periods, so that
// pushes stay within the queue.
void wait_for_frames(const VideoRecorder& rec, std::uint64_t periods) {
    for (int i = 0; i < 2000 && rec.status().frames < periods && rec.status().error.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

double number(const std::string& line) { return std::stod(line.substr(line.find('=') + 1)); }

TEST_F(RecorderTest, StreamsAreHighProfileH264AndStereoAac) {
    for (bool audio : {true, false}) {
        const fs::path file = dir / (audio ? "with.mp4" : "without.mp4");
        VideoRecorder rec;
        std::string error;
        ASSERT_TRUE(rec.start_cpu(file, settings_at(30), 64, 48, audio, &error)) << error;
        EXPECT_TRUE(rec.is_recording());
        EXPECT_FALSE(rec.uses_gpu_path());
        const auto rgba = picture(64, 48, 1);
        const auto sound = tone(1600);
        for (int i = 0; i < 10; ++i) {
            rec.push_rgba_frame(rgba.data(), 64 * 4, i / 30.0);
            rec.push_audio_at(sound.data(), 1600, (i + 1) / 30.0);
            wait_for_frames(rec, i);
        }
        const RecorderStatus st = rec.stop_at(10 / 30.0);
        EXPECT_FALSE(rec.is_recording());
        EXPECT_EQ(st.error, "");
        EXPECT_EQ(st.output_path, file);
        EXPECT_EQ(st.frames, 10u);
        EXPECT_DOUBLE_EQ(st.seconds, 10 / 30.0);

        std::vector<std::string> want = {"codec_name=h264", "profile=High", "width=64", "height=48"};
        EXPECT_EQ(test::probe(file.string(), "stream=codec_name,profile,width,height", "v"), want);
        const auto a = test::probe(file.string(), "stream=codec_name,sample_rate,channels", "a");
        if (audio) {
            EXPECT_EQ(a, (std::vector<std::string>{"codec_name=aac", "sample_rate=48000", "channels=2"}));
            // Every chunk pushed reaches the file: 10 x 1600 frames = 1/3 s.
            const auto d = test::probe(file.string(), "stream=duration", "a");
            ASSERT_EQ(d.size(), 1u);
            EXPECT_NEAR(number(d[0]), 16000 / 48000.0, 0.03);
        } else {
            EXPECT_TRUE(a.empty());
        }
        // The finished file decodes without a complaint.
        EXPECT_EQ(test::run_command("ffmpeg -v error -i '" + file.string() + "' -f null - 2>&1"), "");
    }
}

// Frame indices of the video packets, from their times. A frame shows until the
// next one, and the last until the stream's end.
std::vector<long> video_indices(const fs::path& file, double fps) {
    std::vector<long> out;
    for (const auto& line : test::probe(file.string(), "packet=pts_time", "v")) {
        out.push_back(std::lround(number(line) * fps));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(RecorderTest, FrameIndicesComeFromTheTimesAndLengthenOverGaps) {
    struct Case {
        std::uint32_t fps;
        std::vector<double> times;
        double stop;  // seconds
        std::vector<long> indices;
        std::uint64_t frames;  // periods, up to the stream's end
    };
    const std::vector<Case> cases = {
        // 0 and 3, stopped with the last: the first lasts three periods, the last one.
        {30, {0.0, 0.1}, 0.1, {0, 3}, 4},
        // Stopped at 0.5 s, the last lasts until then; stopped before it, one period.
        {30, {0.0, 0.1}, 0.5, {0, 3}, 15},
        {30, {0.0, 0.1}, 0.0, {0, 3}, 4},
        // 0.016 s is index 1 (0.96), 0.020 s after it is skipped, 0.034 s is index 2.
        {60, {0.0, 0.016, 0.020, 0.034}, 0.034, {0, 1, 2}, 3},
        // The first frame is index 0 whatever its time; 0.5 s is index 15.
        {30, {0.4, 0.5}, 0.5, {0, 15}, 16},
        // Negative and repeated times are skipped.
        {30, {0.2, -1.0, 0.0, 1 / 30.0, 1 / 30.0}, 1 / 30.0, {0, 1}, 2},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        const fs::path file = dir / ("indices" + std::to_string(c) + ".mp4");
        VideoRecorder rec;
        std::string error;
        ASSERT_TRUE(rec.start_cpu(file, settings_at(k.fps), 32, 32, false, &error)) << error;
        const auto rgba = picture(32, 32, 2);
        for (double t : k.times) rec.push_rgba_frame(rgba.data(), 32 * 4, t);
        const RecorderStatus st = rec.stop_at(k.stop);
        EXPECT_EQ(st.error, "");
        EXPECT_EQ(st.frames, k.frames) << c;
        EXPECT_DOUBLE_EQ(st.seconds, static_cast<double>(k.frames) / k.fps) << c;
        EXPECT_EQ(video_indices(file, k.fps), k.indices) << c;
        const auto d = test::probe(file.string(), "stream=duration", "v");
        ASSERT_EQ(d.size(), 1u);
        EXPECT_NEAR(number(d[0]), static_cast<double>(k.frames) / k.fps, 1e-3) << c;
    }
}

// The audio track decoded to mono 16-bit samples, from its start time on.
std::vector<std::int16_t> decoded_audio(const fs::path& file) {
    const std::string raw = test::run_command("ffmpeg -v error -i '" + file.string() + "' -map 0:a -f s16le -ac 1 -");
    std::vector<std::int16_t> out(raw.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(std::uint8_t(raw[2 * i]) | std::uint8_t(raw[2 * i + 1]) << 8);
    return out;
}

// The movie header's duration in seconds, read from the file's first bytes as a
// player that reads only the header does; -1 when there is none.
double header_seconds(const fs::path& file) {
    const std::string d = test::run_command("head -c 65536 '" + file.string() + "'");
    auto u32 = [&d](std::size_t at) {
        return std::uint32_t(std::uint8_t(d[at])) << 24 | std::uint32_t(std::uint8_t(d[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(d[at + 2])) << 8 | std::uint8_t(d[at + 3]);
    };
    const std::size_t mvhd = d.find("mvhd");
    if (mvhd == std::string::npos || mvhd + 24 > d.size() || d[mvhd + 4] != 0) return -1;
    return double(u32(mvhd + 20)) / u32(mvhd + 16);  // version 0: times, then scale and duration
}

// A 64 x 48 recording at 30 fps of frames with the given indices, each with a
// frame period of tone mixed at its end when `sounds`(index), then whatever
// `more`(recorder, index) pushes, stopped at the end of the last frame's period;
// the stop's error.
template <typename Sounds>
std::string record_64x48_at_30(const fs::path& file, const std::vector<int>& indices, Sounds sounds,
                               const std::function<void(VideoRecorder&, int)>& more = {}) {
    VideoRecorder rec;
    std::string error;
    if (!rec.start_cpu(file, settings_at(30), 64, 48, true, &error)) return error;
    const auto rgba = picture(64, 48, 4);
    const auto sound = tone(1600);
    for (int i : indices) {
        rec.push_rgba_frame(rgba.data(), 64 * 4, i / 30.0);
        if (sounds(i)) rec.push_audio_at(sound.data(), 1600, (i + 1) / 30.0);
        if (more) more(rec, i);
        wait_for_frames(rec, std::uint64_t(i));
    }
    return rec.stop_at((indices.back() + 1) / 30.0).error;
}

TEST_F(RecorderTest, SampleTimesSitOnTheFrameGridAndAudioStartsWithVideo) {
    // 30 fps with a gap (index 3 missing) and the audio encoder's priming.
    const fs::path file = dir / "grid.mp4";
    ASSERT_EQ(record_64x48_at_30(file, {0, 1, 2, 4, 5, 6, 7, 8, 9}, [](int) { return true; }), "");
    // Every video time is index x 1/30 s exactly, in the track's own units.
    const auto scale = test::probe(file.string(), "stream=time_base", "v");
    ASSERT_EQ(scale.size(), 1u);
    const long units = std::stol(scale[0].substr(scale[0].find('/') + 1)) / 30;
    std::vector<long> pts;
    for (const auto& line : test::probe(file.string(), "packet=pts", "v")) pts.push_back(std::stol(line.substr(4)));
    std::sort(pts.begin(), pts.end());
    std::vector<long> want;
    for (long i : {0, 1, 2, 4, 5, 6, 7, 8, 9}) want.push_back(i * units);
    EXPECT_EQ(pts, want);
    // The priming is cut by the audio track's edit list: its first sample plays at 0, with the video's.
    const auto starts = test::probe(file.string(), "stream=start_time");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(number(starts[0]), 0.0, 1e-9);
    EXPECT_NEAR(number(starts[1]), 0.0, 1024 / 48000.0 + 1e-6);
    // The decoded samples begin at the audio's start time, the priming before 0:
    // the tone's first samples play at 0.
    const std::vector<std::int16_t> samples = decoded_audio(file);
    const long zero = std::lround(-number(starts[1]) * 48000);
    long first_loud = -1;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 1000) {
            first_loud = long(i) - zero;
            break;
        }
    EXPECT_GE(first_loud, 0);
    EXPECT_LT(first_loud, 64);
    // A finished file carries its length in the header.
    EXPECT_NEAR(header_seconds(file), 10 / 30.0, 0.002);
}

// The loudest sample of the 10 ms from `at` seconds of a track whose samples begin at `start`.
int peak_at(const std::vector<std::int16_t>& samples, double start, double at) {
    int peak = 0;
    const auto from = std::size_t(std::lround((at - start) * 48000));
    for (std::size_t i = from; i < from + 480 && i < samples.size(); ++i) peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

// The mix's audio keeps its time on the clock. A gap (audio for 0..0.5 s, nothing
// until 1.0 s, then 1.0..1.5 s) is silence at its place; a mix that runs ahead (a
// device taking audio faster than real time: 0.2 s of silence mixed at once at
// 0.53 s) is cut back to its place, and the tone after it keeps its time.
TEST_F(RecorderTest, TheMixKeepsItsTimeOverGapsAndRunsAhead) {
    struct Case {
        const char* what;
        bool (*sounds)(int);
        bool run_ahead;
        std::vector<double> loud, quiet;  // 10 ms windows, in seconds
    };
    const Case cases[] = {
        {"gap", [](int i) { return i < 15 || i >= 30; }, false, {0.25, 1.01}, {0.75, 0.99}},
        {"run ahead", [](int) { return true; }, true, {0.25, 0.6, 0.7, 1.4}, {}},
    };
    std::vector<int> all(45);
    for (int i = 0; i < 45; ++i) all[i] = i;
    const std::vector<std::int16_t> quiet(2 * 9600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / (std::string(c.what) + ".mp4");
        ASSERT_EQ(record_64x48_at_30(file, all, c.sounds,
                                     [&](VideoRecorder& rec, int i) {
                                         if (c.run_ahead && i == 15) rec.push_audio_at(quiet.data(), 9600, (i + 1) / 30.0);
                                     }),
                  "");
        const auto d = test::probe(file.string(), "stream=duration");
        ASSERT_EQ(d.size(), 2u);
        EXPECT_NEAR(number(d[0]), 1.5, 1e-3);
        EXPECT_NEAR(number(d[1]), 1.5, 0.03);
        const std::vector<std::int16_t> samples = decoded_audio(file);
        const double start = number(test::probe(file.string(), "stream=start_time", "a").at(0));
        for (const double at : c.loud) EXPECT_GT(peak_at(samples, start, at), 4000) << "at " << at << " s";
        for (const double at : c.quiet) EXPECT_LT(peak_at(samples, start, at), 50) << "at " << at << " s";
    }
}

// A game that presents a frame every 0.25 s while its audio is mixed on the
// clock, stopped just before the next frame: the last picture lasts until the
// stop, so that both tracks end there; it is still one sample.
TEST_F(RecorderTest, VideoAndAudioEndTogetherAtASlowFrameRate) {
    using Clock = std::chrono::steady_clock;
    const fs::path file = dir / "slow.mp4";
    VideoRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.start_cpu(file, settings_at(60), 64, 48, true, &error)) << error;
    const Clock::time_point start = Clock::now();
    const auto since_start = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::atomic<bool> mixing{true};
    std::thread mixer([&] {
        const auto sound = tone(480);
        for (Clock::time_point next = start; mixing; next += std::chrono::milliseconds(10)) {
            std::this_thread::sleep_until(next);
            rec.push_audio(sound.data(), 480);
        }
    });
    const auto rgba = picture(64, 48, 8);
    constexpr int kFrames = 8;
    for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(250 * i));
        rec.push_rgba_frame(rgba.data(), 64 * 4, since_start());
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(250 * kFrames - 5));
    const double stopped = since_start();
    const RecorderStatus st = rec.stop();
    mixing = false;
    mixer.join();
    EXPECT_EQ(st.error, "");

    const auto d = test::probe(file.string(), "stream=duration");
    ASSERT_EQ(d.size(), 2u);
    const double video = number(d[0]), audio = number(d[1]);
    EXPECT_LE(std::abs(video - audio), 0.2) << "video " << video << " s, audio " << audio << " s";
    EXPECT_GE(video, stopped - 1 / 120.0);
    EXPECT_NEAR(st.seconds, video, 1e-3);
    EXPECT_EQ(st.frames, std::uint64_t(std::lround(st.seconds * 60)));
    EXPECT_EQ(test::probe(file.string(), "stream=nb_read_packets", "v", "-count_packets"),
              std::vector<std::string>{"nb_read_packets=" + std::to_string(kFrames)});
}

TEST_F(RecorderTest, CpuPathSizes) {
    struct Case {
        std::uint32_t width, height, setting, want_width, want_height;
    };
    // 721 rows at height 0: the odd last row is left out. Height 32 of 64 x 48: 42.67 wide, rounded, made even.
    for (Case c : {Case{1280, 721, 0, 1280, 720}, Case{65, 49, 0, 64, 48}, Case{64, 48, 32, 42, 32},
                   Case{64, 48, 720, 64, 48}, Case{64, 48, 33, 42, 32}}) {
        const fs::path file = dir / ("size" + std::to_string(c.width) + "_" + std::to_string(c.setting) + ".mp4");
        VideoRecorder rec;
        std::string error;
        ASSERT_TRUE(rec.start_cpu(file, settings_at(30, c.setting), c.width, c.height, false, &error)) << error;
        const auto rgba = picture(c.width, c.height, 3);
        rec.push_rgba_frame(rgba.data(), c.width * 4, 0.0);
        rec.push_rgba_frame(rgba.data(), c.width * 4, 0.04);
        EXPECT_EQ(rec.stop().error, "");
        EXPECT_EQ(test::probe(file.string(), "stream=width,height", "v"),
                  (std::vector<std::string>{"width=" + std::to_string(c.want_width),
                                            "height=" + std::to_string(c.want_height)}))
            << c.width << "x" << c.height << " at " << c.setting;
    }
}

// The first decoded picture as R, G, B bytes.
std::vector<std::uint8_t> decoded_rgb(const fs::path& file) {
    const std::string raw =
        test::run_command("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    return {raw.begin(), raw.end()};
}

TEST_F(RecorderTest, ColoursComeThroughEveryPath) {
    if (!test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg absent";
    const std::uint8_t rgb[3] = {200, 60, 20};
    // Rows with padding after them, which must not reach the picture.
    constexpr std::size_t kRgbaPitch = 64 * 4 + 12, kNv12Pitch = 80;
    std::vector<std::uint8_t> rgba(kRgbaPitch * 48, 0xff);
    for (std::size_t y = 0; y < 48; ++y) {
        for (std::size_t x = 0; x < 64; ++x) {
            std::uint8_t* p = &rgba[y * kRgbaPitch + 4 * x];
            p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 7;
        }
    }
    // The same colour in BT.709 with the 16-235 range, as the frame grabber makes it.
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    std::vector<std::uint8_t> nv12(kNv12Pitch * 72, 0);
    for (std::size_t row = 0; row < 72; ++row) {
        for (std::size_t x = 0; x < 64; ++x) {
            const double u = 128 + 224 * (b - y) / 1.8556, v = 128 + 224 * (r - y) / 1.5748;
            const double value = row < 48 ? 16 + 219 * y : x % 2 == 0 ? u : v;
            nv12[row * kNv12Pitch + x] = static_cast<std::uint8_t>(std::lround(value));
        }
    }
    for (int path = 0; path < 3; ++path) {  // unscaled, scaled, NV12
        const fs::path file = dir / ("colour" + std::to_string(path) + ".mp4");
        VideoRecorder rec;
        std::string error;
        const CaptureSettings s = settings_at(30, path == 1 ? 32 : 0, 3);
        ASSERT_TRUE(path == 2 ? rec.start_gpu(file, s, 64, 48, false, &error)
                              : rec.start_cpu(file, s, 64, 48, false, &error))
            << error;
        for (int i = 0; i < 3; ++i) {
            if (path == 2) {
                rec.push_nv12_frame(nv12.data(), kNv12Pitch, i / 30.0);
            } else {
                rec.push_rgba_frame(rgba.data(), kRgbaPitch, i / 30.0);
            }
        }
        EXPECT_EQ(rec.stop().error, "");
        const auto out = decoded_rgb(file);
        ASSERT_EQ(out.size(), path == 1 ? 42u * 32 * 3 : 64u * 48 * 3) << path;
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], rgb[i % 3], 4) << path << " at " << i;
    }
}

// A picture handed over bottom-up (the GL's row order) with a negative pitch
// comes out top row first.
TEST_F(RecorderTest, RowsGivenBottomUpComeOutTopFirst) {
    if (!test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg absent";
    constexpr std::size_t kPitch = 64 * 4;
    std::vector<std::uint8_t> rgba(kPitch * 48);
    for (std::size_t row = 0; row < 48; ++row) {
        // Memory row 0 is the picture's bottom row: dark in memory's first half.
        const std::uint8_t level = row < 24 ? 30 : 220;
        for (std::size_t x = 0; x < kPitch; ++x) rgba[row * kPitch + x] = x % 4 == 3 ? 255 : level;
    }
    const fs::path file = dir / "bottom_up.mp4";
    VideoRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.start_cpu(file, settings_at(30, 0, 3), 64, 48, false, &error)) << error;
    rec.push_rgba_frame(rgba.data() + 47 * kPitch, -static_cast<std::ptrdiff_t>(kPitch), 0.0);
    EXPECT_EQ(rec.stop().error, "");
    const auto out = decoded_rgb(file);
    ASSERT_EQ(out.size(), 64u * 48 * 3);
    EXPECT_NEAR(out[0], 220, 4);                    // top row
    EXPECT_NEAR(out[out.size() - 1], 30, 4);        // bottom row
}

TEST_F(RecorderTest, RefusalsAndOpeningFailures) {
    VideoRecorder rec;
    std::string error;
    for (auto [w, h] : {std::pair{15u, 100u}, {100u, 15u}}) {
        EXPECT_FALSE(rec.start_cpu(dir / "small.mp4", settings_at(30), w, h, false, &error));
        EXPECT_EQ(error, "The window is too small to record");
    }
    // The GPU path makes the size even first: 17 becomes 16 and is enough.
    EXPECT_FALSE(rec.start_gpu(dir / "small.mp4", settings_at(30), 15, 64, false, &error));
    EXPECT_EQ(error, "The window is too small to record");
    EXPECT_TRUE(rec.uses_gpu_path());
    EXPECT_FALSE(rec.is_recording());

    const fs::path nested = dir / "sub" / "deeper" / "a.mp4";
    ASSERT_TRUE(rec.start_gpu(nested, settings_at(30), 17, 33, false, &error)) << error;
    EXPECT_TRUE(rec.uses_gpu_path());
    EXPECT_FALSE(rec.start_cpu(dir / "b.mp4", settings_at(30), 64, 64, false, &error));
    EXPECT_EQ(error, "Already recording");
    EXPECT_TRUE(rec.is_recording());
    // Another recorder finds the name taken and leaves the file to the one writing it.
    VideoRecorder other;
    EXPECT_FALSE(other.start_cpu(nested, settings_at(30), 64, 64, false, &error));
    EXPECT_EQ(error, nested.string() + ": File exists");
    EXPECT_TRUE(other.name_taken());
    // So does one that finds a link there, even one that leads nowhere; nothing is written through it.
    const fs::path link = dir / "link.mp4";
    fs::create_symlink(dir / "nowhere.mp4", link);
    EXPECT_FALSE(other.start_cpu(link, settings_at(30), 64, 64, false, &error));
    EXPECT_EQ(error, link.string() + ": File exists (a link)");
    EXPECT_TRUE(other.name_taken());
    EXPECT_FALSE(fs::exists(dir / "nowhere.mp4"));
    // A device is never written as the recording either.
    EXPECT_FALSE(other.start_cpu("/dev/null", settings_at(30), 64, 64, false, &error));
    EXPECT_EQ(error, "/dev/null: File exists (a device)");
    EXPECT_TRUE(other.name_taken());
    EXPECT_FALSE(other.start_cpu(dir / "small.mp4", settings_at(30), 15, 15, false, &error));
    EXPECT_FALSE(other.name_taken());
    std::vector<std::uint8_t> nv12(16 * 48, 128);
    rec.push_nv12_frame(nv12.data(), 16, 0.0);
    rec.push_rgba_frame(nv12.data(), 16, 0.5);  // not this path's layout: ignored
    const RecorderStatus st = rec.stop_at(0.0);
    EXPECT_EQ(st.error, "");
    EXPECT_EQ(st.frames, 1u);
    EXPECT_EQ(test::probe(nested.string(), "stream=width,height", "v"),
              (std::vector<std::string>{"width=16", "height=32"}));

    // A file that cannot be created: the step, the code, the library's words and the file.
    EXPECT_FALSE(rec.start_cpu("/proc/no_such_folder/a.mp4", settings_at(30), 64, 64, false, &error));
    EXPECT_EQ(error,
              "Opening the H.264 recorder failed (0xfffffffe): No such file or directory (in /proc/no_such_folder/a.mp4)");
    EXPECT_FALSE(rec.is_recording());
    EXPECT_EQ(rec.stop().error, "");
}

// While a recording runs, its file holds every fragment finished so far: a process
// killed keeps them. The encoder looks no pictures ahead, so a picture's packet comes
// out of it a picture later, and the fragment of half a second it closes is on disk
// at once. One encoder thread, as beside a renderer on the processor: frame threads
// would hold pictures back too.
TEST_F(RecorderTest, AFileBeingWrittenHoldsEveryFinishedFragment) {
    const fs::path file = dir / "running.mp4";
    VideoRecorder rec;
    rec.share_cores_with_renderer(true);
    std::string error;
    ASSERT_TRUE(rec.start_cpu(file, settings_at(30), 64, 48, false, &error)) << error;
    const auto rgba = picture(64, 48, 3);
    // Pictures 0 to 47: the encoder keeps one, so that 45, at 1.5 s, is muxed as 47 goes
    // in, and closes the fragment from 1.0 s.
    for (int i = 0; i <= 47; ++i) {
        rec.push_rgba_frame(rgba.data(), 64 * 4, i / 30.0);
        wait_for_frames(rec, std::uint64_t(i));
    }
    ASSERT_EQ(rec.status().frames, 47u) << rec.status().error;
    const std::vector<std::string> running = test::probe(file.string(), "stream=duration", "v");
    EXPECT_EQ(running, std::vector<std::string>{"duration=1.500000"});
    EXPECT_EQ(rec.stop_at(48 / 30.0).error, "");
    EXPECT_EQ(test::probe(file.string(), "stream=duration", "v"), std::vector<std::string>{"duration=1.600000"});
}

TEST_F(RecorderTest, AFileDeletedOrReplacedBeforeTheStopIsReportedLost) {
    const fs::path moved = dir / "moved.mp4";
    struct Row {
        const char* what;  // the file's name too
        std::function<void(const fs::path&)> plant;
    };
    const Row rows[] = {
        {"deleted", [](const fs::path& file) { fs::remove(file); }},
        {"replaced",
         [&](const fs::path& file) {
             std::ofstream(dir / "other") << "not a recording";
             fs::rename(dir / "other", file);
         }},
        // Moved, and a link to it left at the name: a link is not the file, even one that leads to it.
        {"linked",
         [&](const fs::path& file) {
             fs::rename(file, moved);
             fs::create_symlink(moved, file);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path file = dir / (std::string(row.what) + ".mp4");
        VideoRecorder rec;
        std::string error;
        ASSERT_TRUE(rec.start_cpu(file, settings_at(30), 32, 32, false, &error)) << error;
        const auto rgba = picture(32, 32, 6);
        rec.push_rgba_frame(rgba.data(), 32 * 4, 0.0);
        row.plant(file);
        rec.push_rgba_frame(rgba.data(), 32 * 4, 0.1);
        EXPECT_EQ(rec.stop_at(4 / 30.0).error,
                  "The recording was lost: " + file.string() + " was deleted or replaced before the stop");
        if (fs::is_regular_file(fs::symlink_status(file))) {
            EXPECT_EQ(fs::file_size(file), 15u);  // the other file is left alone
        }
    }
    // The moved recording was finished where it went.
    EXPECT_EQ(test::probe(moved.string(), "stream=codec_name", "v"), std::vector<std::string>{"codec_name=h264"});
    EXPECT_NEAR(header_seconds(moved), 4 / 30.0, 0.002);
}

// The file is opened once and written through that descriptor to the end. A link planted
// at the name the moment the file is made, leading to another file of the user's or to
// nowhere, is never written through: the recording goes on in the file that was made,
// wherever it went, and the writer reports that the name no longer holds it.
TEST_F(RecorderTest, ALinkPlantedAtTheNameOnceTheFileIsMadeIsNeverWrittenThrough) {
    const fs::path file = dir / "planted.mp4", moved = dir / "moved.mp4";
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to nowhere" : "a link to another file");
        const fs::path other = dir / (dangling ? "nowhere" : "notes.txt");
        if (!dangling) std::ofstream(other) << "the user's notes";
        platform::Mp4Writer writer;
        writer.on_file_made([&] {
            fs::rename(file, moved);
            fs::create_symlink(other, file);
        });
        platform::Mp4Format format;
        format.width = 32;
        format.height = 32;
        format.fps = 30;
        format.bitrate = 1500000;
        ASSERT_EQ(writer.open(file, format), 0);
        const std::vector<std::uint8_t> nv12(32 * 48, 128);
        for (int i = 0; i < 30; ++i) ASSERT_EQ(writer.write_video(nv12.data(), 32, i, 1), 0);
        EXPECT_EQ(writer.finish(), platform::kMp4FileLost);
        if (dangling) {
            EXPECT_FALSE(fs::exists(other));
        } else {
            EXPECT_EQ(test::run_command("cat '" + other.string() + "'"), "the user's notes");
        }
        EXPECT_EQ(test::probe(moved.string(), "stream=codec_name,duration", "v"),
                  (std::vector<std::string>{"codec_name=h264", "duration=1.000000"}));
        EXPECT_NEAR(header_seconds(moved), 1.0, 0.002);
        EXPECT_EQ(test::run_command("ffmpeg -v error -i '" + moved.string() + "' -f null - 2>&1"), "");
        for (const fs::path& p : {file, moved, other}) fs::remove(p);
    }
}

// Boxes of an MP4 header, big-endian: size, type, contents.
std::string be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string box(const char* type, const std::string& body) { return be32(std::uint32_t(8 + body.size())) + type + body; }
// Version 0 boxes: the movie's and the media's time scale, each duration 0.
std::string movie_box(std::uint32_t scale) {
    const std::string mvhd = box("mvhd", std::string(12, '\0') + be32(scale) + std::string(84, '\0'));
    const std::string tkhd = box("tkhd", std::string(84, '\0'));
    const std::string mdhd = box("mdhd", std::string(12, '\0') + be32(30) + std::string(8, '\0'));
    return box("moov", mvhd + box("trak", tkhd + box("mdia", mdhd)));
}

// The durations go into the header read back through the descriptor. One that cannot take
// them (the file cut short before its movie box or inside it, or a movie without a time
// scale) fails, the file left as it was.
TEST(Mp4Header, DurationsGoIntoTheMovieBoxAndAHeaderWithoutOneFails) {
    test::TempDir tmp;
    const std::string file_type = box("ftyp", "isom" + be32(512));
    const std::string whole = file_type + movie_box(1000);
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    const Case cases[] = {
        {"empty", "", platform::kMp4NoHeader},
        {"the file type alone", file_type, platform::kMp4NoHeader},
        {"cut inside the movie box", whole.substr(0, whole.size() - 10), platform::kMp4NoHeader},
        {"a time scale of 0", file_type + movie_box(0), platform::kMp4NoHeader},
        {"an empty movie header at the file's end", file_type + box("moov", box("mvhd", "")), platform::kMp4NoHeader},
        {"whole", whole, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = tmp.path / "header.mp4";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(platform::write_header_durations(fd, {1.5}), c.code);
        ::close(fd);
        std::string after = c.bytes;
        if (c.code == 0) {
            // mvhd 1.5 s at 1000, tkhd at the movie's scale, mdhd at the track's 30.
            const std::size_t mvhd = after.find("mvhd") + 4, tkhd = after.find("tkhd") + 4, mdhd = after.find("mdhd") + 4;
            after.replace(mvhd + 16, 4, be32(1500));
            after.replace(tkhd + 20, 4, be32(1500));
            after.replace(mdhd + 16, 4, be32(45));
        }
        EXPECT_EQ(test::run_command("cat '" + file.string() + "'"), after);
    }
}

TEST(RecorderQueueLimit, HoldsWhatFitsIn128MiBBetween8And60Frames) {
    EXPECT_EQ(recorder_queue_frames(1920u * 1080 * 4), 16u);      // RGBA at 1080p
    EXPECT_EQ(recorder_queue_frames(1920u * 1620), 43u);          // NV12 at 1080p
    EXPECT_EQ(recorder_queue_frames(3840u * 2160 * 4), 8u);       // RGBA at 2160p
    EXPECT_EQ(recorder_queue_frames(64u * 48 * 4), 60u);
}

TEST(RecorderEncoderThreads, OnePerFullHdAt60FpsFrom1To64) {
    struct Case {
        std::uint32_t w, h, fps, threads;
    };
    const Case cases[] = {
        {1920, 1080, 60, 1}, {1280, 720, 60, 1},  {2560, 1440, 60, 2}, {3840, 2160, 60, 4},
        {3840, 2160, 30, 2}, {0, 0, 60, 1},       {16384, 16384, 60, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encoder_threads_for(c.w, c.h, c.fps), c.threads) << c.w << "x" << c.h << "@" << c.fps;
}

TEST(RecorderBitrate, FollowsQualityAndClamps) {
    EXPECT_EQ(recording_bitrate(1920, 1080, 60, 1), 9331200);
    EXPECT_EQ(recording_bitrate(3840, 2160, 60, 3), 80000000);
    EXPECT_EQ(recording_bitrate(3840, 2160, 60, 7), 80000000);
    EXPECT_EQ(recording_bitrate(640, 360, 30, 0), 1500000);
    EXPECT_EQ(recording_bitrate(1920, 1080, 30, 2), 6842880);
}

}  // namespace
