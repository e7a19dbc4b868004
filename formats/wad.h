#pragma once
// QVX! WAD archives: a 192-byte header followed by one wozip payload.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

inline constexpr std::uint64_t kWadHeaderSize = 192;
inline constexpr std::uint64_t kWadNameOffset = 68;
inline constexpr std::uint64_t kWadNameSize = 124;

struct WadHeader {
    // Words 0..11 section heads, 12 payload CRC, 13 unused, 14 unpacked size, 15 packed size.
    std::array<std::uint32_t, 16> words{};
    std::string name;

    std::array<std::uint32_t, 12> sections() const {
        std::array<std::uint32_t, 12> s{};
        for (int i = 0; i < 12; ++i) s[i] = words[i];
        return s;
    }
    std::uint32_t payload_crc() const { return words[12]; }
    std::uint32_t unpacked_size() const { return words[14]; }
    std::uint32_t packed_size() const { return words[15]; }
};

// The header is filled even when the packed size check fails.
bool read_wad_header(ByteSpan file, WadHeader& out, std::string* error = nullptr);

// Reads the header and unpacks the payload (exactly the unpacked size); the
// payload vector is left untouched on failure. The caller checks the CRC.
bool read_wad_payload(ByteSpan file, WadHeader& header, std::vector<std::uint8_t>& payload,
                      std::string* error = nullptr);

}  // namespace pel
