/*
 * Reads a Scream bank into one SoundProgram per sound. parse finds two regions, the SBlk block
 * with its tables and the sample data, then converts each sound's run of grains. Tone grains get
 * decoded audio, child grains a link to another sound, and other types keep just their op and
 * delay. Helpers report trouble by throwing, and parse_scream_bank turns that into false with an
 * error text and an empty list.
 */
#include "formats/sound_bank.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "formats/ps_adpcm.h"

namespace pel {

namespace {

struct BankError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const char* message) { throw BankError(message); }

// A sub-span that must lie inside `outer`.
ByteSpan region(ByteSpan outer, std::uint64_t offset, std::uint64_t size) {
    if (!outer.has_range(offset, size)) fail("Audio read exceeds asset");
    return outer.slice(offset, size);
}

// Bytes 128 to 255 are negative and give silence; 127 gives 1.
float signed_volume(std::uint8_t byte) {
    const auto v = static_cast<std::int8_t>(byte);
    return v < 0 ? 0.0f : static_cast<float>(v) / 127.0f;
}

// The sign of note selects the base rate and its magnitude the pitch: with fine at 0, -60 gives
// 48000 and 48 gives 88200, an octave above 44100. fine adds 1/128 of a semitone per step.
std::uint32_t tone_rate(std::int8_t note, std::int8_t fine) {
    const double base = note < 0 ? 48000.0 : 44100.0;
    const int semitones = 60 - std::abs(static_cast<int>(note));
    return static_cast<std::uint32_t>(std::lround(base * std::exp2((semitones + fine / 128.0) / 12.0)));
}

void parse(ByteSpan in, std::vector<SoundProgram>& sounds, const platform::DebugSwitches& debug) {
    if (!in.has_range(0, 8)) fail("Audio read exceeds asset");
    // The two leading words are tested before the full header size, so a short file of another
    // kind is reported as unsupported.
    if (in.u32_at(0) != 3 || in.u32_at(4) != 2) fail("Unsupported Scream bank container");
    if (!in.has_range(0, 24)) fail("Audio read exceeds asset");
    const ByteSpan block = region(in, in.u32_at(8), in.u32_at(12));
    const ByteSpan sample_data = region(in, in.u32_at(16), in.u32_at(20));
    if (block.size < 4) fail("Audio read exceeds asset");
    if (std::memcmp(block.data, "SBlk", 4) != 0) fail("Unsupported SBlk version");
    if (block.size < 8) fail("Audio read exceeds asset");
    if (block.u32_at(4) != 3) fail("Unsupported SBlk version");
    if (block.size < 56) fail("Audio read exceeds asset");

    const std::uint32_t sound_count = block.u16_at(22);
    const std::uint32_t grain_count = block.u16_at(24);
    const ByteSpan sound_table = region(block, block.u32_at(28), 12ull * sound_count);
    const ByteSpan grain_table = region(block, block.u32_at(32), 8ull * grain_count);
    // Tone and child operands are offsets from here, added in 64 bits so the sum cannot wrap
    // before region tests it.
    const std::uint64_t record_base = block.u32_at(52);

    // Sounds may share grain runs; bound the grains made in all, relative to the table.
    const std::uint64_t grain_budget = 8ull * grain_count;
    std::uint64_t grains_made = 0;
    // Distinct sample data is decoded once; bound the bytes decoded in all.
    const std::uint64_t decode_budget = 8ull * sample_data.size;
    std::uint64_t decoded_bytes = 0;
    // Keyed by offset and size, since one stretch of data may serve several grains at different
    // pitches.
    std::map<std::pair<std::uint32_t, std::uint32_t>, qvx::AudioSample> decoded;

    sounds.assign(sound_count, SoundProgram{});
    for (std::uint32_t m = 0; m < sound_count; ++m) {
        const ByteSpan entry = sound_table.slice(12ull * m, 12);
        const std::uint32_t n = entry.u8_at(4);
        const std::uint32_t first = entry.u32_at(8);
        // first is a byte offset: 16 with n = 3 means rows 2 to 4, so the table needs at least 5.
        // An empty run does not use first, so it goes unchecked.
        if (n > 0 && (first % 8 != 0 || first / 8 + n > grain_count)) fail("Scream grain run exceeds bank");
        grains_made += n;
        // Tested before the grains are made. With 100 rows in the table, all sounds together may
        // make 800 grains.
        if (grains_made > grain_budget) fail("Scream grain run exceeds bank");
        SoundProgram& program = sounds[m];
        program.volume = signed_volume(entry.u8_at(0));
        program.grains.reserve(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            const ByteSpan g = grain_table.slice(first + 8ull * k, 8);
            SoundGrain grain;
            grain.op = g.u32_at(0);
            grain.delay = g.u32_at(4);
            if (grain.delay > kMaxGrainDelay) fail("Unsupported Scream grain delay");
            const std::uint32_t type = grain.op >> 24, operand = grain.op & 0xFFFFFF;
            if (type == kGrainTone) {
                const ByteSpan tone = region(block, record_base + operand, 24);
                const std::uint32_t data_offset = tone.u32_at(16), data_size = tone.u32_at(20);
                if (!sample_data.has_range(data_offset, data_size)) fail("Scream sample exceeds bank");
                auto key = std::make_pair(data_offset, data_size);
                auto it = decoded.find(key);
                if (it == decoded.end()) {
                    // Charged before decoding, and just for data not yet in the map.
                    decoded_bytes += data_size;
                    if (decoded_bytes > decode_budget) fail("Scream sample exceeds bank");
                    qvx::AudioSample pcm;
                    std::string message;
                    if (!decode_ps_adpcm(sample_data.slice(data_offset, data_size), pcm, &message))
                        throw BankError(message);
                    it = decoded.emplace(key, std::move(pcm)).first;
                }
                // Each tone grain owns its AudioSample, so setting the rate leaves other grains
                // and the map entry alone.
                grain.sample = std::make_shared<qvx::AudioSample>(it->second);  // shares the PCM
                grain.sample->rate = tone_rate(static_cast<std::int8_t>(tone.u8_at(2)),
                                               static_cast<std::int8_t>(tone.u8_at(3)));
                grain.volume = signed_volume(tone.u8_at(1));
                grain.pan = static_cast<float>(tone.i16_at(4));
                grain.pitch_range_down = static_cast<float>(static_cast<std::int8_t>(tone.u8_at(8)));
                grain.pitch_range_up = static_cast<float>(static_cast<std::int8_t>(tone.u8_at(9)));
            } else if (type == kGrainChild) {
                const ByteSpan child = region(block, record_base + operand, 32);
                const std::uint32_t index = child.u32_at(12);
                // An index past the sounds leaves the link at its default. The target may be this
                // sound or a later one, as links are stored here and not followed.
                if (index < sound_count) {
                    grain.nested_sound = static_cast<std::int32_t>(index);
                    const std::uint8_t v = child.u8_at(0);
                    // Unlike in signed_volume, bytes above 127 count as full volume.
                    grain.nested_volume = static_cast<float>(v > 127 ? 127 : v) / 127.0f;
                }
                if (debug.sound) {
                    std::printf("  child grain of sound %u at %zx:", m, static_cast<std::size_t>(operand));
                    for (int w = 0; w < 8; ++w) std::printf(" %08x", child.u32_at(4ull * w));
                    std::printf("\n");
                }
            }
            program.grains.push_back(std::move(grain));
        }
    }
}

}  // namespace

bool parse_scream_bank(ByteSpan in, SoundBank& out, std::string* error, const platform::DebugSwitches& debug) {
    out.sounds.clear();
    try {
        parse(in, out.sounds, debug);
    } catch (const std::exception& e) {
        // Drops the sounds parsed before the failure, so callers see a full bank or none.
        out.sounds.clear();
        if (error) *error = e.what();
        return false;
    }
    if (error) error->clear();
    return true;
}

}  // namespace pel
