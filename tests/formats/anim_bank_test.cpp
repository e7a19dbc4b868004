/*
 * Exercises the animation bank decoder against banks produced by the authoring writer. Valid banks
 * go through both and are compared field by field, while damaged ones are written correctly first
 * and then patched byte by byte, so that the decoder sees values the writer was never asked for.
 * The patching relies on offsets read back from the written bytes, which must therefore be looked
 * up before any table they depend on is overwritten. After a refused bank the tests expect one
 * exact message and no clips left in the output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "authoring/anim_bank_writer.h"
#include "authoring/byte_writer.h"
#include "formats/anim_bank.h"
#include "tests/formats/byte_span_of.h"

namespace {

using pel::AnimBank;
using pel::AnimClip;
using pel::AnimKey;
using pel::AnimTrack;
using Bytes = std::vector<std::uint8_t>;

AnimKey make_key(float time, std::array<float, 4> r, std::array<float, 3> s, std::array<float, 3> t) {
    AnimKey k;
    k.time = time;
    std::copy(r.begin(), r.end(), k.rotation);
    std::copy(s.begin(), s.end(), k.scale);
    std::copy(t.begin(), t.end(), k.translation);
    return k;
}

// One clip "walk" of 2 s with one event and one rotation-and-translation track.
AnimBank sample_bank() {
    AnimClip clip;
    clip.name = "walk";
    clip.duration = 2.0f;
    // The sound id has four different bytes, so a swapped byte order would show in the round trip.
    clip.events.push_back({"step", 0.5f, 0x1234ABCDu});
    AnimTrack track;
    track.bone = 3;
    track.channels = pel::kChannelRotation | pel::kChannelTranslation;
    track.keys.push_back(make_key(0.0f, {0, 0, 0, 1}, {1, 1, 1}, {0.5f, 0, 0}));
    // The rotation is already of unit length (0.36 + 0.64 = 1), so normalising on decode does not
    // move it away from the expected values.
    track.keys.push_back(make_key(1.0f, {0, 0.6f, 0, 0.8f}, {1, 1, 1}, {1, -2, 3}));
    clip.tracks.push_back(track);
    return {clip};
}

// Offsets read back from a written bank.
std::uint64_t entry_of(std::size_t clip) { return 12 + 64 * clip; }
// A clip entry holds the offset of its event table at byte 8 and that of its track table at byte
// 12. For clip 1 the entry starts at 12 + 64 = 76, so these words lie at 84 and 88.
std::uint32_t event_table(const Bytes& b, std::size_t clip) { return pel::ByteSpan{b.data(), b.size()}.u32_at(entry_of(clip) + 8); }
std::uint32_t track_table(const Bytes& b, std::size_t clip) { return pel::ByteSpan{b.data(), b.size()}.u32_at(entry_of(clip) + 12); }
// Track records are 16 bytes apart and keep the offset of their keys at byte 12; track 2 of a
// table at T has it at T + 44.
std::uint32_t key_data(const Bytes& b, std::size_t clip, std::size_t track) {
    return pel::ByteSpan{b.data(), b.size()}.u32_at(track_table(b, clip) + 16 * track + 12);
}

// The buffer is moved into the writer and back again, so the patch happens in place and the bank
// keeps its length. `at` must lie inside the bank.
void put_f32(Bytes& b, std::size_t at, float v) {
    pel::authoring::ByteWriter w{std::move(b)};
    w.put_f32(at, v);
    b = std::move(w.bytes);
}
void put_word(Bytes& b, std::size_t at, std::uint32_t v) {
    pel::authoring::ByteWriter w{std::move(b)};
    w.put_u32(at, v);
    b = std::move(w.bytes);
}

}  // namespace

TEST(AnimBank, RoundTripsClipsEventsAndKeys) {
    Bytes bytes = pel::authoring::write_anim_bank(sample_bank());
    // The bank starts with three empty clips and the message with old text, so the checks below
    // also prove that a successful decode replaces the former and clears the latter.
    AnimBank bank(3);
    std::string err = "stale";
    ASSERT_TRUE(pel::decode_anim_bank(span(bytes), bank, &err)) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(bank.size(), 1u);
    const AnimClip& c = bank[0];
    EXPECT_EQ(c.name, "walk");
    EXPECT_EQ(c.duration, 2.0f);
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].name, "step");
    EXPECT_EQ(c.events[0].time, 0.5f);
    EXPECT_EQ(c.events[0].sound, 0x1234ABCDu);
    ASSERT_EQ(c.tracks.size(), 1u);
    EXPECT_EQ(c.tracks[0].bone, 3);
    ASSERT_EQ(c.tracks[0].keys.size(), 2u);
    const AnimKey& k = c.tracks[0].keys[1];
    EXPECT_EQ(k.time, 1.0f);
    // Rotation components are stored in 10 bits over -1 to 1, a step of 2/1023 or about 0.00196,
    // hence the wide tolerance here. The length check further down can be much tighter because the
    // decoded quaternion is normalised.
    EXPECT_NEAR(k.rotation[1], 0.6f, 2e-3f);
    EXPECT_NEAR(k.rotation[3], 0.8f, 2e-3f);
    EXPECT_NEAR(std::hypot(std::hypot(k.rotation[0], k.rotation[1]), std::hypot(k.rotation[2], k.rotation[3])), 1.0f, 1e-6f);
    EXPECT_NEAR(k.translation[0], 1.0f, 1e-6f);
    EXPECT_NEAR(k.translation[1], -2.0f, 1e-6f);
    EXPECT_NEAR(k.translation[2], 3.0f, 1e-6f);
    EXPECT_EQ(k.scale[0], 1.0f);  // no scale channel: the default
}

TEST(AnimBank, PacksEachChannelCombination) {
    // The three channels are bits 0 to 2, so 1 to 7 covers every combination except the empty one,
    // which the decoder refuses.
    for (std::uint8_t channels = 1; channels <= 7; ++channels) {
        SCOPED_TRACE(int(channels));
        AnimClip clip;
        clip.name = "c";
        clip.duration = 1.0f;
        AnimTrack track;
        track.channels = channels;
        // These values suit the packed formats: 0.25 is 64/256 for the time, the scales are whole
        // multiples of 1/64 (15.0 is 960, within 10 bits), and the translations are whole
        // thousandths, with 32.0 stored as 32000, close to the 16-bit limit of 32767.
        track.keys.push_back(make_key(0.25f, {0.6f, 0, 0, 0.8f}, {0.5f, 2.0f, 15.0f}, {-4.25f, 0.001f, 32.0f}));
        track.keys.push_back(make_key(0.5f, {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0}));
        clip.tracks.push_back(track);
        Bytes bytes = pel::authoring::write_anim_bank({clip});
        // Key data is the last thing written: its two keys fill the rest up to alignment.
        EXPECT_EQ((bytes.size() - key_data(bytes, 0, 0) + 3) / 4, (2u * pel::anim_key_size(channels) + 3) / 4);

        AnimBank bank;
        ASSERT_TRUE(pel::decode_anim_bank(span(bytes), bank));
        // The first key is the one examined; a wrong key size would instead show in the length
        // check above.
        const AnimKey& k = bank[0].tracks[0].keys[0];
        EXPECT_EQ(k.time, 0.25f);
        if (channels & pel::kChannelRotation) {
            EXPECT_NEAR(k.rotation[0], 0.6f, 2e-3f);
            EXPECT_NEAR(k.rotation[3], 0.8f, 2e-3f);
        } else {
            EXPECT_EQ(k.rotation[0], 0.0f);
            EXPECT_EQ(k.rotation[3], 1.0f);
        }
        // A channel left out of the mask must decode to its neutral value, 1 for scale and 0 for
        // translation, although the source key held something else.
        const std::array<float, 3> scale = channels & pel::kChannelScale ? std::array<float, 3>{0.5f, 2.0f, 15.0f}
                                                                          : std::array<float, 3>{1, 1, 1};
        const std::array<float, 3> move = channels & pel::kChannelTranslation ? std::array<float, 3>{-4.25f, 0.001f, 32.0f}
                                                                               : std::array<float, 3>{0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            // Scale can be compared exactly since multiples of 1/64 are exact floats; thousandths
            // are not, so translation gets a tolerance.
            EXPECT_EQ(k.scale[i], scale[i]);
            EXPECT_NEAR(k.translation[i], move[i], 1e-6f);
        }
    }
    // Every key starts with a 2-byte time. Translation adds 6 bytes, giving 8; with rotation (5)
    // and scale (4) as well, the total is 17.
    EXPECT_EQ(pel::anim_key_size(2), 8u);
    EXPECT_EQ(pel::anim_key_size(7), 17u);
}

// Writes the packed bits by hand, so that an error made alike by writer and decoder cannot cancel
// out as it could in a round trip.
TEST(AnimBank, DecodesRawKeyFields) {
    AnimClip clip;
    clip.duration = 300.0f;
    AnimTrack track;
    track.channels = 7;
    // The default key only reserves room: with all three channels present, its 17 bytes are
    // overwritten for each case below.
    track.keys.push_back(AnimKey{});
    clip.tracks.push_back(track);
    Bytes bytes = pel::authoring::write_anim_bank({clip});
    const std::size_t at = key_data(bytes, 0, 0);

    struct Case { std::uint64_t rotation; float x, y, z, w; };
    // A 10-bit field v stands for 2v/1023 - 1, so 1023 gives 1 and 511 gives -1/1023. In the first
    // case the length is about 1.41421, and dividing by it gives 0.7071 and -0.00069. In the
    // second, four ones have length 2 and become 0.5 each.
    const Case cases[] = {
        {(1023ull << 30) | (511ull << 20) | (511ull << 10) | 1023ull, 0.70710635f, -0.00069053f, -0.00069053f, 0.70710635f},
        {(1023ull << 30) | (1023ull << 20) | (1023ull << 10) | 1023ull, 0.5f, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        bytes[at] = 0xFF;
        bytes[at + 1] = 0xFF;  // time 0xFFFF
        // The 40 rotation bits are stored highest byte first: the shifts run 32, 24, 16, 8, 0.
        for (int i = 0; i < 5; ++i) bytes[at + 2 + i] = static_cast<std::uint8_t>(c.rotation >> (32 - 8 * i));
        const std::int16_t move[3] = {1000, -1000, 0};
        for (int i = 0; i < 3; ++i) {
            // Unlike the rotation, each translation component is stored low byte first. It counts
            // thousandths, so 1000 and -1000 decode to 1 and -1.
            bytes[at + 7 + 2 * i] = static_cast<std::uint8_t>(move[i]);
            bytes[at + 8 + 2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(move[i]) >> 8);
        }
        // Scale packs three 10-bit fields into one word, in units of 1/64, so 64 in each field
        // means 1.0.
        put_word(bytes, at + 13, (64u << 20) | (64u << 10) | 64u);

        AnimBank bank;
        ASSERT_TRUE(pel::decode_anim_bank(span(bytes), bank));
        const AnimKey& k = bank[0].tracks[0].keys[0];
        // Time counts 1/256 s in 16 bits, so 0xFFFF is 65535/256 = 255.99609375, the latest time a
        // key can hold.
        EXPECT_EQ(k.time, 255.99609375f);
        EXPECT_NEAR(k.rotation[0], c.x, 1e-5f);
        EXPECT_NEAR(k.rotation[1], c.y, 1e-5f);
        EXPECT_NEAR(k.rotation[2], c.z, 1e-5f);
        EXPECT_NEAR(k.rotation[3], c.w, 1e-5f);
        EXPECT_FLOAT_EQ(k.translation[0], 1.0f);
        EXPECT_FLOAT_EQ(k.translation[1], -1.0f);
        EXPECT_EQ(k.translation[2], 0.0f);
        for (float s : k.scale) EXPECT_EQ(s, 1.0f);
    }
}

TEST(AnimBank, NamesEmptyClipsAndTableEdges) {
    AnimClip full;
    full.name = "ABCDEFGHIJ";  // cut to 8 bytes, no NUL
    // A duration of zero is within the accepted range, so a clip without motion still decodes.
    full.duration = 0.0f;
    Bytes bytes = pel::authoring::write_anim_bank({full});
    AnimBank bank;
    ASSERT_TRUE(pel::decode_anim_bank(span(bytes), bank));
    EXPECT_EQ(bank[0].name, "ABCDEFGH");
    EXPECT_TRUE(bank[0].tracks.empty());
    EXPECT_TRUE(bank[0].events.empty());

    // An empty event table may sit at the very end, not one byte further.
    put_word(bytes, entry_of(0) + 8, static_cast<std::uint32_t>(bytes.size()));
    EXPECT_TRUE(pel::decode_anim_bank(span(bytes), bank));
    // The offset is checked even though the table has no entries: the bank's size is accepted as
    // an offset, the size plus one is not.
    put_word(bytes, entry_of(0) + 8, static_cast<std::uint32_t>(bytes.size() + 1));
    std::string err;
    EXPECT_FALSE(pel::decode_anim_bank(span(bytes), bank, &err));
    EXPECT_EQ(err, "Animation events exceed asset");
}

TEST(AnimBank, ValidatesDurationsEventTimesAndKeyOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The track's keys lie at 0, 1 and third_key.
    struct Case { float duration, event_time, third_key; bool ok; const char* error; };
    // The limits are inclusive: 3600 passes and 3600.5 does not. NaN compares false with
    // everything, so it has its own rows to show that the range checks still refuse it. A third
    // key at 0.996 is 254.976 units of 1/256, which is stored below the 256 units of the key at 1
    // and so breaks the order.
    const Case cases[] = {
        {3600.0f, 3600.0f, 1.0f, true, ""},
        {3600.5f, 0.5f, 1.0f, false, "Invalid animation duration"},
        {-0.001f, 0.5f, 1.0f, false, "Invalid animation duration"},
        {nan, 0.5f, 1.0f, false, "Invalid animation duration"},
        {2.0f, -0.001f, 1.0f, false, "Invalid animation event time"},
        {2.0f, nan, 1.0f, false, "Invalid animation event time"},
        {2.0f, 3600.5f, 1.0f, false, "Invalid animation event time"},
        {2.0f, 0.5f, 1.0f, true, ""},  // equal key times are kept
        {2.0f, 0.5f, 0.996f, false, "Unordered animation keys"},
        {1.0f, 0.5f, 9.0f, true, ""},  // keys past the duration are kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        AnimBank src = sample_bank();
        src[0].tracks[0].keys.push_back(AnimKey{});  // keys at 0, 1 and the case's time
        src[0].tracks[0].keys[2].time = c.third_key;
        Bytes bytes = pel::authoring::write_anim_bank(src);
        // The duration is at byte 40 of the clip entry and the event's time at byte 8 of its
        // record. Both are patched after writing, so the decoder gets exactly the case's value.
        put_f32(bytes, entry_of(0) + 40, c.duration);
        put_f32(bytes, event_table(bytes, 0) + 8, c.event_time);
        AnimBank bank;
        std::string err = "stale";
        EXPECT_EQ(pel::decode_anim_bank(span(bytes), bank, &err), c.ok);
        EXPECT_EQ(err, c.error);
        // 1.0 and 9.0 are whole multiples of 1/256, so the stored time comes back exactly.
        if (c.ok) EXPECT_EQ(bank[0].tracks[0].keys[2].time, c.third_key);
        else EXPECT_TRUE(bank.empty());
    }
}

TEST(AnimBank, ReportsEachMalformedTable) {
    struct Case { const char* error; std::function<void(Bytes&)> mutate; };
    // Several rows sit right at a limit. Eleven bytes are one short of the header; two clips need
    // 12 + 128 = 140 bytes where 116 remain; and channel masks 0 and 8 lie on either side of 1 to
    // 7. The track offset 0xFFFFFFF0 plus one 16-byte record would wrap to 0 in 32 bits, so the
    // bounds check must use wider arithmetic.
    const Case cases[] = {
        {"Unsupported animation header", [](Bytes& b) { b.resize(11); }},
        {"Unsupported animation header", [](Bytes& b) { b[0] = 13; }},
        {"Invalid animation clip table", [](Bytes& b) { b[8] = 0; }},
        {"Invalid animation clip table", [](Bytes& b) { b[8] = 2; b.resize(12 + 64 + 40); }},
        {"Animation events exceed asset", [](Bytes& b) { put_word(b, entry_of(0) + 8, static_cast<std::uint32_t>(b.size() - 16)); }},
        {"Animation tracks exceed asset", [](Bytes& b) { put_word(b, entry_of(0) + 12, 0xFFFFFFF0u); }},
        {"Unsupported animation track", [](Bytes& b) { b[track_table(b, 0)] = 0xAB; }},
        {"Unsupported animation track", [](Bytes& b) { b[track_table(b, 0) + 5] = 0; }},
        {"Unsupported animation track", [](Bytes& b) { b[track_table(b, 0) + 5] = 8; }},
        {"Animation keys exceed asset", [](Bytes& b) { put_word(b, track_table(b, 0) + 8, 0); }},
        {"Animation keys exceed asset", [](Bytes& b) { put_word(b, track_table(b, 0) + 8, 65537); }},
        {"Animation keys exceed asset", [](Bytes& b) { put_word(b, track_table(b, 0) + 8, 3); }},
        {"Animation keys exceed asset", [](Bytes& b) { put_word(b, track_table(b, 0) + 12, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Bytes bytes = pel::authoring::write_anim_bank(sample_bank());
        c.mutate(bytes);
        // Starting from a filled bank proves that a failure empties the output instead of leaving
        // the old clips.
        AnimBank bank = sample_bank();
        std::string err;
        EXPECT_FALSE(pel::decode_anim_bank(span(bytes), bank, &err));
        EXPECT_EQ(err, c.error);
        EXPECT_TRUE(bank.empty());
    }
    AnimBank bank;
    EXPECT_FALSE(pel::decode_anim_bank({}, bank));  // no error string needed
}

// Both clips are damaged, and the earlier one's track fault must win over the later one's
// duration. This pins the order of checking: a clip is validated down to its tracks before the
// next clip is looked at.
TEST(AnimBank, FirstBadClipDecidesTheMessage) {
    AnimBank src = sample_bank();
    src.push_back(src[0]);
    Bytes bytes = pel::authoring::write_anim_bank(src);
    put_f32(bytes, entry_of(1) + 40, -1.0f);                  // clip 1: bad duration
    bytes[track_table(bytes, 0)] = 0;                          // clip 0: bad track
    std::string err;
    AnimBank bank;
    EXPECT_FALSE(pel::decode_anim_bank(span(bytes), bank, &err));
    EXPECT_EQ(err, "Unsupported animation track");
}

TEST(AnimBank, SharedKeyDataCannotMultiplyTheKeysDecoded) {
    // Sixteen tracks that all point at one run of 100 keys: 1600 keys from a
    // bank of under a thousand bytes.
    AnimClip clip;
    clip.duration = 1.0f;
    AnimTrack track;
    track.channels = pel::kChannelScale;
    track.keys.assign(100, AnimKey{});
    clip.tracks.assign(16, track);
    Bytes bytes = pel::authoring::write_anim_bank({clip});
    const std::uint32_t first = key_data(bytes, 0, 0);
    // Keeps just the first track's run of keys, 100 keys of 6 bytes, and drops the other fifteen.
    // Their offsets dangle until the loop below points them at the remaining run.
    bytes.resize(first + 100 * pel::anim_key_size(pel::kChannelScale));
    for (std::size_t t = 1; t < 16; ++t) put_word(bytes, track_table(bytes, 0) + 16 * t + 12, first);
    // With fewer bytes than keys, the bank asks for more keys than its size could justify, though
    // each track taken alone stays within bounds.
    ASSERT_LT(bytes.size(), 1600u);
    AnimBank bank;
    std::string err;
    EXPECT_FALSE(pel::decode_anim_bank(span(bytes), bank, &err));
    EXPECT_EQ(err, "Animation keys exceed asset");

    // Two tracks sharing the run stay within the bound and decode.
    bytes[entry_of(0) + 47] = 2;
    // Byte 47 of the clip entry is the track count. Lowering it to 2 leaves 200 keys in total, so
    // sharing key data is accepted in itself and only the excess is refused.
    EXPECT_TRUE(pel::decode_anim_bank(span(bytes), bank, &err)) << err;
    EXPECT_EQ(bank[0].tracks[1].keys.size(), 100u);
}
