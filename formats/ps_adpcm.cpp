/*
 * Decodes mono PS-ADPCM into 16-bit samples. decode_ps_adpcm checks the extent, then for each
 * frame reads the filter, shift and flags from its two header bytes and hands the 14 data bytes to
 * decode_frame. The last two samples travel from frame to frame through s1 and s2, so frames must
 * be decoded in order. Loop marks are counted in samples, and the output is filled only after the
 * whole run succeeds.
 */
#include "formats/ps_adpcm.h"

#include <vector>

#include "formats/decode_error.h"

namespace pel {

namespace {

// The 28 samples of one frame; the filter is a constant so its products fold.
template <int Filter>
std::int16_t* decode_frame(const std::uint8_t* frame, unsigned shift, std::int16_t* dst, std::int32_t& s1,
                           std::int32_t& s2) {
    constexpr std::int32_t c0 = kPsAdpcmFilters[Filter][0], c1 = kPsAdpcmFilters[Filter][1];
    std::int32_t a = s1, b = s2;
    for (int k = 0; k < 14; ++k) {
        const std::uint8_t byte = frame[2 + k];
        // Low nibble first, each sign-extended: 0x7F gives -1, then 7.
        const std::int32_t nibbles[2] = {static_cast<std::int8_t>(byte << 4) >> 4, static_cast<std::int8_t>(byte) >> 4};
        for (std::int32_t n : nibbles) {
            // The prediction is in 1/64, and the 32 rounds it. The nibble is scaled so that n = 7
            // adds 28672 at shift 0 and 7 at shift 12.
            std::int32_t s = ((a * c0 + b * c1 + 32) >> 6) + ((n * 4096) >> shift);
            s = s < -32768 ? -32768 : (s > 32767 ? 32767 : s);
            *dst++ = static_cast<std::int16_t>(s);
            // The history keeps the clamped value, since later predictions build on the output.
            b = a;
            a = s;
        }
    }
    s1 = a;
    s2 = b;
    return dst;
}

}  // namespace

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
        switch (filter) {
            case 0: dst = decode_frame<0>(frame, shift, dst, s1, s2); break;
            case 1: dst = decode_frame<1>(frame, shift, dst, s1, s2); break;
            case 2: dst = decode_frame<2>(frame, shift, dst, s1, s2); break;
            case 3: dst = decode_frame<3>(frame, shift, dst, s1, s2); break;
            default: dst = decode_frame<4>(frame, shift, dst, s1, s2); break;
        }
        // The frame with the end flag is already decoded and kept. If frame 2, counting from 0,
        // ends the loop, loop_end is 3 * 28 = 84; without a start mark or flag 2 it stays 0.
        if (flags & 1) {
            if ((flags & 2) && loop_start_seen) loop_end = done + kPsAdpcmFrameSamples;
            break;
        }
    }
    pcm.resize(static_cast<std::size_t>(dst - pcm.data()));
    if (pcm.size() < pcm.capacity() / 2) pcm.shrink_to_fit();  // an early end flag
    out.loop_start = loop_start;
    out.loop_end = loop_end;
    out.samples = std::move(pcm);
    return decode_ok(error);
}

}  // namespace pel
