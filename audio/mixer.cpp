// The mixer: music, voices or the stream into 48 kHz 16-bit stereo.
#include <algorithm>
#include <cmath>

#include "audio/audio.h"

namespace pel {

namespace {

constexpr std::size_t kBlockFrames = 256;

// The end of the played range: the loop end when looping (never past the
// sample's frames), else the frame count.
inline std::uint64_t read_end(const qvx::AudioSample& s, std::uint64_t frames, bool loop) {
    if (loop && s.loop_end != 0) return std::min(s.loop_end, frames);
    return frames;
}

// Frames past the end, or a channel the sample lacks, read 0 and leave `read` clear.
inline float read_sample(const qvx::AudioSample& s, double& position, bool loop, std::uint32_t channel,
                         bool& read) {
    read = false;
    const std::uint32_t channels = s.channels;
    if (channels == 0 || channel >= channels) return 0.0f;
    const std::uint64_t frames = s.samples.size() / channels;
    const std::uint64_t end = read_end(s, frames, loop);
    if (end == 0 || !(position >= 0.0)) return 0.0f;
    const double end_f = static_cast<double>(end);
    if (position >= end_f && loop && s.loop_start < end) {
        const double start = static_cast<double>(s.loop_start);
        position = start + std::fmod(position - start, end_f - start);
    }
    if (!(position < end_f)) return 0.0f;
    const auto i = static_cast<std::uint64_t>(position);
    const double f = position - static_cast<double>(i);
    std::uint64_t j = i + 1;
    if (j >= end) j = (loop && s.loop_start < end) ? s.loop_start : i;
    const std::int16_t* d = s.samples.data();
    const double a = d[i * channels + channel];
    const double b = d[j * channels + channel];
    read = true;
    return static_cast<float>((a * (1.0 - f) + b * f) / 32768.0);
}

inline std::int16_t to_pcm(float v) {
    float x = v * 32767.0f;
    if (x != x) x = 0.0f;
    x = std::nearbyint(std::clamp(x, -32768.0f, 32767.0f));
    return static_cast<std::int16_t>(x);
}

}  // namespace

float read_interpolated_sample(const qvx::AudioSample& sample, double& position, double step, bool loop,
                               std::uint32_t channel) {
    bool read = false;
    const float value = read_sample(sample, position, loop, channel, read);
    if (read && channel + 1 == sample.channels) position += step;
    return value;
}

void Audio::mix(std::span<std::int16_t> out) {
    std::lock_guard lock(mix_mutex);
    mix_locked(out);
}

void Audio::mix_locked(std::span<std::int16_t> out) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    if (paused) return;
    const std::size_t frames = out.size() / 2;

    if (stream) {
        const std::size_t n = stream->samples.size();
        const std::int16_t* d = stream->samples.data();
        for (std::size_t k = 0; k < frames; ++k) {
            const std::uint64_t p = stream_position;
            if (2 * p < n) out[2 * k] = static_cast<std::int16_t>(std::trunc(d[2 * p] * effects_volume));
            if (2 * p + 1 < n) out[2 * k + 1] = static_cast<std::int16_t>(std::trunc(d[2 * p + 1] * effects_volume));
            ++stream_position;
        }
        return;
    }

    // Block by block, the music first and then each voice in order, so every
    // frame sums its parts in the same order as a frame-by-frame mix.
    float acc[2 * kBlockFrames];
    bool read = false;
    const qvx::AudioSample* music = library.music.get();
    const double music_step = music ? static_cast<double>(music->rate) / kMixRate : 0.0;
    for (std::size_t first = 0; first < frames; first += kBlockFrames) {
        const std::size_t count = std::min(kBlockFrames, frames - first);
        if (music) {
            for (std::size_t k = 0; k < count; ++k) {
                acc[2 * k] = read_sample(*music, music_position, true, 0, read) * music_volume;
                acc[2 * k + 1] = read_sample(*music, music_position, true, 1, read) * music_volume;
                music_position += music_step;  // once per frame
            }
        } else {
            std::fill(acc, acc + 2 * count, 0.0f);
        }
        for (AudioVoice& v : voices) {
            if (!v.sample) continue;
            const qvx::AudioSample& s = *v.sample;
            for (std::size_t k = 0; k < count; ++k) {
                if (v.start_delay > 0) {
                    --v.start_delay;
                    continue;
                }
                const float x = read_sample(s, v.position, v.loop, 0, read) * v.gain * effects_volume;
                if (read) v.position += v.step;
                acc[2 * k] += x * v.left;
                acc[2 * k + 1] += x * v.right;
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            out[2 * (first + k)] = to_pcm(acc[2 * k]);
            out[2 * (first + k) + 1] = to_pcm(acc[2 * k + 1]);
        }
    }

    std::erase_if(voices, [](const AudioVoice& v) {
        if (v.loop || v.start_delay > 0) return false;
        if (!v.sample || v.sample->channels == 0) return true;
        const double frames = static_cast<double>(v.sample->samples.size() / v.sample->channels);
        return !(v.position < frames);
    });
}

}  // namespace pel
