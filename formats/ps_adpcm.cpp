#include "formats/ps_adpcm.h"

#include <vector>

#include "formats/decode_error.h"

namespace pel {

bool decode_ps_adpcm(ByteSpan in, qvx::AudioSample& out, std::string* error) {
    out = qvx::AudioSample{};
    if (in.size == 0 || in.size % kPsAdpcmFrameBytes != 0 || in.size > kPsAdpcmMaxBytes)
        return decode_fail(error, "Invalid PS ADPCM extent");

    const std::uint64_t frames = in.size / kPsAdpcmFrameBytes;
    std::vector<std::int16_t> pcm(frames * kPsAdpcmFrameSamples);
    std::int16_t* dst = pcm.data();
    std::int32_t s1 = 0, s2 = 0;
    std::uint64_t loop_start = 0, loop_end = 0;
    bool loop_start_seen = false;

    for (std::uint64_t f = 0; f < frames; ++f) {
        const std::uint8_t* frame = in.data + f * kPsAdpcmFrameBytes;
        const unsigned filter = frame[0] >> 4, shift = frame[0] & 15;
        if (filter > 4 || shift > 12) return decode_fail(error, "Invalid PS ADPCM predictor/shift");
        const std::uint8_t flags = frame[1];
        const std::uint64_t done = static_cast<std::uint64_t>(dst - pcm.data());
        if (flags & 4) {
            loop_start = done;
            loop_start_seen = true;
        }
        const std::int32_t c0 = kPsAdpcmFilters[filter][0], c1 = kPsAdpcmFilters[filter][1];
        for (int k = 0; k < 14; ++k) {
            const std::uint8_t b = frame[2 + k];
            const std::int32_t nibbles[2] = {static_cast<std::int8_t>(b << 4) >> 4, static_cast<std::int8_t>(b) >> 4};
            for (std::int32_t n : nibbles) {
                std::int32_t s = ((s1 * c0 + s2 * c1 + 32) >> 6) + ((n * 4096) >> shift);
                s = s < -32768 ? -32768 : (s > 32767 ? 32767 : s);
                *dst++ = static_cast<std::int16_t>(s);
                s2 = s1;
                s1 = s;
            }
        }
        if (flags & 1) {
            if ((flags & 2) && loop_start_seen) loop_end = done + kPsAdpcmFrameSamples;
            break;
        }
    }
    pcm.resize(static_cast<std::size_t>(dst - pcm.data()));
    out.loop_start = loop_start;
    out.loop_end = loop_end;
    out.samples = std::move(pcm);
    return decode_ok(error);
}

}  // namespace pel
