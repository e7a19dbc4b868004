#pragma once
// VAG sound files: a 48-byte big-endian header in front of PS-ADPCM frames.
#include <string>

#include "formats/audio_sample.h"
#include "formats/byte_span.h"

namespace pel {

inline constexpr std::uint64_t kVagHeaderSize = 48;

bool read_vag(ByteSpan in, qvx::AudioSample& out, std::string* error = nullptr);

}  // namespace pel
