#pragma once
// The sound output device: 48 kHz, 16-bit stereo, fed with queued buffers.
#include <cstdint>
#include <string>

namespace pel::platform {

struct AudioOutput {
    std::uint32_t device = 0;  // 0: not open
};

// Opens the default output device, playing; error "SDL audio output unavailable (<reason>)".
bool open_audio_output(AudioOutput& out, std::uint32_t buffer_frames, std::string* error = nullptr);

// Buffers of `buffer_frames` stereo frames that the device still holds (a partly played one counts).
std::uint32_t audio_output_held_buffers(const AudioOutput& out, std::uint32_t buffer_frames);

// Queues interleaved stereo frames behind those already held.
bool audio_output_write(AudioOutput& out, const std::int16_t* samples, std::uint32_t frames);

// Drops what is queued and closes the device; nothing when it is not open.
void close_audio_output(AudioOutput& out);

}  // namespace pel::platform
