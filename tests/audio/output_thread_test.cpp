/*
 * Runs the engine's output thread on SDL's dummy driver and listens through a capture sink. The
 * first test compares what the sink heard with a second engine mixed by hand, buffer by buffer.
 * The second calls the engine from the main thread while the output runs, including a level load
 * in the middle. The last checks that a device that will not open is reported and that a later
 * start can still work.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "platform/environment.h"
#include "tests/audio/audio_test_util.h"
#include "tests/formats/disc_fixture.h"

namespace {

using namespace pel;

// The two channels follow different patterns, so swapped channels or a lost buffer change the
// result. A rate of 44100 makes the mixer interpolate between frames, and the short loop can wrap
// within the captured span.
std::shared_ptr<qvx::AudioSample> test_music() {
    auto m = std::make_shared<qvx::AudioSample>();
    m->channels = 2;
    m->rate = 44100;
    std::vector<std::int16_t> pcm;
    for (int k = 0; k < 3000; ++k) {
        pcm.push_back(static_cast<std::int16_t>((k * 53) % 30000 - 15000));
        pcm.push_back(static_cast<std::int16_t>((k * 17) % 30000 - 15000));
    }
    m->samples = pcm;
    m->loop_end = 3000;
    return m;
}

// What the sink heard, filled from the output thread.
struct Heard {
    // The output thread appends while the test thread reads, so both vectors are touched under
    // this lock.
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::vector<std::size_t> buffers;
    // The sink keeps a pointer to this object. It has to outlive the engine or be detached first,
    // which is why the tests declare it before the engine.
    AudioCaptureSink sink() {
        return [this](const std::int16_t* s, std::size_t frames) {
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), s, s + 2 * frames);
            buffers.push_back(frames);
        };
    }
    std::size_t frames() {
        std::lock_guard lock(mutex);
        return samples.size() / 2;
    }
    // Waits (bounded) until the sink has heard at least `n` frames.
    bool wait_for(std::size_t n) {
        // The limit is about ten seconds of sleeping, so a stalled device fails the test instead
        // of hanging it.
        for (int i = 0; i < 2000 && frames() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return frames() >= n;
    }
};

TEST(AudioOutput, TheThreadFeedsTheDeviceAndTheSinkWithTheMix) {
    // The driver is picked when the output opens, so the variable must be set before start.
    ASSERT_TRUE(platform::set_environment_variable("SDL_AUDIODRIVER", "dummy"));
    Heard heard;
    const std::size_t frames = 12 * kOutputBufferFrames;
    {
        Audio audio;
        audio.library.music = test_music();
        // Installed before start so that the first buffer is heard too. Missing one would shift
        // the whole comparison with the reference.
        audio.set_capture_sink(heard.sink());
        std::string error;
        ASSERT_TRUE(audio.start(&error)) << error;
        EXPECT_TRUE(audio.start(&error));  // already open
        ASSERT_TRUE(heard.wait_for(frames)) << "the device took " << heard.frames() << " frames";
        audio.mute = true;  // the sink still hears the mix
        ASSERT_TRUE(heard.wait_for(frames + 4 * kOutputBufferFrames));
    }
    // The same library mixed by hand, buffer by buffer.
    Audio reference;
    reference.library.music = test_music();
    std::vector<std::int16_t> expected;
    std::vector<std::int16_t> buffer(2 * kOutputBufferFrames);
    // The engine has gone out of scope by now, so no further buffers arrive while the lists are
    // compared.
    std::lock_guard lock(heard.mutex);
    for (std::size_t n = 0; n < heard.buffers.size(); ++n) {
        EXPECT_EQ(heard.buffers[n], kOutputBufferFrames);
        reference.mix(buffer);
        expected.insert(expected.end(), buffer.begin(), buffer.end());
    }
    EXPECT_EQ(heard.samples, expected);
}

TEST(AudioOutput, CallsFromTheMainThreadWhileTheOutputRuns) {
    ASSERT_TRUE(platform::set_environment_variable("SDL_AUDIODRIVER", "dummy"));
    Heard heard;
    Audio audio;
    // The library is assigned before start, while no other thread reads it.
    audio.library = test::library_of({{test::voice(test::constant(300, 9000)), test::voice(test::constant(200, -900), 1)}});
    std::string error;
    ASSERT_TRUE(audio.start(&error)) << error;
    audio.set_capture_sink(heard.sink());
    for (int tick = 0; tick < 40; ++tick) {
        audio.events(std::vector<AudioEvent>{test::key_on(0x100), test::key_on(0x555)});
        audio.set_volumes(0.5f, tick % 2 ? 1.0f : 0.25f);
        // Pauses fall on ticks 3, 10, 17 and so on up to 38. Tick 39 ends the last one.
        audio.set_paused(tick % 7 == 3);
        (void)audio.sound_stats();
        (void)audio.stream_seconds();
        if (tick == 20) audio.play_stream(test_music());
        if (tick == 30) audio.play_stream(nullptr);
        if (tick == 35) {  // a level without sounds swaps in while the thread mixes
            IsoImage iso;
            ASSERT_TRUE(pel::testing::open_disc(iso, {{"/ZORQ_512.01", {1}}}));
            ::testing::internal::CaptureStdout();
            EXPECT_TRUE(audio.load(iso, "/WAD/01.WAD", &error)) << error;
            EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                      "Retail audio: 0 banks, 0 sound bindings; music  (0 frames)\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(heard.wait_for(4 * kOutputBufferFrames));
    audio.set_capture_sink(nullptr);
    const SoundStats stats = audio.sound_stats();
    // Ticks 0 to 35 send their event before the swap, which makes 36 played. Ticks 36 to 39 find
    // no binding, which makes the four below. The counts survive the load.
    EXPECT_EQ(stats.played, 36u);
    EXPECT_EQ(stats.not_in_the_banks.at(0x100), 4u);  // after the swap
}

TEST(AudioOutput, ReportsADeviceThatDoesNotOpen) {
    ASSERT_TRUE(platform::set_environment_variable("SDL_AUDIODRIVER", "no_such_driver"));
    Audio audio;
    std::string error;
    EXPECT_FALSE(audio.start(&error));
    // Just the prefix and the closing bracket are compared, because the reason between them comes
    // from SDL.
    EXPECT_EQ(error.rfind("SDL audio output unavailable (", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')');
    EXPECT_FALSE(audio.output_thread.joinable());
    ASSERT_TRUE(platform::set_environment_variable("SDL_AUDIODRIVER", "dummy"));
    EXPECT_TRUE(audio.start(&error)) << error;  // a later start may still succeed
}

}  // namespace
