#pragma once
// PS2 VIF command streams: the UNPACK commands of a packet, with their data bounded.
#include <cstdint>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct VifUnpack {
    std::uint16_t command = 0;    // 0x60 to 0x7F, interrupt bit removed
    std::uint16_t immediate = 0;  // bits 0-9 VU address, bit 14 unsigned, bit 15 address offset
    std::uint16_t count = 0;      // elements, 1 to 256
    std::uint64_t data = 0;       // offset of the command's data within the stream

    std::uint32_t format() const { return command & 0x0F; }
    std::uint32_t address() const { return immediate & 0x3FF; }
    bool is_unsigned() const { return (immediate & 0x4000) != 0; }
};

// VIF UNPACK formats by (vn << 2 | vl).
inline constexpr std::uint32_t kVifV2_16 = 5;
inline constexpr std::uint32_t kVifV3_16 = 9;
inline constexpr std::uint32_t kVifV4_32 = 12;
inline constexpr std::uint32_t kVifV4_16 = 13;
inline constexpr std::uint32_t kVifV4_8 = 14;

// Appends the stream's UNPACK commands; false when the stream holds a code it does not
// know, a filling or masked UNPACK, or a code or data past its end.
bool parse_vif_packets(ByteSpan stream, std::vector<VifUnpack>& out);

}  // namespace pel
