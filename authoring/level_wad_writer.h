#pragma once
// WAD payloads of assets: each section word starts a chain of assets, linked through
// the next-asset field at +112 of their 192-byte headers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/asset_container_writer.h"

namespace pel::authoring {

using LevelAsset = ContainerAsset;
using LevelSections = std::array<std::vector<LevelAsset>, 12>;

struct LevelPayload {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint32_t, 12> words{};              // data offset of each section's first asset, 0 when empty
    std::array<std::vector<std::uint32_t>, 12> offsets;  // data offset of every asset
};

LevelPayload write_level_payload(const LevelSections& sections);

// A whole archive: the payload, compressed, behind its WAD header.
std::vector<std::uint8_t> write_level_wad(const LevelSections& sections, const std::string& archive_name);

// An archive whose assets all chain from section word 0 (the form of the BWD files).
std::vector<std::uint8_t> write_media_wad(const std::vector<LevelAsset>& assets, const std::string& archive_name);

}  // namespace pel::authoring
