#pragma once
// WAD payloads of media assets: each asset's 192-byte header (id, name, size, next)
// before its data, linked into chains that the section words start.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct MediaFile {
    std::uint32_t id = 0;
    std::string name;  // at most 96 bytes
    std::vector<std::uint8_t> data;
};

struct MediaPayload {
    std::vector<std::uint8_t> payload;
    std::array<std::uint32_t, 12> sections{};
};

// One chain per inner vector, on section words 0, 1, ...
MediaPayload write_media_payload(const std::vector<std::vector<MediaFile>>& chains);

// Appends the files to a WAD (an empty vector starts a new one named `name`) as a new
// chain on its first free section word, or after the last asset of section 11.
void add_media_to_wad(std::vector<std::uint8_t>& wad, const std::vector<MediaFile>& files, const std::string& name);

}  // namespace pel::authoring
