#pragma once
// CRC-32 (reflected polynomial 0xEDB88320) of class names and WAD payloads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/byte_span.h"

namespace pel {

// CRC-32 of the ASCII upper-cased name (locale independent); the empty name gives 0.
std::uint32_t hash_name(const char* name, std::size_t length);
inline std::uint32_t hash_name(std::string_view name) { return hash_name(name.data(), name.size()); }

// CRC-32 table steps with the register starting at 0, then complemented.
std::uint32_t payload_crc(ByteSpan data);

}  // namespace pel
