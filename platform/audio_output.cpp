/*
 * Plays sound by pushing samples into SDL's queue instead of serving a callback. A non-zero device
 * id marks the output as open and stands for one reference on SDL's audio subsystem, which closing
 * gives back.
 */
#include "platform/audio_output.h"

#include <SDL.h>

namespace pel::platform {

namespace {
constexpr std::uint32_t kFrameBytes = 4;  // two 16-bit channels
}

bool open_audio_output(AudioOutput& out, std::uint32_t buffer_frames, std::string* error) {
    // An open device is kept as it is, so no second subsystem reference is taken.
    if (out.device != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("SDL audio output unavailable (") + SDL_GetError() + ")";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = static_cast<Uint16>(buffer_frames);
    want.callback = nullptr;  // fed through the queue
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts for the hardware itself, so kFrameBytes stays right.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        if (error) *error = std::string("SDL audio output unavailable (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; the queue would not drain without this.
    SDL_PauseAudioDevice(id, 0);
    out.device = id;
    return true;
}

std::uint32_t audio_output_held_buffers(const AudioOutput& out, std::uint32_t buffer_frames) {
    if (out.device == 0 || buffer_frames == 0) return 0;
    const std::uint32_t bytes = SDL_GetQueuedAudioSize(out.device);
    const std::uint32_t buffer_bytes = buffer_frames * kFrameBytes;
    // Rounds up: at 512 frames a buffer is 2048 bytes, so 2052 queued bytes count as 2.
    return (bytes + buffer_bytes - 1) / buffer_bytes;
}

bool audio_output_write(AudioOutput& out, const std::int16_t* samples, std::uint32_t frames) {
    if (out.device == 0) return false;
    // SDL copies the samples, so the caller may reuse its buffer at once.
    return SDL_QueueAudio(out.device, samples, frames * kFrameBytes) == 0;
}

void close_audio_output(AudioOutput& out) {
    if (out.device == 0) return;
    SDL_ClearQueuedAudio(out.device);
    SDL_CloseAudioDevice(out.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    out.device = 0;
}

}  // namespace pel::platform
