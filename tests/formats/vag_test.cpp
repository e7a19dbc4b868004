/*
 * Checks the VAG reader in two ways: against small files whose header bytes are patched, and
 * against ffmpeg on a longer signal. The files come from the authoring writer and are then damaged
 * or extended before read_vag sees them. For the ffmpeg test one synthetic signal is encoded with
 * several filter settings and decoded three times: by read_vag, by an ffmpeg process working on
 * temporary files, and by a local model of ffmpeg's arithmetic. The model has to match ffmpeg
 * before the differences from our decoder are judged.
 */
#include "formats/vag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "authoring/ps_adpcm_encoder.h"
#include "authoring/vag_writer.h"
#include "formats/ps_adpcm.h"

namespace pel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sixteen zero bytes make a silent frame; the second byte of the last one gets flag 1, which marks
// the end of the stream. n must be at least 1, because n - 1 would wrap at 0.
Bytes silent_frames(std::size_t n) {
    Bytes b(n * 16, 0);
    b[(n - 1) * 16 + 1] = 1;
    return b;
}

// Highest byte first: 48000 is 0x0000BB80 and is stored as 00 00 BB 80. The four bytes must
// already exist in the buffer.
void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

TEST(Vag, ReadsBigEndianHeaderAndOnlyTheDeclaredData) {
    Bytes adpcm = silent_frames(1);
    // Filter 0 (no prediction) in the high nibble and shift 12 in the low one, so a nibble of 1
    // decodes to (1 * 4096) >> 12 = 1.
    adpcm[0] = 0x0C;
    adpcm[2] = 0x11;  // samples 1, 1
    Bytes file = authoring::write_vag(adpcm, 0x00015888, "beep");  // 88,200 Hz
    file.insert(file.end(), 16, 0x77);  // trailing bytes past the data size are not decoded
    qvx::AudioSample s;
    // A successful read has to clear an old message, not just leave it alone.
    std::string err = "stale";
    ASSERT_TRUE(read_vag(ByteSpan{file.data(), file.size()}, s, &err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(s.rate, 88200u);
    EXPECT_EQ(s.channels, 1u);
    // One frame holds 14 data bytes of two samples, so 28; the appended 16 bytes would have made
    // it 56.
    ASSERT_EQ(s.samples.size(), 28u);
    EXPECT_EQ(s.samples[0], 1);
    EXPECT_EQ(s.samples[1], 1);
    EXPECT_EQ(s.samples[2], 0);
}

TEST(Vag, HeaderChecks) {
    const Bytes good = authoring::write_vag(silent_frames(2), 48000);
    struct Case {
        const char* what;
        std::size_t size;          // bytes of the file kept
        std::uint32_t rate;        // written at 16
        std::int64_t data_size;    // written at 12 unless negative
        bool bad_magic;
        const char* error;         // null: reads
    };
    // The rows also fix the order of the checks: magic, then rate, then the full header length,
    // then the data size. A 47-byte file with rate 3,999 therefore reports the rate. The good file
    // carries 32 bytes of frames, so a data size of 48 runs past its end.
    const std::vector<Case> cases = {
        {"3 bytes", 3, 48000, -1, false, "Audio read exceeds asset"},
        {"wrong magic", 4, 48000, -1, true, "Unsupported VAG magic"},
        {"19 bytes", 19, 48000, -1, false, "Audio read exceeds asset"},
        {"rate 3,999 is checked before the size", 47, 3999, -1, false, "Invalid VAG sample rate"},
        {"rate 192,001", good.size(), 192001, -1, false, "Invalid VAG sample rate"},
        {"47 bytes with a valid rate", 47, 48000, -1, false, "Audio read exceeds asset"},
        {"data size past the file", good.size(), 48000, 48, false, "Audio read exceeds asset"},
        {"data size 0", good.size(), 48000, 0, false, "Invalid PS ADPCM extent"},
        {"data size not whole frames", good.size(), 48000, 20, false, "Invalid PS ADPCM extent"},
        {"rate 4,000", good.size(), 4000, -1, false, nullptr},
        {"rate 192,000", good.size(), 192000, -1, false, nullptr},
        {"data size of one frame", good.size(), 48000, 16, false, nullptr},
    };
    for (const auto& c : cases) {
        Bytes file = good;
        // Patch while the file still has its full length: the writes reach byte 19, and a row may
        // keep as few as 3 bytes.
        put_be32(file, 16, c.rate);
        if (c.data_size >= 0) put_be32(file, 12, static_cast<std::uint32_t>(c.data_size));
        if (c.bad_magic) file[3] = 'x';
        file.resize(c.size);
        qvx::AudioSample s;
        std::string err;
        const bool ok = read_vag(ByteSpan{file.data(), file.size()}, s, &err);
        EXPECT_EQ(ok, c.error == nullptr) << c.what;
        if (c.error) {
            EXPECT_EQ(err, c.error) << c.what;
            EXPECT_TRUE(s.samples.empty()) << c.what;
            // The rate is still 48000 after the rows with 3,999 and 192,001, so a rejected rate
            // does not reach the output.
            EXPECT_EQ(s.rate, 48000u) << c.what;
        } else {
            EXPECT_EQ(s.rate, c.rate) << c.what;
        }
    }
}

// ffmpeg's adpcm_psx decoder: the prediction is (s1 c0 + s2 c1) / 64 truncated
// toward zero and the history keeps the unclamped sample.
std::vector<std::int16_t> ffmpeg_model(const Bytes& adpcm) {
    std::vector<std::int16_t> out;
    std::int32_t s1 = 0, s2 = 0;
    // A tail shorter than 16 bytes is ignored. The high nibble of the first byte indexes the
    // filter table directly, so it must be a valid filter number.
    for (std::size_t f = 0; f + 16 <= adpcm.size(); f += 16) {
        const int filter = adpcm[f] >> 4, shift = adpcm[f] & 15;
        for (int i = 0; i < 28; ++i) {
            const std::uint8_t b = adpcm[f + 2 + i / 2];
            // The low nibble comes first. Moving it to the top of a signed byte and shifting back
            // extends its sign: for 0x1F the even sample is -1 and the odd one is 1.
            const std::int32_t n = static_cast<std::int8_t>(i & 1 ? b : b << 4) >> 4;
            const std::int32_t s = ((n * 4096) >> shift) +
                                   (s1 * kPsAdpcmFilters[filter][0] + s2 * kPsAdpcmFilters[filter][1]) / 64;
            // Clamping applies to the output alone: a sum of 40000 is stored as 32767, but 40000
            // goes into the history.
            out.push_back(static_cast<std::int16_t>(std::clamp(s, -32768, 32767)));
            s2 = s1;
            s1 = s;
        }
    }
    return out;
}

// A sweep with noise that clips now and then, so that every filter and shift is used.
std::vector<std::int16_t> test_signal() {
    std::vector<std::int16_t> pcm;
    std::uint32_t x = 1;
    // 300 whole frames of 28 samples, so the encoder has no partial frame to pad and the lengths
    // can be compared.
    for (int i = 0; i < 28 * 300; ++i) {
        // A generator with a fixed seed makes the same noise in each run; the unsigned product
        // wraps by design of the method.
        x = x * 1664525u + 1013904223u;
        // The level drops to 5% for the second half of each 2000 samples. The top 10 bits of x
        // minus 512 add noise from -512 to 511.
        const double v = 30000.0 * std::sin(i * 0.01 + i * i * 2e-6) * (i % 2000 < 1000 ? 1.0 : 0.05) +
                         static_cast<double>(static_cast<int>(x >> 22) - 512);
        pcm.push_back(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
    return pcm;
}

bool ffmpeg_present() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

// Returns an empty vector when ffmpeg fails, which the caller's size check then reports. The raw
// output is read straight into 16-bit integers, so the host must be little-endian.
std::vector<std::int16_t> decode_with_ffmpeg(const Bytes& vag) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto dir = std::filesystem::temp_directory_path();
    const auto in = dir / ("pel_vag_" + std::to_string(stamp) + ".vag");
    const auto out = dir / ("pel_vag_" + std::to_string(stamp) + ".raw");
    // The temporary stream closes at the end of this statement, so the data is on file before
    // ffmpeg starts.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(vag.data()), static_cast<std::streamsize>(vag.size()));
    const std::string cmd = "ffmpeg -v error -y -i '" + in.string() + "' -f s16le '" + out.string() + "'";
    std::vector<std::int16_t> pcm;
    if (std::system(cmd.c_str()) == 0) {
        // Opening at the end makes tellg give the file size in bytes; half of that is the sample
        // count.
        std::ifstream f(out, std::ios::binary | std::ios::ate);
        pcm.resize(static_cast<std::size_t>(f.tellg()) / 2);
        f.seekg(0);
        f.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    }
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return pcm;
}

// Our decoder rounds the prediction to nearest ((x + 32) >> 6, halves up), as the
// console's sound processor does and as the game's data was mastered for; ffmpeg
// truncates toward zero and keeps unclamped history. With filter 0 the prediction
// is 0, so the two agree exactly; with filters 1 to 4 they may differ by one in a
// prediction, and the difference then runs on through the filter history.
TEST(Vag, MatchesFfmpegExactlyForFilterZeroAndItsModelForTheOthers) {
    if (!ffmpeg_present()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<std::int16_t> pcm = test_signal();
    for (int filter = -1; filter <= 4; ++filter) {
        authoring::PsAdpcmEncodeOptions options;
        options.filter = filter;
        const Bytes adpcm = authoring::encode_ps_adpcm(pcm, options);
        const Bytes vag = authoring::write_vag(adpcm, 44100, "signal");
        qvx::AudioSample ours;
        ASSERT_TRUE(read_vag(ByteSpan{vag.data(), vag.size()}, ours));
        const std::vector<std::int16_t> theirs = decode_with_ffmpeg(vag);
        // Stop here on different lengths, since the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(theirs.size(), ours.samples.size()) << "filter " << filter;
        // If this fails, the installed ffmpeg does not compute as the model does, and the counts
        // below say little about our decoder.
        EXPECT_EQ(theirs, ffmpeg_model(adpcm)) << "filter " << filter;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < theirs.size(); ++i) differing += theirs[i] != ours.samples[i];
        if (filter == 0) {
            EXPECT_EQ(differing, 0u);
        } else {
            EXPECT_GT(differing, 0u) << "filter " << filter;  // the rounding is visible
        }
    }
}

}  // namespace
}  // namespace pel
