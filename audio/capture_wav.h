#pragma once
// The WAV file of a headless audio capture: PCM, 48 kHz, 16-bit stereo.
#include <cstdint>
#include <span>
#include <string>

namespace pel {

// Largest sample count a capture may hold, so that the RIFF sizes fit in 32 bits.
inline constexpr std::uint64_t kMaxCaptureSamples = 0x7FFFFFC0;

// Writes interleaved stereo samples to a new file. Whole frames only: an odd
// trailing sample is left out. Never replaces an existing file.
bool write_capture_wav(const std::string& path, std::span<const std::int16_t> samples, std::string* error = nullptr);

}  // namespace pel
