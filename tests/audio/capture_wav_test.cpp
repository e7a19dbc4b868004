/*
 * Checks the WAV capture writer at three levels: the bytes of the header and data, the messages of
 * refused or failed writes, and what outside tools read from a capture of mixed sound. Files go
 * into temporary folders, apart from one path that is meant to fail and a small mounted disk.
 * Tests that need a mount or outside tools skip themselves where these are absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/capture_wav.h"
#include "tests/audio/audio_test_util.h"
#include "tests/capture/small_disk.h"
#include "tests/command_output.h"
#include "tests/formats/iso_test_util.h"

namespace {

using namespace pel;

// A file that cannot be opened gives an empty vector, so callers assert the size before they index
// into it.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Little-endian. The top byte is widened to unsigned first, because shifting a promoted int by
    // 24 could reach its sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

TEST(CaptureWav, WritesTheHeaderAndRefusesAnExistingFile) {
    test::TempDir tmp;
    const std::string empty = (tmp.path / "empty.wav").string();
    std::string error;
    ASSERT_TRUE(write_capture_wav(empty, {}, &error)) << error;
    std::vector<std::uint8_t> b = file_bytes(empty);
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 for a file that is all header.
    EXPECT_EQ(u32_at(b, 4), 36u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(b, 16), 16u);
    EXPECT_EQ(u32_at(b, 20), 1u | 2u << 16);  // PCM, two channels
    EXPECT_EQ(u32_at(b, 24), 48000u);
    EXPECT_EQ(u32_at(b, 28), 192000u);
    // Two 16-bit fields read as one word: 4 bytes a frame in the low half, 16 bits a sample in the
    // high half. At 48000 frames a second, 4 bytes each make the 192000 above.
    EXPECT_EQ(u32_at(b, 32), 4u | 16u << 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32_at(b, 40), 0u);

    // 3200 samples of 2 bytes make 6400 bytes of data, so the RIFF size is 6436 and the file 6444.
    const std::vector<std::int16_t> tick(3200, -2);
    const std::string full = (tmp.path / "tick.wav").string();
    ASSERT_TRUE(write_capture_wav(full, tick, &error));
    b = file_bytes(full);
    EXPECT_EQ(u32_at(b, 40), 6400u);
    EXPECT_EQ(u32_at(b, 4), 6436u);
    EXPECT_EQ(b.size(), 6444u);
    // -2 is 0xFFFE, stored low byte first.
    EXPECT_EQ(b[44], 0xFE);
    EXPECT_EQ(b[45], 0xFF);

    // A second write, a dangling link, or a path whose folder is missing.
    EXPECT_FALSE(write_capture_wav(full, {}, &error));
    EXPECT_EQ(error, "Audio capture must be a new, bounded WAV");
    // The refused write had no samples; had it truncated the file, 44 bytes or fewer would be
    // left.
    EXPECT_EQ(file_bytes(full).size(), 6444u);
    const auto link = tmp.path / "link.wav";
    // A plain existence check follows the link and finds nothing, so this case shows that the
    // writer does not create the target through it.
    std::filesystem::create_symlink(tmp.path / "nowhere.wav", link);
    EXPECT_FALSE(write_capture_wav(link.string(), tick, &error));
    EXPECT_EQ(error, "Audio capture must be a new, bounded WAV");
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "nowhere.wav"));
    // Nothing exists at this path, so it is not refused as an existing file; opening it fails
    // instead, and the message carries the system's reason.
    const std::string missing = (tmp.path / "no" / "such.wav").string();
    EXPECT_FALSE(write_capture_wav(missing, tick, &error));
    EXPECT_EQ(error, "Audio capture write failed (in " + missing + "): No such file or directory");
}

// Where the file cannot be made or fills its disk, the message names the file and the system's reason.
TEST(CaptureWav, FailuresNameTheFileAndTheReason) {
    test::TempDir tmp;
    std::string error;
    // 96000 samples are 192000 bytes, well past the 64k disk used below.
    const std::vector<std::int16_t> second(96000, 7);
    EXPECT_FALSE(write_capture_wav("/sys/a.wav", second, &error));
    // The reason may differ with the system and the user, so only the prefix is fixed, and the
    // next check asks that some text follows it.
    EXPECT_EQ(error.rfind("Audio capture write failed (in /sys/a.wav): ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("Audio capture write failed (in /sys/a.wav): ").size()) << error;

    test::SmallDisk disk(tmp.path / "disk", "size=64k");
    if (!disk.mounted) GTEST_SKIP() << "a small disk needs a mount";
    const std::string full = (disk.at / "full.wav").string();
    EXPECT_FALSE(write_capture_wav(full, second, &error));
    EXPECT_EQ(error, "Audio capture write failed (in " + full + "): No space left on device");
}

TEST(CaptureWav, NeverWritesHalfAFrame) {
    test::TempDir tmp;
    const std::string path = (tmp.path / "odd.wav").string();
    // Five samples are two stereo frames and one left over. The odd one is dropped: 8 bytes of
    // data, a RIFF size of 44 and a file of 52.
    ASSERT_TRUE(write_capture_wav(path, std::vector<std::int16_t>{1, 2, 3, 4, 5}));
    const std::vector<std::uint8_t> b = file_bytes(path);
    EXPECT_EQ(u32_at(b, 40), 8u);
    EXPECT_EQ(u32_at(b, 4), 44u);
    EXPECT_EQ(b.size(), 52u);
}

// A short capture of the mixer, read back by sox and ffprobe.
TEST(CaptureWav, IndependentReadersSeeTheMixedSamples) {
    if (!test::have_tool("sox") || !test::have_tool("ffprobe")) GTEST_SKIP() << "sox or ffprobe is absent";
    Audio audio;
    // One program with two voices, bound to id 0x100. The second voice and the music have rates
    // other than the capture's 48000.
    audio.library = test::library_of({{test::voice(test::mono({0, 9000, 18000, -7000, 30000, -30000, 12}), 1),
                                       test::voice(test::constant(700, -12000, 44100), 2, 1.0f, 45.0f)}});
    audio.library.music = std::make_shared<qvx::AudioSample>();
    audio.library.music->channels = 2;
    std::vector<std::int16_t> music;
    for (int k = 0; k < 1000; ++k) {
        // Left and right follow different ramps, so exchanged channels would not go unnoticed in
        // the final comparison.
        music.push_back(static_cast<std::int16_t>((k * 37) % 20000 - 10000));
        music.push_back(static_cast<std::int16_t>((k * 91) % 16000 - 8000));
    }
    audio.library.music->rate = 32000;
    audio.library.music->samples = music;
    // Counted in frames: 1000, though the interleaved vector holds 2000 values.
    audio.library.music->loop_end = 1000;
    audio.events(std::vector<AudioEvent>{test::key_on(0x100)});

    std::vector<std::int16_t> capture;
    std::vector<std::int16_t> tick(3200);
    // Five ticks of 3200 samples give 16000 samples, which are the 8000 stereo frames both tools
    // must report.
    for (int t = 0; t < 5; ++t) {
        audio.mix(tick);
        capture.insert(capture.end(), tick.begin(), tick.end());
    }
    test::TempDir tmp;
    const std::string path = (tmp.path / "capture.wav").string();
    ASSERT_TRUE(write_capture_wav(path, capture));

    EXPECT_EQ(test::run_command("sox --i -r '" + path + "'"), "48000\n");
    EXPECT_EQ(test::run_command("sox --i -c '" + path + "'"), "2\n");
    EXPECT_EQ(test::run_command("sox --i -s '" + path + "'"), "8000\n");  // frames
    EXPECT_EQ(test::run_command("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
                  "-of default=noprint_wrappers=1 '" + path + "'"),
              "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\nduration_ts=8000\n");

    // Raw output has no header, and -L fixes the byte order that the decoding below relies on.
    const std::string raw = test::run_command("sox '" + path + "' -t raw -e signed-integer -b 16 -L -");
    ASSERT_EQ(raw.size(), capture.size() * 2);
    std::vector<std::int16_t> decoded(capture.size());
    // Each char goes through an unsigned byte first; a negative low byte would otherwise
    // sign-extend and overwrite the high one.
    for (std::size_t k = 0; k < decoded.size(); ++k)
        decoded[k] = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * k]) |
                                               static_cast<std::uint8_t>(raw[2 * k + 1]) << 8);
    EXPECT_EQ(decoded, capture);
    // Index 500 is the left sample of frame 250. Without this check a silent capture would pass
    // the comparison too.
    EXPECT_NE(capture[2 * 250], 0);  // something sounded
}

}  // namespace
