#pragma once
// Level WAD payloads: assets behind 192-byte headers, chained per section.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct LevelAsset {
    std::uint32_t id = 0;
    std::string name;  // source path text, up to 95 characters
    std::vector<std::uint8_t> data;
};

using LevelSections = std::array<std::vector<LevelAsset>, 12>;

struct LevelPayload {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint32_t, 12> words{};              // data offset of each section's first asset, 0 when empty
    std::array<std::vector<std::uint32_t>, 12> offsets;  // data offset of every asset
};

// Each asset's header holds id (+0), name (+4), size (+104) and the next asset of its section (+112).
LevelPayload write_level_payload(const LevelSections& sections);

// A whole archive: the payload, compressed, behind its WAD header.
std::vector<std::uint8_t> write_level_wad(const LevelSections& sections, const std::string& archive_name);

}  // namespace pel::authoring
