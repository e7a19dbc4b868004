#pragma once
// Containers of assets, each behind a 192-byte header (id, source path, size)
// at a 16-byte-aligned position.
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/byte_writer.h"

namespace pel::authoring {

struct ContainerAsset {
    std::uint32_t id = 0;
    std::string path;  // "C:\..." for the scan to find it; at most 96 bytes
    std::vector<std::uint8_t> data;
};

// Aligns to 16, writes the header and the data; returns the data's offset.
std::size_t append_asset(ByteWriter& w, const ContainerAsset& asset);

std::vector<std::uint8_t> write_asset_container(const std::vector<ContainerAsset>& assets);

}  // namespace pel::authoring
