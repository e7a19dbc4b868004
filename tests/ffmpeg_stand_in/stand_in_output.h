#pragma once
// What the ffmpeg stand-in writes for a movie, so that tests can check every byte.
#include <cstdint>

namespace pel::stand_in {

// Environment variables that pick the behaviour of each pass (see ffmpeg_stand_in.cpp).
inline constexpr const char* kAudioMode = "PEL_STAND_IN_AUDIO";
inline constexpr const char* kVideoMode = "PEL_STAND_IN_VIDEO";
// When set, the stand-in appends its process id and its pass ("audio"/"video") as a line.
inline constexpr const char* kPidLog = "PEL_STAND_IN_PIDS";
// The real ffmpeg that the "real:" mode runs.
inline constexpr const char* kRealFfmpeg = "/usr/bin/ffmpeg";

// Interleaved stereo sample k of the soundtrack.
inline std::int16_t audio_sample(std::uint64_t k) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(k * 37 + 11)); }

// Channel c (0 red .. 3 alpha) of pixel (x, y) of frame f.
inline std::uint8_t pixel(std::uint32_t f, std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    switch (c) {
    case 0: return static_cast<std::uint8_t>(f * 7 + x);
    case 1: return static_cast<std::uint8_t>(y * 3 + f);
    case 2: return static_cast<std::uint8_t>(x ^ y);
    default: return 0xff;
    }
}

}  // namespace pel::stand_in
