// The mixer: music, voices or the stream into 48 kHz 16-bit stereo.
#include <algorithm>
#include <cmath>

#include "audio/audio.h"

namespace pel {

namespace {

// Fills the caller's buffer from one of two sources: the exclusive stream, copied frame for frame,
// or the music and voices summed in float and clipped once at the end. Positions in the sources
// are fractional frames that carry over from call to call, so a sample whose rate differs from 48
// kHz is resampled without a seam between buffers. mix takes mix_mutex and mix_locked relies on
// it, since the mixing moves positions, counts down delays and erases finished voices that events
// also changes.
constexpr std::size_t kBlockFrames = 256;

// What a read needs of a sample, worked out once per sample and block.
struct SampleView {
    const std::int16_t* data = nullptr;
    std::uint32_t channels = 0;
    std::uint64_t end = 0;  // the loop end when looping (never past the frames), else the frames
    double end_f = 0.0;
    bool wraps = false;  // looping with the loop start below the end
    std::uint64_t loop_start = 0;
    double loop_start_f = 0.0;
};

// Without channels the view keeps end at 0, which makes every read return silence and avoids
// dividing by zero.
inline SampleView view_of(const qvx::AudioSample& s, bool loop) {
    SampleView v;
    v.channels = s.channels;
    if (v.channels == 0) return v;
    v.data = s.samples.data();
    const std::uint64_t frames = s.samples.size() / v.channels;
    // A loop end of 0 means the loop runs to the last frame; a larger one than the sample has is
    // cut to its frames.
    v.end = loop && s.loop_end != 0 ? std::min(s.loop_end, frames) : frames;
    v.end_f = static_cast<double>(v.end);
    v.wraps = loop && s.loop_start < v.end;
    v.loop_start = s.loop_start;
    v.loop_start_f = static_cast<double>(s.loop_start);
    return v;
}

// Frames past the end, or a channel the sample lacks, read 0 and leave `read` clear.
inline float read_view(const SampleView& v, double& position, std::uint32_t channel, bool& read) {
    read = false;
    // The negated comparison also turns away a NaN position, which must not reach the integer cast
    // below.
    if (channel >= v.channels || v.end == 0 || !(position >= 0.0)) return 0.0f;
    // With a loop from 100 to 400, position 405.5 becomes 100 + fmod(305.5, 300) = 105.5, so the
    // fraction survives the wrap.
    if (position >= v.end_f && v.wraps)
        position = v.loop_start_f + std::fmod(position - v.loop_start_f, v.end_f - v.loop_start_f);
    if (!(position < v.end_f)) return 0.0f;
    const auto i = static_cast<std::uint64_t>(static_cast<std::int64_t>(position));  // 0 <= position < end
    const double f = position - static_cast<double>(i);
    std::uint64_t j = i + 1;
    // The last frame blends into the loop start when wrapping, and into itself otherwise, so
    // nothing past the end is read.
    if (j >= v.end) j = v.wraps ? v.loop_start : i;
    const double a = v.data[i * v.channels + channel];
    const double b = v.data[j * v.channels + channel];
    read = true;
    return static_cast<float>((a * (1.0 - f) + b * f) / 32768.0);
}

inline std::int16_t to_pcm(float v) {
    float x = v * 32767.0f;
    // NaN would pass through clamp, and converting it to an integer is undefined.
    if (x != x) x = 0.0f;
    x = std::nearbyint(std::clamp(x, -32768.0f, 32767.0f));
    return static_cast<std::int16_t>(x);
}

}  // namespace

float read_interpolated_sample(const qvx::AudioSample& sample, double& position, double step, bool loop,
                               std::uint32_t channel) {
    bool read = false;
    const float value = read_view(view_of(sample, loop), position, channel, read);
    if (read && channel + 1 == sample.channels) position += step;
    return value;
}

void Audio::mix(std::span<std::int16_t> out) {
    std::lock_guard lock(mix_mutex);
    mix_locked(out);
}

void Audio::mix_locked(std::span<std::int16_t> out) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    // The buffer is already silent, and no position or delay moves, so playback resumes where it
    // stopped.
    if (paused) return;
    const std::size_t frames = out.size() / 2;

    // While a stream is set, music and voices hold their places. Its samples are taken as
    // interleaved stereo at the output rate, with no resampling, and past its end the output stays
    // silent.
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
    // Music at 44100 Hz moves 0.91875 frames per output frame.
    const double music_step = music ? static_cast<double>(music->rate) / kMixRate : 0.0;
    const SampleView music_view = music ? view_of(*music, true) : SampleView{};
    for (std::size_t first = 0; first < frames; first += kBlockFrames) {
        const std::size_t count = std::min(kBlockFrames, frames - first);
        if (music) {
            for (std::size_t k = 0; k < count; ++k) {
                // Both channels read at the same position; the step comes after them. Mono music
                // has no channel 1, so its right side reads 0.
                acc[2 * k] = read_view(music_view, music_position, 0, read) * music_volume;
                acc[2 * k + 1] = read_view(music_view, music_position, 1, read) * music_volume;
                music_position += music_step;  // once per frame
            }
        } else {
            std::fill(acc, acc + 2 * count, 0.0f);
        }
        for (AudioVoice& v : voices) {
            if (!v.sample) continue;
            const SampleView s = view_of(*v.sample, v.loop);
            std::size_t k = 0;
            // A delay of 300 frames uses up the whole first block of 256, leaving 44, and the
            // voice then enters the second block at frame 44.
            if (v.start_delay > 0) {
                k = static_cast<std::size_t>(std::min<std::int64_t>(v.start_delay, static_cast<std::int64_t>(count)));
                v.start_delay -= static_cast<std::int64_t>(k);
            }
            double position = v.position;
            const double step = v.step;
            const float gain = v.gain, left = v.left, right = v.right;
            // For a view with no frames this is -1, so the fast path below is never taken and its
            // data pointer is not touched.
            const double inner_end = s.end_f - 1.0;  // below it frame i + 1 is inside the played range
            const std::uint32_t stride = s.channels;
            for (; k < count; ++k) {
                float value;
                if (position >= 0.0 && position < inner_end) {
                    // The common case of read_view: no wrap, no end.
                    const auto i = static_cast<std::uint64_t>(static_cast<std::int64_t>(position));
                    const double f = position - static_cast<double>(i);
                    const double a = s.data[i * stride];
                    const double b = s.data[(i + 1) * stride];
                    value = static_cast<float>((a * (1.0 - f) + b * f) / 32768.0);
                    position += step;
                } else {
                    // Handles the last frame, the wrap and the end. A voice past its end reads
                    // nothing and stays put until it is erased below. Only channel 0 is heard;
                    // left and right place it.
                    value = read_view(s, position, 0, read);
                    if (read) position += step;
                }
                const float x = value * gain * effects_volume;
                acc[2 * k] += x * left;
                acc[2 * k + 1] += x * right;
            }
            v.position = position;
        }
        for (std::size_t k = 0; k < count; ++k) {
            out[2 * (first + k)] = to_pcm(acc[2 * k]);
            out[2 * (first + k) + 1] = to_pcm(acc[2 * k + 1]);
        }
    }

    // Looping voices stay until an event or the voice cap removes them, and delayed ones have yet
    // to start.
    std::erase_if(voices, [](const AudioVoice& v) {
        if (v.loop || v.start_delay > 0) return false;
        if (!v.sample || v.sample->channels == 0) return true;
        const double frames = static_cast<double>(v.sample->samples.size() / v.sample->channels);
        return !(v.position < frames);
    });
}

}  // namespace pel
