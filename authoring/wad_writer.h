#pragma once
// QVX! WAD writer: section words, payload CRC, sizes, name and the wozip payload.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

std::vector<std::uint8_t> write_wad(const std::array<std::uint32_t, 12>& sections,
                                    const std::vector<std::uint8_t>& payload, const std::string& name);

}  // namespace pel::authoring
