/*
 * Decodes hand-made PS ADPCM frames and checks samples, loop points and error handling. A frame is
 * 16 bytes: a header with the filter in the high nibble and the shift in the low one, a flag byte,
 * and 14 data bytes giving 28 samples. Prediction uses the two previous output samples and carries
 * over from frame to frame, so many cases use a first frame only to set up that history.
 */
#include "formats/ps_adpcm.h"

#include <gtest/gtest.h>

#include <vector>

namespace pel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends one frame; nibbles past the given ones repeat the last (or are 0).
void add_frame(Bytes& out, std::uint8_t header, std::uint8_t flags, std::vector<int> nibbles = {}) {
    // Read before the resize, since back() afterwards would return the padding. A longer list is
    // cut to 28.
    const int rest = nibbles.empty() ? 0 : nibbles.back();
    nibbles.resize(28, rest);
    out.push_back(header);
    out.push_back(flags);
    for (int k = 0; k < 14; ++k)
        out.push_back(static_cast<std::uint8_t>((nibbles[2 * k] & 15) | ((nibbles[2 * k + 1] & 15) << 4)));
}

Bytes frames(std::initializer_list<std::pair<std::uint8_t, std::vector<int>>> list) {
    Bytes b;
    for (const auto& [header, nibbles] : list) add_frame(b, header, 0, nibbles);
    return b;
}

bool decode(const Bytes& b, qvx::AudioSample& out, std::string* err = nullptr) {
    return decode_ps_adpcm(ByteSpan{b.data(), b.size()}, out, err);
}

// Ends in history s2 = 2048, s1 = 1024 (filter 0, shift 2).
const std::pair<std::uint8_t, std::vector<int>> kHistory = {0x02, [] {
    // A nibble contributes (nibble << 12) >> shift, so with shift 2 a 2 gives 2048 and a 1 gives
    // 1024. The two most recent samples therefore differ, and swapping them in a filter would
    // show.
    std::vector<int> v(27, 2);
    v.push_back(1);
    return v;
}()};

TEST(PsAdpcm, HandVectorsPerFilterAndShift) {
    struct Case {
        const char* what;
        Bytes data;
        std::size_t index;
        std::int16_t expected;
    };
    // The index counts samples across frames, so 28 is the first sample of the second frame.
    // Nibbles are signed: 8 means -8, and -8 * 4096 = -32768. Likewise -3 at shift 5 gives -12288
    // >> 5 = -384.
    const std::vector<Case> cases = {
        {"silence", frames({{0x00, {}}}), 27, 0},
        {"nibble 8, shift 0", frames({{0x00, {8}}}), 0, -32768},
        {"nibble 7, shift 0", frames({{0x00, {7}}}), 0, 28672},
        {"nibble 7, shift 12", frames({{0x0C, {7}}}), 5, 7},
        {"nibble -3, shift 5", frames({{0x05, {-3}}}), 3, -384},
        {"low nibble is the even sample", frames({{0x0C, {1, -2, 0}}}), 0, 1},
        {"high nibble is the odd sample", frames({{0x0C, {1, -2, 0}}}), 1, -2},
        // 1024, then (1024 * 60 + 32) >> 6 = 960, then (960 * 60 + 32) >> 6 = 900.
        {"filter 1", frames({{0x02, {1}}, {0x10, {0}}}), 28, 960},
        {"filter 1, second sample", frames({{0x02, {1}}, {0x10, {0}}}), 29, 900},
        // The prediction rounds with an arithmetic shift: -959.5 goes to -960.
        {"filter 1, negative", frames({{0x02, {-1}}, {0x10, {0}}}), 28, -960},
        // (1024 * 115 - 2048 * 52 + 32) >> 6 = 176 (176.5 floored).
        {"filter 2", frames({kHistory, {0x20, {0}}}), 28, 176},
        // (1024 * 98 - 2048 * 55 + 32) >> 6 = -192 (-191.5 floored).
        {"filter 3", frames({kHistory, {0x30, {0}}}), 28, -192},
        // (1024 * 122 - 2048 * 60 + 32) >> 6 = 32 (32.5 floored).
        {"filter 4", frames({kHistory, {0x40, {0}}}), 28, 32},
        // The history holds clamped samples: 28672 then 56448 clamped to 32767, then
        // ((32767 * 122 - 28672 * 60 + 32) >> 6) - 32768 = 2814 (47956 unclamped).
        {"clamped history", frames({{0x00, {7}}, {0x40, {7, -8, 0}}}), 29, 2814},
        {"clamp high", frames({{0x00, {7}}, {0x40, {7, -8, 0}}}), 28, 32767},
    };
    for (const auto& c : cases) {
        qvx::AudioSample s;
        ASSERT_TRUE(decode(c.data, s)) << c.what;
        // Must abort on failure, as the next line indexes the samples.
        ASSERT_GT(s.samples.size(), c.index) << c.what;
        EXPECT_EQ(s.samples[c.index], c.expected) << c.what;
        EXPECT_EQ(s.rate, 48000u);
        EXPECT_EQ(s.channels, 1u);
    }
}

