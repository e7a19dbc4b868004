#pragma once
// VAG files around PS-ADPCM data.
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

// "VAGp", version 0x20, big-endian data size and rate, a 16-byte name, then the data.
std::vector<std::uint8_t> write_vag(const std::vector<std::uint8_t>& adpcm, std::uint32_t rate,
                                    const std::string& name = "");

}  // namespace pel::authoring
