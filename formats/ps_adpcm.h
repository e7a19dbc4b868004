#pragma once
// PS-ADPCM: 16-byte frames of 28 four-bit samples with loop marks.
#include <string>

#include "formats/audio_sample.h"
#include "formats/byte_span.h"

namespace pel {

inline constexpr std::uint64_t kPsAdpcmFrameBytes = 16;
inline constexpr std::uint64_t kPsAdpcmFrameSamples = 28;
inline constexpr std::uint64_t kPsAdpcmMaxBytes = 64ull << 20;

// Filter coefficients (previous sample, the one before), in 1/64.
inline constexpr int kPsAdpcmFilters[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

// Decodes mono PS-ADPCM at 48,000 Hz; stops after a frame with the end flag.
bool decode_ps_adpcm(ByteSpan in, qvx::AudioSample& out, std::string* error = nullptr);

}  // namespace pel