TEST(PsAdpcm, LoopMarksAndEndFlag) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> flags;  // one frame each
        std::size_t samples;
        std::uint64_t loop_start, loop_end;
    };
    // Flag bit 1 ends the stream, 2 asks for a repeat and 4 marks the loop start. Positions are in
    // samples, 28 per frame, and the end is exclusive: a start on the second of five frames gives
    // 28 to 140. A loop end is reported only when the final frame has the repeat bit and a start
    // was seen.
    const std::vector<Case> cases = {
        {"one end frame", {0x01}, 28, 0, 0},
        {"loop start in frame 2, repeat end in frame 5", {0, 4, 0, 0, 3}, 140, 28, 140},
        {"repeat end without a loop start", {0, 0, 3}, 84, 0, 0},
        {"later loop start wins", {4, 0, 4, 3}, 112, 56, 112},
        {"loop start on the end frame", {0, 7}, 56, 28, 56},
        {"frames after the end are not decoded", {1, 0}, 28, 0, 0},
        {"end without repeat keeps no loop end", {4, 0, 1}, 84, 0, 0},
        {"no end flag runs to the last frame", {0, 0, 0}, 84, 0, 0},
    };
    for (const auto& c : cases) {
        Bytes b;
        for (std::uint8_t f : c.flags) add_frame(b, 0x0C, f, {1});
        qvx::AudioSample s;
        ASSERT_TRUE(decode(b, s)) << c.what;
        EXPECT_EQ(s.samples.size(), c.samples) << c.what;
        EXPECT_EQ(s.loop_end, c.loop_end) << c.what;
        // Without a loop end the start has no fixed expectation, only the upper bound checked
        // below.
        if (c.loop_end) {
            EXPECT_EQ(s.loop_start, c.loop_start) << c.what;
        }
        EXPECT_LE(s.loop_start, s.samples.size()) << c.what;
    }
}

TEST(PsAdpcm, RejectsBadExtentAndHeaders) {
    struct Case {
        const char* what;
        Bytes data;
        std::uint64_t size;  // declared span size
        const char* error;   // null: decodes
    };
    Bytes two = frames({{0x00, {}}, {0x00, {}}});
    // Offset 16 is the second frame's header, so one good frame comes before the bad one and the
    // samples already decoded have to be discarded.
    auto with_header = [&](std::uint8_t h) { Bytes b = two; b[16] = h; return b; };
    // The size above 64 MiB is still a multiple of 16, so only the upper limit can refuse it. It
    // is far larger than the actual buffer, so the refusal has to come before any frame is read.
    // Filter 4 with shift 12 is the highest valid pair.
    const std::vector<Case> cases = {
        {"empty", {}, 0, "Invalid PS ADPCM extent"},
        {"15 bytes", two, 15, "Invalid PS ADPCM extent"},
        {"17 bytes", two, 17, "Invalid PS ADPCM extent"},
        {"above 64 MiB", two, (64ull << 20) + 16, "Invalid PS ADPCM extent"},
        {"filter 5", with_header(0x5C), 32, "Invalid PS ADPCM predictor/shift"},
        {"shift 13", with_header(0x0D), 32, "Invalid PS ADPCM predictor/shift"},
        {"filter 4 shift 12", with_header(0x4C), 32, nullptr},
    };
    for (const auto& c : cases) {
        qvx::AudioSample s;
        // A wrong rate set beforehand shows that a failure also resets the output to its 48000
        // default.
        s.rate = 1;
        std::string err = "stale";
        const bool ok = decode_ps_adpcm(ByteSpan{c.data.data(), c.size}, s, &err);
        if (c.error) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(err, c.error) << c.what;
            EXPECT_TRUE(s.samples.empty()) << c.what;  // nothing partial survives
            EXPECT_EQ(s.rate, 48000u) << c.what;
        } else {
            EXPECT_TRUE(ok) << c.what;
            EXPECT_EQ(err, "") << c.what;
            // Two frames of 28 samples.
            EXPECT_EQ(s.samples.size(), 56u);
        }
    }
}

}  // namespace
}  // namespace pel
