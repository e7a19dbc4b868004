// The engine's life cycle, library swap, controls and the output thread.
#include "audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "formats/disc_text.h"

namespace pel {

// The output thread pulls mixed buffers through mix and passes them to the capture sink, then to
// the device. Other threads change what is mixed under mix_mutex, which mix also takes, so a
// control call lands between two buffers. capture_sink has its own mutex, and the sink runs after
// mix has let go of mix_mutex, so a slow sink does not block events or volume changes.
Audio::Audio() { voices.reserve(kVoiceSlack); }

Audio::~Audio() {
    // The thread must be joined before the output is closed and the sink cleared, because
    // output_loop uses both until it sees stop.
    stop = true;
    if (output_thread.joinable()) output_thread.join();
    platform::close_audio_output(output);
    stream.reset();
    capture_sink = nullptr;
    voices.clear();
    library = AudioLibrary{};
}

bool Audio::start(std::string* error) {
    if (output.device != 0) return true;
    if (!platform::open_audio_output(output, kOutputBufferFrames, error)) return false;
    stop = false;
    output_thread = std::thread([this] { output_loop(); });
    return true;
}

void Audio::output_loop() {
    std::int16_t buffer[kOutputBufferFrames * 2];
    while (!stop) {
        const auto wait_start = std::chrono::steady_clock::now();
        const std::uint32_t held = platform::audio_output_held_buffers(output, kOutputBufferFrames);
        // Tops the device up to four buffers: with 2 held, two more are mixed, and with 4 none.
        for (std::uint32_t b = std::min(held, kOutputBuffers); b < kOutputBuffers; ++b) {
            mix(buffer);
            {
                std::lock_guard lock(capture_mutex);
                if (capture_sink) capture_sink(buffer, kOutputBufferFrames);
            }
            if (mute) std::fill(std::begin(buffer), std::end(buffer), std::int16_t{0});
            platform::audio_output_write(output, buffer, kOutputBufferFrames);
        }
        // Counted from the start of the pass, so mixing time is not added; a buffer lasts 512 /
        // 48000 s, about 10.7 ms.
        std::this_thread::sleep_until(wait_start + std::chrono::milliseconds(4));
    }
}

bool Audio::load(const IsoImage& iso, const std::string& level_wad_path, std::string* error,
                 const ArchiveSource* archives, const platform::DebugSwitches& debug) {
    {
        std::lock_guard lock(mix_mutex);
        voices.clear();
        library = AudioLibrary{};
        music_position = 0.0;
    }
    // Decoded without the lock, so the output thread keeps running during a long load.
    AudioLibrary fresh;
    if (!load_retail_audio(iso, level_wad_path, fresh, error, archives, debug)) return false;
    const std::size_t music_frames =
        fresh.music && fresh.music->channels == 2 ? fresh.music->samples.size() / 2 : 0;
    std::printf("Retail audio: %zu banks, %zu sound bindings; music %s (%zu frames)\n", fresh.banks.size(),
                fresh.bindings.size(), disc_text(fresh.music_name).c_str(), music_frames);
    std::lock_guard lock(mix_mutex);
    library = std::move(fresh);
    rng = 0x12345678;
    mapped_events = 0;
    return true;
}

void Audio::play_stream(std::shared_ptr<qvx::AudioSample> sample) {
    std::lock_guard lock(mix_mutex);
    stream = std::move(sample);
    stream_position = 0;
}

double Audio::stream_seconds() {
    std::lock_guard lock(mix_mutex);
    // The mixer advances this position even past the stream's last frame, so the result can exceed
    // the stream's length.
    return static_cast<double>(stream_position) / 48000.0;
}

void Audio::set_paused(bool value) {
    std::lock_guard lock(mix_mutex);
    paused = value;
}

namespace {
// NaN fails to equal itself and becomes 0; clamp alone would let it through.
float unit(float v) { return v != v ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void Audio::set_volumes(float music, float effects) {
    std::lock_guard lock(mix_mutex);
    music_volume = unit(music);
    effects_volume = unit(effects);
}

void Audio::set_capture_sink(AudioCaptureSink sink) {
    std::lock_guard lock(capture_mutex);
    capture_sink = std::move(sink);
}

SoundStats Audio::sound_stats() {
    std::lock_guard lock(mix_mutex);
    return SoundStats{played, not_in_the_banks, program_not_played, heard, over_grain_budget};
}

}  // namespace pel
