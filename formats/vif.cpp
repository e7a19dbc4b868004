/*
 * Walks a VIF stream one 4-byte code at a time, works out how much data follows each code and
 * steps over it. UNPACK codes are also recorded, with the offset of their data. When the walk
 * fails, the entries appended so far stay in the output.
 */
#include "formats/vif.h"

namespace pel {

bool parse_vif_packets(ByteSpan stream, std::vector<VifUnpack>& out) {
    out.reserve(out.size() + stream.size / 8);  // an UNPACK takes at least 8 bytes
    // The cycle lengths persist from one code to the next until 0x01 sets them again; UNPACK
    // depends on them.
    std::uint32_t cl = 1, wl = 1;
    std::uint64_t pos = 0;
    while (pos < stream.size) {
        if (!stream.has_range(pos, 4)) return false;
        const std::uint16_t imm = stream.u16_at(pos);
        const std::uint32_t num = stream.u8_at(pos + 2) == 0 ? 256 : stream.u8_at(pos + 2);
        const std::uint8_t cmd = stream.u8_at(pos + 3) & 0x7F;
        pos += 4;
        std::uint64_t skip = 0;
        switch (cmd) {
            case 0x00: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
            case 0x10: case 0x11: case 0x13: case 0x14: case 0x15: case 0x17:
                break;
            case 0x01:
                cl = imm & 0xFF;
                wl = (imm >> 8) == 0 ? 256 : (imm >> 8);
                break;
            case 0x20: skip = 4; break;
            case 0x30: case 0x31: skip = 16; break;
            case 0x4A: skip = std::uint64_t{num} * 8; break;
            case 0x50: case 0x51: skip = std::uint64_t{imm} * 16; break;
            default: {
                if (cmd < 0x60) return false;
                if (cl < wl || (cmd & 0x10) != 0) return false;
                const std::uint32_t vn = (cmd >> 2) & 3, vl = cmd & 3;
                // Three V3-16 elements (vn 2, vl 1) take 3 * 16 * 3 / 8 = 18 bytes, padded to 20
                // for the next code. With vl 3 an element is 2 bytes whatever vn is.
                const std::uint64_t bytes = vl == 3 ? std::uint64_t{num} * 2 : std::uint64_t{num} * (32u >> vl) * (vn + 1) / 8;
                skip = (bytes + 3) / 4 * 4;
                // Checked before the append, so that a recorded entry has its whole data within
                // the stream.
                if (!stream.has_range(pos, skip)) return false;
                out.push_back({cmd, imm, static_cast<std::uint16_t>(num), pos});
                break;
            }
        }
        if (!stream.has_range(pos, skip)) return false;
        pos += skip;
    }
    return true;
}

}  // namespace pel
