#include "authoring/bink_writer.h"

#include "authoring/byte_writer.h"

namespace pel::authoring {

std::uint64_t bink_min_size(const BinkSpec& spec) {
    return (3 * std::uint64_t{spec.audio_tracks} + spec.frames) * 4 + 48;
}

std::vector<std::uint8_t> write_bink(const BinkSpec& spec) {
    const std::uint64_t min = bink_min_size(spec);
    const std::uint32_t size = spec.file_size ? spec.file_size : static_cast<std::uint32_t>(min < 64 ? 64 : min);
    ByteWriter w;
    w.raw("BIK", 3);
    w.u8(static_cast<std::uint8_t>(spec.revision));
    w.u32(size - 8);
    w.u32(spec.frames);
    w.u32(0);  // largest frame
    w.u32(0);  // reserved
    w.u32(spec.width);
    w.u32(spec.height);
    w.u32(spec.fps_numerator);
    w.u32(spec.fps_denominator);
    w.u32(0);  // video flags
    w.u32(spec.audio_tracks);
    w.pad_to(size);
    w.bytes.resize(size);
    return std::move(w.bytes);
}

}  // namespace pel::authoring
