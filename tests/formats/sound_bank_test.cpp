/*
 * Checks parse_scream_bank on banks built in memory. A BankSpec lists sounds made of grains,
 * add_bank_sample stores ADPCM data and returns a tone that refers to it, and write_scream_bank
 * produces the bytes with the offsets of their tables. Tests of valid banks read the parsed
 * SoundBank; tests of malformed ones patch bytes at those offsets and compare the error text.
 * Samples have to be added to the same spec whose sounds use the returned tone.
 */
#include "formats/sound_bank.h"

#include <gtest/gtest.h>

#include <functional>

#include "authoring/ps_adpcm_encoder.h"
#include "authoring/sound_bank_writer.h"

namespace pel {
namespace {

using authoring::BankSpec;
using authoring::GrainSpec;
using authoring::SoundSpec;
using authoring::WrittenBank;
using Bytes = std::vector<std::uint8_t>;

// PS ADPCM packs 28 samples into a 16-byte block, so 56 samples give 32 bytes. Beyond index 819
// the product i * 40 no longer fits in 16 bits, so only short ramps can be compared with that
// formula.
Bytes ramp_adpcm(std::size_t samples) {
    std::vector<std::int16_t> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i) pcm[i] = static_cast<std::int16_t>(i * 40);
    return authoring::encode_ps_adpcm(pcm);
}

// Copies the tone returned by add_bank_sample, which carries the data's place and size, and
// replaces just note and fine. One stored sample can thus serve many grains.
GrainSpec tone_grain(const authoring::ToneSpec& tone, std::int8_t note = 60, std::int8_t fine = 0) {
    GrainSpec g;
    g.type = kGrainTone;
    g.tone = tone;
    g.tone.note = note;
    g.tone.fine = fine;
    return g;
}

GrainSpec child_grain(std::int32_t sound, std::uint8_t volume = 127) {
    GrainSpec g;
    g.type = kGrainChild;
    g.child_sound = sound;
    g.child_volume = volume;
    return g;
}

bool parse(const Bytes& b, SoundBank& out, std::string* err = nullptr) {
    return parse_scream_bank(ByteSpan{b.data(), b.size()}, out, err);
}

TEST(SoundBank, ParsesProgramsTonesChildrenAndOtherGrains) {
    BankSpec spec;
    const auto data = authoring::add_bank_sample(spec, ramp_adpcm(56));
    GrainSpec tone = tone_grain(data, 60);
    tone.tone.volume = -128;  // 0x80 reads as 0
    tone.tone.pan = -90;
    tone.tone.pitch_range_down = -2;
    tone.tone.pitch_range_up = 5;
    tone.delay = kMaxGrainDelay;  // the largest accepted delay
    GrainSpec loop;
    loop.type = 21;
    loop.operand = 0x123456;
    loop.delay = 7;
    spec.sounds.push_back({127, {tone, loop}});
    spec.sounds.push_back({-1, {child_grain(0, 0x80)}});  // child volume 0x80 reads as 127
    spec.sounds.push_back({64, {}});
    const WrittenBank bank = authoring::write_scream_bank(spec);

    SoundBank out;
    // Id and name belong to the caller. The parser must leave them alone while it replaces the
    // sounds, as the checks after the call show.
    out.id = 9;
    out.name = "level.bnk";
    std::string err = "stale";
    ASSERT_TRUE(parse(bank.bytes, out, &err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.id, 9u);
    EXPECT_EQ(out.name, "level.bnk");
    ASSERT_EQ(out.sounds.size(), 3u);

    const SoundProgram& first = out.sounds[0];
    EXPECT_FLOAT_EQ(first.volume, 1.0f);
    ASSERT_EQ(first.grains.size(), 2u);
    const SoundGrain& t = first.grains[0];
    EXPECT_EQ(t.op >> 24, kGrainTone);
    EXPECT_EQ(t.delay, kMaxGrainDelay);
    ASSERT_TRUE(t.sample);
    EXPECT_EQ(t.sample->rate, 44100u);
    EXPECT_EQ(t.sample->samples.size(), 56u);
    // ADPCM is lossy, so the last sample, 2,200 before encoding, is compared with a tolerance.
    EXPECT_NEAR(t.sample->samples[55], 55 * 40, 64);
    EXPECT_FLOAT_EQ(t.volume, 0.0f);
    EXPECT_FLOAT_EQ(t.pan, -90.0f);
    EXPECT_FLOAT_EQ(t.pitch_range_down, -2.0f);
    EXPECT_FLOAT_EQ(t.pitch_range_up, 5.0f);
    EXPECT_EQ(t.nested_sound, -1);

    const SoundGrain& other = first.grains[1];
    // The type goes into the top 8 bits and the operand into the lower 24, so an operand must stay
    // below 0x1000000.
    EXPECT_EQ(other.op, 21u << 24 | 0x123456u);
    EXPECT_EQ(other.delay, 7u);
    EXPECT_FALSE(other.sample);
    EXPECT_FLOAT_EQ(other.volume, 1.0f);
    EXPECT_EQ(other.nested_sound, -1);

    EXPECT_FLOAT_EQ(out.sounds[1].volume, 0.0f);  // negative sound volume
    ASSERT_EQ(out.sounds[1].grains.size(), 1u);
    EXPECT_EQ(out.sounds[1].grains[0].nested_sound, 0);
    EXPECT_FLOAT_EQ(out.sounds[1].grains[0].nested_volume, 1.0f);
    EXPECT_NEAR(out.sounds[2].volume, 64.0f / 127.0f, 1e-6);
    EXPECT_TRUE(out.sounds[2].grains.empty());
}

// The sign of the note picks the base rate, 44,100 for positive and 48,000 for negative, and its
// size gives the distance from 60. Twelve notes higher halves the rate, as 72 gives 22,050. Fine
// counts in 1/128 of a semitone and raises the rate when positive.
TEST(SoundBank, ToneRates) {
    struct Case {
        std::int8_t note, fine;
        std::uint32_t rate;
    };
    const std::vector<Case> cases = {
        {60, 0, 44100}, {-60, 0, 48000}, {48, 0, 88200}, {72, 0, 22050},
        {60, 64, 45392},     // half a semitone up: 44,100 x 2^(1/24) = 45,392.2
        {-72, -128, 22653},  // 48,000 x 2^(-13/12) = 22,653.0
    };
    BankSpec spec;
    const auto data = authoring::add_bank_sample(spec, ramp_adpcm(28));
    SoundSpec sound;
    for (const auto& c : cases) sound.grains.push_back(tone_grain(data, c.note, c.fine));
    spec.sounds.push_back(sound);
    SoundBank out;
    ASSERT_TRUE(parse(authoring::write_scream_bank(spec).bytes, out));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(out.sounds[0].grains[i].sample->rate, cases[i].rate) << "note " << int(cases[i].note);
}

TEST(SoundBank, SharesOneDecodingPerOffsetAndSize) {
    BankSpec spec;
    const auto data = authoring::add_bank_sample(spec, ramp_adpcm(84));
    auto shorter = data;
    // Same offset, but only two of the three 16-byte blocks, hence 56 samples instead of 84. The
    // size is part of what identifies a decoding, so this tone must not reuse the longer one.
    shorter.data_size = 32;
    spec.sounds.push_back({127, {tone_grain(data, 60), tone_grain(data, 72)}});
    spec.sounds.push_back({127, {tone_grain(shorter, 60)}});
    SoundBank out;
    ASSERT_TRUE(parse(authoring::write_scream_bank(spec).bytes, out));
    const auto& a = out.sounds[0].grains[0].sample;
    const auto& b = out.sounds[0].grains[1].sample;
    const auto& c = out.sounds[1].grains[0].sample;
    EXPECT_NE(a, b);  // each grain has its own rate
    EXPECT_EQ(a->rate, 44100u);
    EXPECT_EQ(b->rate, 22050u);
    // The two grains hold separate sample objects because their rates differ, yet both refer to
    // the same decoded buffer.
    EXPECT_TRUE(a->samples.shares_with(b->samples));  // one decoding, not copied
    EXPECT_FALSE(a->samples.shares_with(c->samples));
    EXPECT_EQ(c->samples.size(), 56u);
    EXPECT_EQ(a->samples.size(), 84u);
}

TEST(SoundBank, ChildIndexBound) {
    BankSpec spec;
    // The bank has two sounds, so index 1 is the last valid child. Indices 2 and -1 do not fail
    // the parse; they leave nested_sound at -1.
    spec.sounds.push_back({127, {child_grain(1, 64), child_grain(2), child_grain(-1)}});
    spec.sounds.push_back({127, {}});
    SoundBank out;
    ASSERT_TRUE(parse(authoring::write_scream_bank(spec).bytes, out));
    const auto& g = out.sounds[0].grains;
    EXPECT_EQ(g[0].nested_sound, 1);
    EXPECT_NEAR(g[0].nested_volume, 64.0f / 127.0f, 1e-6);
    EXPECT_EQ(g[1].nested_sound, -1);  // S, one past the last
    EXPECT_FLOAT_EQ(g[1].nested_volume, 1.0f);
    EXPECT_EQ(g[2].nested_sound, -1);  // negative, compared unsigned
}

// A bank of one sound of one tone and a second sound of one child, for patching.
struct Fixture {
    WrittenBank bank;
    Fixture() {
        BankSpec spec;
        const auto data = authoring::add_bank_sample(spec, ramp_adpcm(28));
        spec.sounds.push_back({127, {tone_grain(data)}});
        spec.sounds.push_back({127, {child_grain(0)}});
        bank = authoring::write_scream_bank(spec);
    }
    // Overwrites four bytes, lowest first. It does not grow the buffer, so at + 3 must lie inside
    // the bank.
    void put(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bank.bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

TEST(SoundBank, GrainRunAlignmentAndBounds) {
    // G = 2 grains; sound 0 has one grain.
    struct Case {
        std::uint32_t first, count;
        bool ok;
    };
    // First is a byte offset into a table of 8-byte grains. 8 with count 1 is grain 1, the last
    // one; 16 is already past the end; 8 with count 2 would need grains 1 and 2. An offset of 4
    // falls inside a grain and is refused.
    const std::vector<Case> cases = {
        {4, 1, false}, {8, 1, true}, {16, 1, false}, {0, 2, true}, {8, 2, false}, {0xFFFFFFF8u, 1, false},
        {0xFFFFFFFFu, 0, true},  // no grains: the offset is not read
    };
    for (const auto& c : cases) {
        Fixture f;
        // Sound rows are 12 bytes, with the grain count in the byte at 4 and the run's offset in
        // the word at 8. Row 0 is patched here.
        f.put(f.bank.sound_table + 8, c.first);
        f.bank.bytes[f.bank.sound_table + 4] = static_cast<std::uint8_t>(c.count);
        SoundBank out;
        std::string err;
        EXPECT_EQ(parse(f.bank.bytes, out, &err), c.ok) << c.first << " x " << c.count;
        if (!c.ok) {
            EXPECT_EQ(err, "Scream grain run exceeds bank");
        }
    }
}

TEST(SoundBank, ErrorMessages) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> patch;
        const char* error;
    };
    // Patches to the container come first, then the block, its tables and the sample data. The
    // tone's data is a single 16-byte block that fills the sample area, so moving its start to 1
    // makes it end at 17, one byte too far. Sizes of 55 and 3 lie just under the minimums of 56
    // and 4.
    const std::vector<Case> cases = {
        {"7 bytes", [](Fixture& f) { f.bank.bytes.resize(7); }, "Audio read exceeds asset"},
        {"container word 0", [](Fixture& f) { f.put(0, 4); }, "Unsupported Scream bank container"},
        {"container word 1", [](Fixture& f) { f.put(4, 3); }, "Unsupported Scream bank container"},
        {"block past the entry", [](Fixture& f) { f.put(12, 0xFFFFFFF0u); }, "Audio read exceeds asset"},
        {"sample data past the entry", [](Fixture& f) { f.put(16, 0xFFFFFFF0u); }, "Audio read exceeds asset"},
        {"block under 4 bytes", [](Fixture& f) { f.put(12, 3); }, "Audio read exceeds asset"},
        {"block magic", [](Fixture& f) { f.bank.bytes[f.bank.block] = 'X'; }, "Unsupported SBlk version"},
        {"block version", [](Fixture& f) { f.put(f.bank.block + 4, 2); }, "Unsupported SBlk version"},
        {"block under 56 bytes", [](Fixture& f) { f.put(12, 55); }, "Audio read exceeds asset"},
        {"sound table past the block", [](Fixture& f) { f.put(f.bank.block + 28, 0xFFFFFFF0u); }, "Audio read exceeds asset"},
        {"grain table past the block", [](Fixture& f) { f.put(f.bank.block + 32, 0xFFFFFFF0u); }, "Audio read exceeds asset"},
        {"grain delay 14,401", [](Fixture& f) { f.put(f.bank.grain_table + 4, 14401); }, "Unsupported Scream grain delay"},
        {"tone record past the block", [](Fixture& f) { f.put(f.bank.block + 52, 0xFFFFFFF0u); }, "Audio read exceeds asset"},
        {"child record past the block", [](Fixture& f) { f.put(f.bank.grain_table + 8, 5u << 24 | 0xFFFFFF); }, "Audio read exceeds asset"},
        {"tone data past the sample data", [](Fixture& f) { f.put(f.bank.records + 16, 1); }, "Scream sample exceeds bank"},
        {"tone data size overflowing", [](Fixture& f) { f.put(f.bank.records + 20, 0xFFFFFFF0u); }, "Scream sample exceeds bank"},
        {"tone data of 0 bytes", [](Fixture& f) { f.put(f.bank.records + 20, 0); }, "Invalid PS ADPCM extent"},
        {"bad tone data", [](Fixture& f) { f.bank.bytes[f.bank.samples] = 0x5C; }, "Invalid PS ADPCM predictor/shift"},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.patch(f);
        SoundBank out;
        // Leftover sounds from an earlier parse, which a failure has to remove.
        out.sounds.resize(3);
        std::string err;
        EXPECT_FALSE(parse(f.bank.bytes, out, &err)) << c.what;
        EXPECT_EQ(err, c.error) << c.what;
        EXPECT_TRUE(out.sounds.empty()) << c.what;
    }
}

// Sounds that all name one grain run, and tones over overlapping data, stay bounded.
TEST(SoundBank, SharedRunsAndOverlappingDataAreBounded) {
    BankSpec spec;
    const auto data = authoring::add_bank_sample(spec, ramp_adpcm(28 * 64));
    SoundSpec sound;
    // Each piece fits in the 1,024 bytes of data, but the sizes differ, so no decoding can be
    // shared. Together they ask for 16 x (1 + 2 + ... + 64) = 33,280 bytes of decoding, and it is
    // this total that the parser refuses.
    for (std::uint32_t k = 1; k <= 64; ++k) {
        auto t = data;
        t.data_size = 16 * k;  // 64 distinct pieces over the same bytes
        sound.grains.push_back(tone_grain(t));
    }
    spec.sounds.push_back(sound);
    WrittenBank bank = authoring::write_scream_bank(spec);
    SoundBank out;
    std::string err;
    EXPECT_FALSE(parse(bank.bytes, out, &err));
    EXPECT_EQ(err, "Scream sample exceeds bank");

    // 200 sounds repeating a run of 1 grain: 200 grains from a table of 1.
    spec = {};
    for (int i = 0; i < 200; ++i) spec.sounds.push_back({127, {}});
    // Type 21 is neither tone nor child, so the grain needs no sample and the failure below can
    // only concern the grain runs.
    spec.sounds[0].grains.push_back(GrainSpec{21, 0, {}, 0, 0, 0});
    bank = authoring::write_scream_bank(spec);
    // Sets the count byte of rows 1 to 199, which the writer left at 0 for sounds without grains.
    for (int i = 1; i < 200; ++i) bank.bytes[bank.sound_table + 12 * i + 4] = 1;
    EXPECT_FALSE(parse(bank.bytes, out, &err));
    EXPECT_EQ(err, "Scream grain run exceeds bank");
}

}  // namespace
}  // namespace pel
