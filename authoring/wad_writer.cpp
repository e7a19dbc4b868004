/*
 * Packs a payload behind a 192-byte header, and can rebuild an existing archive with a larger
 * payload by reading, growing and rewriting it.
 */
#include "authoring/wad_writer.h"

#include "authoring/byte_writer.h"
#include "authoring/wozip_compress.h"
#include "formats/name_hash.h"
#include "formats/wad.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_wad(const std::array<std::uint32_t, 12>& sections,
                                    const std::vector<std::uint8_t>& payload, const std::string& name) {
    const ByteSpan span{payload.data(), payload.size()};
    const std::vector<std::uint8_t> packed = wozip_compress(span);
    ByteWriter w;
    w.raw("QVX!", 4);
    for (std::uint32_t s : sections) w.u32(s);
    // The CRC and the first size describe the unpacked payload; the second size is that of the
    // packed bytes.
    w.u32(payload_crc(span));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(payload.size()));
    w.u32(static_cast<std::uint32_t>(packed.size()));
    w.fixed_string(name, 124);
    w.raw(packed);
    return std::move(w.bytes);
}

std::vector<std::uint8_t> inflate_wad(const std::vector<std::uint8_t>& wad, std::uint64_t unpacked_size) {
    WadHeader header;
    std::vector<std::uint8_t> payload;
    // An archive that cannot be read is handed back unchanged.
    if (!read_wad_payload({wad.data(), wad.size()}, header, payload)) return wad;
    // Only ever grows: a payload already at or above the requested size is kept whole.
    if (payload.size() < unpacked_size) payload.resize(unpacked_size, 0);
    return write_wad(header.sections(), payload, header.name);
}

}  // namespace pel::authoring
