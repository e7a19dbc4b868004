#pragma once
// The WAV file of a headless audio capture: PCM, 48 kHz, 16-bit stereo.
#include <cstdint>
#include <span>
#include <string>

namespace pel {

// Largest sample count a capture may hold, so that the RIFF sizes fit in 32 bits.
inline constexpr std::uint64_t kMaxCaptureSamples = 0x7FFFFFC0;

// Whether anything is at the path (a dangling link included): the rule by which a
// capture path is refused. Throws std::filesystem::filesystem_error when the path's
// status cannot be read (a name too long, a folder that cannot be searched).
bool capture_path_taken(const std::string& path);

// Writes interleaved stereo samples to a new file. Whole frames only: an odd
// trailing sample is left out. Never replaces an existing file. When a write
// fails, the file keeps the whole frames written and a header that describes them.
bool write_capture_wav(const std::string& path, std::span<const std::int16_t> samples, std::string* error = nullptr);

}  // namespace pel
