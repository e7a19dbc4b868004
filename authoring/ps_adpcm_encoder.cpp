/*
 * Encodes 16-bit samples as 16-byte PS-ADPCM frames: a filter and shift byte, a flag byte and 28
 * four-bit codes. For each frame it tries the allowed filters with the 13 shifts, simulating the
 * decoder and keeping the least squared error. Frames must be encoded in order, since prediction
 * starts from the last two decoded samples.
 */
#include "authoring/ps_adpcm_encoder.h"

#include <algorithm>

#include "formats/ps_adpcm.h"

namespace pel::authoring {

namespace {

// s1 and s2 are the last and second-last decoded samples; error -1 means no usable result.
struct FrameChoice {
    std::uint8_t bytes[14] = {};
    std::int32_t s1 = 0, s2 = 0;
    std::int64_t error = -1;
};

// lround(v / 2^k) in integers: halves round away from zero.
std::int32_t round_shifted(std::int32_t v, int k) {
    if (k == 0) return v;
    const std::int32_t half = 1 << (k - 1);
    // Negating first keeps halves symmetric: -6 with k = 2 gives -2, where a direct shift would
    // give -1.
    return v >= 0 ? (v + half) >> k : -((-v + half) >> k);
}

// Encodes 28 samples with one filter and shift, tracking the decoder's own
// arithmetic. Gives up (error -1) once the error passes `bound` (when >= 0).
FrameChoice try_frame(const std::int16_t* in, int filter, int shift, std::int32_t s1, std::int32_t s2,
                      std::int64_t bound) {
    FrameChoice c;
    c.error = 0;
    const std::int32_t c0 = kPsAdpcmFilters[filter][0], c1 = kPsAdpcmFilters[filter][1];
    for (int i = 0; i < 28; ++i) {
        const std::int32_t pred = (s1 * c0 + s2 * c1 + 32) >> 6;
        // One code step is worth 2^(12 - shift): at shift 8, a residual of 100 becomes 6 and
        // decodes to 96.
        const std::int32_t n = std::clamp(round_shifted(in[i] - pred, 12 - shift), -8, 7);
        const std::int32_t s = std::clamp(pred + ((n * 4096) >> shift), -32768, 32767);
        const std::int64_t d = static_cast<std::int64_t>(s) - in[i];
        c.error += d * d;
        if (bound >= 0 && c.error >= bound) {
            c.error = -1;
            return c;
        }
        c.bytes[i / 2] |= static_cast<std::uint8_t>((n & 15) << ((i & 1) * 4));
        s2 = s1;
        s1 = s;
    }
    c.s1 = s1;
    c.s2 = s2;
    return c;
}

}  // namespace

std::vector<std::uint8_t> encode_ps_adpcm(const std::vector<std::int16_t>& pcm, const PsAdpcmEncodeOptions& options) {
    // 29 samples need 2 frames; empty input still yields one silent frame.
    const std::size_t frames = std::max<std::size_t>(1, (pcm.size() + 27) / 28);
    std::vector<std::int16_t> padded(pcm);
    padded.resize(frames * 28, 0);
    std::vector<std::uint8_t> out;
    out.reserve(frames * 16);
    std::int32_t s1 = 0, s2 = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        FrameChoice best;
        std::uint8_t header = 0;
        for (int filter = 0; filter < 5; ++filter) {
            if (options.filter >= 0 && filter != options.filter) continue;
            for (int shift = 0; shift <= 12; ++shift) {
                // A candidate whose error reaches the best one's cannot win.
                FrameChoice c = try_frame(padded.data() + f * 28, filter, shift, s1, s2, best.error);
                if (c.error >= 0 && (best.error < 0 || c.error < best.error)) {
                    best = c;
                    header = static_cast<std::uint8_t>(filter << 4 | shift);
                }
            }
        }
        std::uint8_t flags = 0;
        // A loop_start of 100 marks frame 3, which covers samples 84 to 111.
        if (options.loop && f == options.loop_start / 28) flags |= 4;
        if (f + 1 == frames && options.end_flag) flags |= options.loop ? 3 : 1;
        out.push_back(header);
        out.push_back(flags);
        out.insert(out.end(), best.bytes, best.bytes + 14);
        // Carries decoded values rather than the input, so the next prediction matches the
        // decoder's.
        s1 = best.s1;
        s2 = best.s2;
    }
    return out;
}

}  // namespace pel::authoring
