#pragma once
// Assets behind 192-byte headers (id at +0, source path at +4, size at +104), 16-byte aligned.
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/byte_writer.h"

namespace pel::authoring {

struct ContainerAsset {
    std::uint32_t id = 0;
    std::string name;  // source path such as "C:\\pel\\...", at most 95 characters
    std::vector<std::uint8_t> data;
};

// Aligns to 16, writes the header and the data; returns the data's offset.
std::size_t append_asset(ByteWriter& w, const ContainerAsset& asset);

std::vector<std::uint8_t> write_asset_container(const std::vector<ContainerAsset>& assets);

}  // namespace pel::authoring
