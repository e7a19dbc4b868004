/*
 * Checks the mixer sample by sample, from the interpolated read of one sample up to the finished
 * 16-bit stereo output. The reader tests pass a position in and look at both the value and the
 * position left behind. The fixture tests put voices, music or a stream straight into the engine,
 * mix a short span and compare it with numbers worked out by hand. Samples are read in units of
 * 1/32768 and written with a scale of 32767, which explains several of the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/audio.h"
#include "tests/audio/audio_test_util.h"

namespace {

using namespace pel;
using pel::test::constant;
using pel::test::mono;

// Frames 0..19 hold k * 100.
std::shared_ptr<qvx::AudioSample> ramp20(std::uint64_t loop_start = 0, std::uint64_t loop_end = 0) {
    // Because the value is 100 times the frame, a result shows where it was read: 225 means
    // position 2.25.
    std::vector<std::int16_t> pcm;
    for (int k = 0; k < 20; ++k) pcm.push_back(static_cast<std::int16_t>(k * 100));
    auto s = mono(pcm);
    s->loop_start = loop_start;
    s->loop_end = loop_end;
    return s;
}

TEST(ReadInterpolatedSample, InterpolatesWrapsAndStaysInsideTheSample) {
    struct Case {
        const char* what;
        // The rows with loop start 10 wrap over ten frames, so position 25 becomes 10 + 15 % 10 =
        // 15 and reads 1500. Position 19.5 lies halfway between frame 19 and loop start 10, giving
        // (1900 + 1000) / 2 = 1450.
        std::uint64_t loop_start, loop_end;
        bool loop;
        double position;
        float value;           // in units of 1/32768
        // Wrapping happens at the read and not after the step, so 19.5 moves on to 20.5. A read
        // past the end without a loop leaves the position where it was.
        double position_after;  // step 1
    } cases[] = {
        {"between two frames", 0, 0, false, 2.25, 225, 3.25},
        {"the last frame holds without a loop", 0, 0, false, 19.5, 1900, 20.5},
        {"past the end without a loop", 0, 0, false, 20.0, 0, 20.0},
        {"a loop end ignored when not looping", 0, 5, false, 7.0, 700, 8.0},
        {"loop start 10 and end 0 wrap over 10..19", 10, 0, true, 25.0, 1500, 16.0},
        {"the last frame interpolates toward the loop start", 10, 0, true, 19.5, 1450, 20.5},
        {"a loop end past the frames is clamped to them", 10, 1000, true, 25.0, 1500, 16.0},
        {"clamped loop end: the last frame reads toward the loop start", 10, 1000, true, 19.5, 1450, 20.5},
        {"a loop inside the sample", 4, 8, true, 9.0, 500, 6.0},
        {"a loop start past the end does not loop", 30, 0, true, 19.5, 1900, 20.5},
        {"a loop start past the end reads nothing past the end", 30, 0, true, 21.0, 0, 21.0},
    };
    for (const Case& c : cases) {
        auto s = ramp20(c.loop_start, c.loop_end);
        double position = c.position;
        EXPECT_FLOAT_EQ(read_interpolated_sample(*s, position, 1.0, c.loop, 0), c.value / 32768.0f) << c.what;
        EXPECT_DOUBLE_EQ(position, c.position_after) << c.what;
    }

    // With no frames there is nothing to wrap over, so even a looping read has to give zero.
    qvx::AudioSample empty;
    double position = 0.0;
    EXPECT_EQ(read_interpolated_sample(empty, position, 1.0, true, 0), 0.0f);
}

TEST(ReadInterpolatedSample, AdvancesAfterTheLastChannel) {
    qvx::AudioSample stereo;
    stereo.channels = 2;
    stereo.samples = std::vector<std::int16_t>{100, -100, 200, -200, 300, -300};
    // Halfway between 100 and 200 is 150. The read of channel 0 leaves the position alone and that
    // of channel 1 moves it, so the channels of a frame have to be read in order.
    double position = 0.5;
    EXPECT_FLOAT_EQ(read_interpolated_sample(stereo, position, 1.0, false, 0), 150 / 32768.0f);
    EXPECT_DOUBLE_EQ(position, 0.5);
    EXPECT_FLOAT_EQ(read_interpolated_sample(stereo, position, 1.0, false, 1), -150 / 32768.0f);
    EXPECT_DOUBLE_EQ(position, 1.5);
    EXPECT_EQ(read_interpolated_sample(stereo, position, 1.0, false, 2), 0.0f);  // no such channel
}

// An engine at full volume with one centred-at-unity voice.
struct MixFixture : ::testing::Test {
    Audio audio;
    // The engine starts with volumes below one, which would scale every expected value.
    MixFixture() { audio.set_volumes(1.0f, 1.0f); }
    // The reference points into the voice vector, so a later add may invalidate it.
    AudioVoice& add(std::shared_ptr<qvx::AudioSample> s, float gain = 1.0f, std::int64_t delay = 0, bool loop = false) {
        AudioVoice v;
        v.sample = std::move(s);
        v.gain = gain;
        v.start_delay = delay;
        v.loop = loop;
        audio.voices.push_back(v);
        return audio.voices.back();
    }
    std::vector<std::int16_t> mix(std::size_t samples) {
        // The filler value exposes samples that the mix fails to write, since silence must be
        // written as zeros.
        std::vector<std::int16_t> out(samples, 12345);
        audio.mix(out);
        return out;
    }
};

TEST_F(MixFixture, ANonLoopingVoicePlaysItsFramesAndIsRemovedAfterTheMixInWhichItEnded) {
    add(constant(100, 16384));
    // The first mix takes frames 0 to 59 of 100. The second takes the other 40 and then writes 20
    // silent frames.
    std::vector<std::int16_t> out = mix(2 * 60);
    ASSERT_EQ(audio.voices.size(), 1u);
    out = mix(2 * 60);
    EXPECT_TRUE(audio.voices.empty());
    for (int k = 0; k < 60; ++k) {
        const std::int16_t expected = k < 40 ? 16384 : 0;  // 0.5 x 32767 = 16383.5, to even
        ASSERT_EQ(out[2 * k], expected) << k;
        ASSERT_EQ(out[2 * k + 1], expected) << k;
    }
}

TEST_F(MixFixture, RoundsTiesToEvenAndClampsInsteadOfWrapping) {
    // A voice reading 0.5 with gain g gives exactly k + 0.5 after scaling.
    struct Case {
        // For k = 1 the scaled value is 1.5 and rounds to 2; for k = 2 it is 2.5 and also rounds
        // to 2. The sign repeats this below zero, where -5.5 goes to -6.
        int k;
        std::int16_t sign;
        std::int16_t expected;
    } cases[] = {{0, 1, 0}, {1, 1, 2}, {2, 1, 2}, {3, 1, 4}, {2, -1, -2}, {5, -1, -6}};
    for (const Case& c : cases) {
        audio.voices.clear();
        add(constant(8, static_cast<std::int16_t>(16384 * c.sign)),
            static_cast<float>((c.k + 0.5) * 2 / 32767.0));
        EXPECT_EQ(mix(2)[0], c.expected) << c.k;
    }

    audio.voices.clear();
    // Three voices add up to about 90000, far outside 16 bits. Wrapping would give a wrong value
    // of either sign, so the sum has to stop at the limit.
    for (int i = 0; i < 3; ++i) add(constant(8, 30000));
    EXPECT_EQ(mix(2)[0], 32767);
    audio.voices.clear();
    for (int i = 0; i < 3; ++i) add(constant(8, -30000));
    EXPECT_EQ(mix(2)[1], -32768);
}

TEST_F(MixFixture, LoopingVoiceWrapsToItsLoopStart) {
    auto s = mono({0, 1000, 2000, 3000});
    s->loop_start = 1;
    // This gain cancels the difference between the read scale of 32768 and the write scale of
    // 32767, so the output equals the stored samples exactly.
    add(s, 32768.0f / 32767.0f, 0, true);
    const std::vector<std::int16_t> out = mix(2 * 9);
    const std::int16_t expected[] = {0, 1000, 2000, 3000, 1000, 2000, 3000, 1000, 2000};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(out[2 * k], expected[k]) << k;
    EXPECT_EQ(audio.voices.size(), 1u);
}

TEST_F(MixFixture, StartDelayAndPanAndVolumes) {
    AudioVoice& v = add(constant(10, 16384), 1.0f, 3);
    v.left = 1.0f;
    v.right = 0.0f;
    audio.set_volumes(0.3f, 0.5f);
    const std::vector<std::int16_t> out = mix(2 * 5);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[2 * k], 0);
    // Index 6 is the left side of frame 3, the first after the delay. The effects volume applies
    // and the music volume does not: 0.5 x 0.5 x 32767 = 8191.75, which rounds to 8192.
    EXPECT_EQ(out[6], static_cast<std::int16_t>(std::nearbyint(0.5f * 0.5f * 32767.0f)));
    EXPECT_EQ(out[7], 0);
}

TEST_F(MixFixture, PauseLeavesSilenceAndAdvancesNothing) {
    add(constant(10, 16384), 1.0f, 4);
    audio.library.music = std::make_shared<qvx::AudioSample>();
    audio.library.music->channels = 2;
    audio.library.music->samples = std::vector<std::int16_t>(200, 1000);
    audio.set_paused(true);
    // These 32 frames are longer than the delay of four, so a counter that kept running during the
    // pause would show below.
    for (std::int16_t s : mix(64)) EXPECT_EQ(s, 0);
    EXPECT_EQ(audio.voices[0].start_delay, 4);
    EXPECT_EQ(audio.voices[0].position, 0.0);
    EXPECT_EQ(audio.music_position, 0.0);
    audio.set_paused(false);
    // The voice is still waiting out its delay in this frame, so what is heard comes from the
    // music.
    EXPECT_NE(mix(2)[0], 0);
}

TEST_F(MixFixture, MusicAdvancesOncePerFrameAtItsRate) {
    auto music = std::make_shared<qvx::AudioSample>();
    // Half the output rate of 48000 makes a step of 0.5. Output frame 3 reads position 1.5, which
    // is 150 on the left and -150 on the right.
    music->rate = 24000;
    music->channels = 2;
    std::vector<std::int16_t> pcm;
    for (int k = 0; k < 100; ++k) {
        pcm.push_back(static_cast<std::int16_t>(k * 100));
        pcm.push_back(static_cast<std::int16_t>(-k * 100));
    }
    music->samples = pcm;
    music->loop_end = 100;
    audio.library.music = music;
    audio.set_volumes(0.65f, 1.0f);
    const std::vector<std::int16_t> out = mix(2 * 10);
    EXPECT_DOUBLE_EQ(audio.music_position, 5.0);  // ten frames at half rate
    for (int k = 0; k < 10; ++k) {
        const float l = (k * 50.0f) / 32768.0f * 0.65f;  // interpolated halfway points
        EXPECT_EQ(out[2 * k], static_cast<std::int16_t>(std::nearbyint(l * 32767.0f))) << k;
        EXPECT_EQ(out[2 * k + 1], static_cast<std::int16_t>(std::nearbyint(-l * 32767.0f))) << k;
    }
}

TEST_F(MixFixture, AnOddSpanLeavesItsLastSampleZero) {
    add(constant(10, 16384));
    // Five samples hold two whole frames. The voice moves by two, and the left-over sample is
    // cleared.
    const std::vector<std::int16_t> out = mix(5);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[3], 16384);
    EXPECT_EQ(out[4], 0);
    EXPECT_DOUBLE_EQ(audio.voices[0].position, 2.0);
}

TEST_F(MixFixture, TheStreamPlaysAloneAndHoldsVoicesAndMusic) {
    add(constant(10, 16384), 1.0f, 7);
    auto stream = std::make_shared<qvx::AudioSample>();
    stream->channels = 2;
    // At half volume 2001 becomes 1000.5 and is cut to 1000, unlike the rounding used for voices.
    // The lone 3 becomes 1 on the left, and its missing right side reads as zero.
    stream->samples = std::vector<std::int16_t>{1000, -1000, 2001, -2001, 3};  // half a frame at the end
    audio.set_volumes(1.0f, 0.5f);
    audio.play_stream(stream);
    const std::vector<std::int16_t> out = mix(2 * 4);
    const std::vector<std::int16_t> expected = {500, -500, 1000, -1000, 1, 0, 0, 0};  // truncated
    EXPECT_EQ(out, expected);
    EXPECT_EQ(audio.voices[0].start_delay, 7);
    // The clock counts the four frames put out, although the stream held only two and a half.
    EXPECT_DOUBLE_EQ(audio.stream_seconds(), 4.0 / 48000.0);
    // A null stream resets the clock and lets the held voices go on, so the delay of seven runs
    // out within the next eight frames.
    audio.play_stream(nullptr);
    EXPECT_EQ(audio.stream_seconds(), 0.0);
    mix(2 * 8);
    EXPECT_EQ(audio.voices[0].start_delay, 0);
}

TEST(AudioVolumes, AreClampedToUnit) {
    Audio audio;
    EXPECT_EQ(audio.music_volume, 0.65f);
    EXPECT_EQ(audio.effects_volume, 0.85f);
    audio.set_volumes(1.5f, -0.2f);
    EXPECT_EQ(audio.music_volume, 1.0f);
    EXPECT_EQ(audio.effects_volume, 0.0f);
    // Not-a-number compares false with both limits, so it needs its own outcome, which is silence.
    audio.set_volumes(std::numeric_limits<float>::quiet_NaN(), 0.25f);
    EXPECT_EQ(audio.music_volume, 0.0f);
    EXPECT_EQ(audio.effects_volume, 0.25f);
}

}  // namespace
