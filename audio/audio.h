#pragma once
// The audio engine: the level's sound library, the sound-program interpreter,
// voices, the 48 kHz stereo mixer and the output thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "formats/audio_event.h"
#include "formats/audio_library.h"
#include "formats/audio_sample.h"
#include "formats/iso_image.h"
#include "formats/sound_bank.h"
#include "platform/audio_output.h"

namespace pel {

inline constexpr std::uint32_t kMixRate = 48000;
inline constexpr std::size_t kMaxVoices = 64;
// Room for the voices one event starts before the list is cut back to kMaxVoices.
inline constexpr std::size_t kVoiceSlack = 2 * kMaxVoices;
inline constexpr std::uint32_t kOutputBufferFrames = 512;
inline constexpr std::uint32_t kOutputBuffers = 4;
inline constexpr std::int64_t kGrainDelayFrames = 200;
inline constexpr std::uint32_t kMaxSoundDepth = 4;
// Grains one event may interpret, nested programs included.
inline constexpr std::uint32_t kEventGrainBudget = 16384;

// One playing sample.
struct AudioVoice {
    std::shared_ptr<qvx::AudioSample> sample;
    double position = 0.0;  // frames of the sample
    double step = 1.0;      // frames of the sample per output frame
    float gain = 1.0f;
    float left = 1.0f;
    float right = 1.0f;
    std::uint32_t event_id = 0;    // the sound id that started it
    std::int64_t start_delay = 0;  // output frames
    bool loop = false;
};

using SoundCounts = std::map<std::uint32_t, std::uint32_t>;  // sound id -> count

struct SoundStats {
    std::uint32_t played = 0;
    SoundCounts not_in_the_banks;
    SoundCounts program_not_played;
    SoundCounts heard;
    SoundCounts over_grain_budget;  // events stopped at the grain budget
};

// Receives every mixed buffer: interleaved stereo samples and their frame count.
using AudioCaptureSink = std::function<void(const std::int16_t* samples, std::size_t frames)>;

// The sample's channel at `position` (frames), linearly interpolated, -1..1.
// A looping read wraps `position` into the loop; after reading the sample's
// last channel, `position` advances by `step`.
float read_interpolated_sample(const qvx::AudioSample& sample, double& position, double step, bool loop,
                               std::uint32_t channel);

struct Audio {
    AudioLibrary library;

    std::uint32_t played = 0;
    SoundCounts not_in_the_banks;
    SoundCounts program_not_played;
    SoundCounts heard;
    SoundCounts over_grain_budget;

    std::vector<AudioVoice> voices;  // oldest first, at most kMaxVoices

    std::mutex mix_mutex;      // library, statistics, voices, music, stream, pause, volumes, rng
    std::mutex capture_mutex;  // capture_sink
    AudioCaptureSink capture_sink;
    std::atomic<bool> mute{false};  // the device plays silence; the sink still hears the mix

    std::thread output_thread;
    std::atomic<bool> stop{false};
    platform::AudioOutput output;

    double music_position = 0.0;
    std::shared_ptr<qvx::AudioSample> stream;
    std::uint64_t stream_position = 0;
    bool paused = false;
    float music_volume = 0.65f;
    float effects_volume = 0.85f;
    std::uint32_t rng = 0x12345678;
    std::uint32_t mapped_events = 0;  // events that started a program since the last load

    // Interpreter state of the event being played.
    std::uint32_t grains_left = kEventGrainBudget;
    bool over_budget = false;
    // Playability of (program, depth) for the current event: a stamp per entry.
    std::vector<std::uint32_t> playable_stamp;
    std::vector<std::uint8_t> playable_value;
    std::uint32_t playable_generation = 0;

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the output device and starts the output thread; true at once when already open.
    bool start(std::string* error = nullptr);
    // Swaps in the level's banks, bindings and music; on failure the library stays empty.
    // With a source, the archives come from it (the disc's archive cache).
    bool load(const IsoImage& iso, const std::string& level_wad_path, std::string* error = nullptr,
              const ArchiveSource* archives = nullptr, const platform::DebugSwitches& debug = {});

    // Turns the tick's events into voices.
    void events(std::span<const AudioEvent> list);
    // Overwrites the span (two samples per frame) with the next mixed frames.
    void mix(std::span<std::int16_t> out);

    // Sets or clears the exclusive stream and rewinds it.
    void play_stream(std::shared_ptr<qvx::AudioSample> sample);
    double stream_seconds();
    void set_paused(bool value);
    void set_volumes(float music, float effects);
    void set_capture_sink(AudioCaptureSink sink);
    SoundStats sound_stats();

    // The interpreter; the caller holds the mix mutex (events does).
    bool program_playable(const SoundBank& bank, std::uint32_t index, std::uint32_t depth);
    void play_program(const SoundBank& bank, const SoundBinding& binding, const AudioEvent& event,
                      std::uint32_t index, std::size_t start, std::int64_t delay, float gain,
                      std::uint32_t depth);

    std::uint32_t next_random();

private:
    void mix_locked(std::span<std::int16_t> out);
    void output_loop();
    void interpret(const SoundBank& bank, const SoundBinding& binding, const AudioEvent& event, std::uint32_t index,
                   std::size_t start, std::int64_t delay, float gain, std::uint32_t depth);
    bool playable_checked(const SoundBank& bank, std::uint32_t index, std::uint32_t depth);
};

}  // namespace pel
