/*
 * Checks the header of a VAG file, then hands the frames behind it to the PS-ADPCM decoder and
 * adds the sample rate to the result.
 */
#include "formats/vag.h"

#include <cstring>

#include "formats/decode_error.h"
#include "formats/ps_adpcm.h"

namespace pel {

namespace {

// Does no bounds check: the 20-byte test in read_vag covers both of its reads, at 12 and at 16.
std::uint32_t be32(ByteSpan in, std::uint64_t at) {
    const std::uint8_t* p = in.data + at;
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

bool read_vag(ByteSpan in, qvx::AudioSample& out, std::string* error) {
    out = qvx::AudioSample{};
    if (in.size < 4) return decode_fail(error, "Audio read exceeds asset");
    if (std::memcmp(in.data, "VAGp", 4) != 0) return decode_fail(error, "Unsupported VAG magic");
    if (in.size < 20) return decode_fail(error, "Audio read exceeds asset");
    const std::uint32_t data_size = be32(in, 12);
    const std::uint32_t rate = be32(in, 16);
    if (rate < 4000 || rate > 192000) return decode_fail(error, "Invalid VAG sample rate");
    // The size is compared with the header first, because the subtraction would wrap on a shorter
    // file.
    if (in.size < kVagHeaderSize || data_size > in.size - kVagHeaderSize)
        return decode_fail(error, "Audio read exceeds asset");
    if (!decode_ps_adpcm(in.slice(kVagHeaderSize, data_size), out, error)) return false;
    out.rate = rate;
    return true;
}

}  // namespace pel
