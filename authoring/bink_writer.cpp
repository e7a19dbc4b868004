#include "authoring/bink_writer.h"

#include "authoring/byte_writer.h"

namespace pel::authoring {

std::uint64_t bink_min_size(const BinkSpec& def) {
    return (3 * std::uint64_t{def.audio_tracks} + def.frames) * 4 + 48;
}

std::vector<std::uint8_t> write_bink(const BinkSpec& def) {
    const std::uint64_t min = bink_min_size(def);
    const std::uint32_t size = def.file_size ? def.file_size : static_cast<std::uint32_t>(min < 64 ? 64 : min);
    ByteWriter w;
    w.raw("BIK", 3);
    w.u8(static_cast<std::uint8_t>(def.revision));
    w.u32(size - 8);
    w.u32(def.frames);
    w.u32(0);  // largest frame
    w.u32(0);  // reserved
    w.u32(def.width);
    w.u32(def.height);
    w.u32(def.fps_numerator);
    w.u32(def.fps_denominator);
    w.u32(0);  // video flags
    w.u32(def.audio_tracks);
    w.pad_to(size);
    w.bytes.resize(size);
    return std::move(w.bytes);
}

}  // namespace pel::authoring
