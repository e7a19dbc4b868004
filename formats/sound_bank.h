#pragma once
// Scream sound banks: sound programs of grains over PS-ADPCM sample data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/audio_sample.h"
#include "formats/byte_span.h"
#include "platform/debug_switches.h"

namespace pel {

inline constexpr std::uint32_t kGrainTone = 1;
inline constexpr std::uint32_t kGrainChild = 5;
inline constexpr std::uint32_t kMaxGrainDelay = 14400;

struct SoundGrain {
    std::uint32_t op = 0;  // type in the top 8 bits, operand in the low 24
    std::uint32_t delay = 0;
    std::shared_ptr<qvx::AudioSample> sample;  // tone: the pitched sample
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch_range_down = 0.0f;
    float pitch_range_up = 0.0f;
    std::int32_t nested_sound = -1;  // child: the sound to play
    float nested_volume = 1.0f;
};

struct SoundProgram {
    float volume = 1.0f;
    std::vector<SoundGrain> grains;
};

struct SoundBank {
    std::uint32_t id = 0;
    std::string name;
    std::vector<SoundProgram> sounds;
};

// Replaces `out.sounds`; `id` and `name` are the caller's. With the sound switch it prints
// each child grain.
bool parse_scream_bank(ByteSpan in, SoundBank& out, std::string* error = nullptr,
                       const platform::DebugSwitches& debug = {});

}  // namespace pel
