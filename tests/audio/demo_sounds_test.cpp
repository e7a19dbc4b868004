/*
 * Loads a demo disc built in memory into the audio engine and checks what each of its sounds does.
 * The fixture loads the level before each test and keeps the summary line that the load prints.
 * The tests then send key-on and release events and read back the voices, the statistics and the
 * mixed output. The last one loads a damaged disc over the working one and expects the engine to
 * end up empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio.h"
#include "authoring/demo_audio.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/demo_sound_programs.h"
#include "authoring/iso_writer.h"
#include "authoring/level_wad_writer.h"
#include "formats/iso_image.h"
#include "tests/audio/audio_test_util.h"
#include "tests/formats/disc_fixture.h"
#include "tests/formats/iso_test_util.h"

namespace {

using namespace pel;
using namespace pel::authoring;

struct DemoAudio : ::testing::Test {
    static IsoImage& iso() {
        // Building the disc is shared by the tests through these statics. A failed open leaves the
        // flag false, so the next call tries again.
        static IsoImage image;
        static bool opened = false;
        if (!opened) {
            opened = pel::testing::open_disc(image, build_demo_disc().files, "demo.iso");
            EXPECT_TRUE(opened);
        }
        return image;
    }
    Audio audio;
    void SetUp() override {
        std::string error;
        ::testing::internal::CaptureStdout();
        const bool ok = audio.load(iso(), kDemoLevelPath, &error);
        // The capture has to end before the assertion, which would otherwise leave stdout captured
        // when the load fails.
        line = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << error;
    }
    std::string line;
    std::size_t play(AudioEvent e) {
        // Clearing first makes the result the count for this event alone. The statistics are not
        // reset and add up over the calls.
        audio.voices.clear();
        audio.events(std::vector<AudioEvent>{e});
        return audio.voices.size();
    }
};

TEST_F(DemoAudio, LoadsTheBanksBindingsAndMusic) {
    ASSERT_TRUE(audio.library.music);
    EXPECT_EQ(line, "Retail audio: 3 banks, 14 sound bindings; music 01A (" +
                        std::to_string(audio.library.music->samples.size() / 2) + " frames)\n");
    EXPECT_EQ(audio.library.music->channels, 2u);
    EXPECT_TRUE(audio.library.banks.count(kDemoProgramBankId));
}

TEST_F(DemoAudio, EveryProgramPlaysItsVoices) {
    EXPECT_EQ(play(test::key_on(kDemoChimeSound)), 3u);
    EXPECT_EQ(play(test::key_on(kDemoCounterSound)), 3u);
    EXPECT_EQ(audio.voices[2].start_delay, 3 * 30 * 200);
    EXPECT_EQ(play(test::key_on(kDemoPickSound)), 1u);
    EXPECT_EQ(play(test::key_on(kDemoEchoSound)), 9u);
    EXPECT_EQ(play(test::key_on(kDemoFanfareSound)), 12u);
    EXPECT_EQ(play(test::key_on(kDemoDoorSound)), 1u);
    EXPECT_EQ(play(test::release_of(kDemoDoorSound)), 1u);
    EXPECT_EQ(play(test::key_on(kDemoSwitchSound, 1)), 1u);
    // Parameter 0 starts no voice but still counts as played, which is how the ten key-ons give
    // ten below.
    EXPECT_EQ(play(test::key_on(kDemoSwitchSound, 0)), 0u);
    EXPECT_EQ(play(test::key_on(kDemoDeepSound)), 1u);
    EXPECT_EQ(play(test::key_on(kDemoJumpSound)), 1u);
    const SoundStats stats = audio.sound_stats();
    EXPECT_EQ(stats.played, 10u);
    EXPECT_TRUE(stats.program_not_played.empty());
    EXPECT_TRUE(stats.over_grain_budget.empty());
    EXPECT_EQ(audio.mapped_events, 11u);  // and the release
}

TEST_F(DemoAudio, TheHumLoopsAndShortSoundsEnd) {
    audio.events(std::vector<AudioEvent>{test::key_on(kDemoHumSound), test::key_on(kDemoChimeSound)});
    ASSERT_EQ(audio.voices.size(), 4u);
    ASSERT_TRUE(audio.voices[0].loop);
    EXPECT_GT(audio.voices[0].sample->loop_end, audio.voices[0].sample->loop_start);
    std::vector<std::int16_t> second(2 * 48000);
    audio.mix(second);
    EXPECT_EQ(audio.voices.size(), 1u);  // the chime's tones ended
    int loud = 0;
    // One second of stereo is 96000 samples, so passing 90000 rules out long silence. The music is
    // part of this sum.
    for (std::int16_t s : second) loud += s != 0;
    EXPECT_GT(loud, 90000);
    audio.events(std::vector<AudioEvent>{test::release_of(kDemoHumSound)});
    EXPECT_TRUE(audio.voices.empty());
}

TEST_F(DemoAudio, AFailedLoadLeavesSilence) {
    // A running voice gives the failed load something to stop.
    audio.events(std::vector<AudioEvent>{test::key_on(kDemoHumSound)});
    // A separate disc is built here because the shared image must stay intact for the other tests.
    DemoDisc disc = build_demo_disc();
    disc.add("/SP.BWD", write_media_wad({{kDemoProgramBankId, "programs.bnk", std::vector<std::uint8_t>(40, 7)}}, "SP"));
    test::TempDir tmp;
    IsoImage broken;
    std::string error;
    ASSERT_TRUE(broken.open(tmp.write("broken.iso", write_iso(disc.files, kDemoVolumeId)), &error));
    EXPECT_FALSE(audio.load(broken, kDemoLevelPath, &error));
    EXPECT_EQ(error, "/SP.BWD / programs.bnk: Unsupported Scream bank container");
    EXPECT_TRUE(audio.voices.empty());
    EXPECT_TRUE(audio.library.banks.empty());
    EXPECT_FALSE(audio.library.music);
    // With the bindings gone, the same event is counted as missing instead of played.
    audio.events(std::vector<AudioEvent>{test::key_on(kDemoHumSound)});
    EXPECT_EQ(audio.sound_stats().not_in_the_banks.at(kDemoHumSound), 1u);
}

}  // namespace
