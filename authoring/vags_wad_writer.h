#pragma once
// "/VAGS.WAD": a directory of (name hash, size, offset) rows, then the VAG files.
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct VagsFile {
    std::string name;  // like "01A_L.VAG"
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> write_vags_wad(const std::vector<VagsFile>& files);

}  // namespace pel::authoring
