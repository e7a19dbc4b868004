#pragma once
// Scream bank entries: container words, the SBlk block and its sample data.
#include <cstdint>
#include <vector>

namespace pel::authoring {

struct ToneSpec {
    std::int8_t volume = 127;
    std::int8_t note = 60;  // negative: the 48,000 Hz base
    std::int8_t fine = 0;
    std::int16_t pan = 0;
    std::int8_t pitch_range_down = 0;
    std::int8_t pitch_range_up = 0;
    std::uint32_t data_offset = 0;  // in the bank's sample data
    std::uint32_t data_size = 0;
};

struct GrainSpec {
    std::uint32_t type = 1;
    std::uint32_t delay = 0;
    ToneSpec tone;                   // type 1
    std::uint8_t child_volume = 127; // type 5
    std::int32_t child_sound = 0;    // type 5
    std::uint32_t operand = 0;       // other types
};

struct SoundSpec {
    std::int8_t volume = 127;
    std::vector<GrainSpec> grains;
};

struct BankSpec {
    std::vector<SoundSpec> sounds;
    std::vector<std::uint8_t> sample_data;  // PS-ADPCM
};

// Appends PS-ADPCM to the bank's sample data; returns a tone naming it.
ToneSpec add_bank_sample(BankSpec& bank, const std::vector<std::uint8_t>& adpcm);

// The entry with the offsets of its parts, for tests that patch them.
struct WrittenBank {
    std::vector<std::uint8_t> bytes;
    std::uint32_t block = 0;        // entry offsets
    std::uint32_t sound_table = 0;
    std::uint32_t grain_table = 0;
    std::uint32_t records = 0;      // tone and child records, in grain order
    std::uint32_t samples = 0;
};

WrittenBank write_scream_bank(const BankSpec& bank);

}  // namespace pel::authoring
