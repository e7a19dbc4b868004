/*
 * Puts a 48-byte header before the ADPCM data, whose bytes are copied unchanged; the size field
 * counts the data alone, without the header.
 */
#include "authoring/vag_writer.h"

#include "authoring/byte_writer.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_vag(const std::vector<std::uint8_t>& adpcm, std::uint32_t rate, const std::string& name) {
    ByteWriter w;
    w.raw("VAGp", 4);
    w.u32_be(0x20);
    w.u32_be(0);
    w.u32_be(static_cast<std::uint32_t>(adpcm.size()));
    w.u32_be(rate);
    w.zeros(12);
    w.fixed_string(name, 16);
    w.raw(adpcm);
    return w.bytes;
}

}  // namespace pel::authoring
