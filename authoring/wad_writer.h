#pragma once
// QVX! WAD writer: section words, payload CRC, sizes, name and the wozip payload.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

std::vector<std::uint8_t> write_wad(const std::array<std::uint32_t, 12>& sections,
                                    const std::vector<std::uint8_t>& payload, const std::string& name);

// The archive with its payload grown by zero bytes to unpacked_size (at most the
// decoder's cap): a small file that claims a great deal of memory when unpacked.
std::vector<std::uint8_t> inflate_wad(const std::vector<std::uint8_t>& wad, std::uint64_t unpacked_size);

}  // namespace pel::authoring
