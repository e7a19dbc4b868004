#pragma once
// WAD payloads of media assets: 192-byte asset headers chained from a section word.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct MediaAssetSpec {
    std::uint32_t id = 0;
    std::string name;
    std::vector<std::uint8_t> data;
};

struct MediaPayload {
    std::vector<std::uint8_t> payload;
    std::array<std::uint32_t, 12> sections{};
};

// All assets in one chain from section word 0, in order, data 16-byte aligned.
MediaPayload write_media_payload(const std::vector<MediaAssetSpec>& assets);

// The payload packed as a QVX! archive (the form of the WAD and BWD files).
std::vector<std::uint8_t> write_media_wad(const std::vector<MediaAssetSpec>& assets, const std::string& name);

}  // namespace pel::authoring
