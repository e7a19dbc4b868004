#include "authoring/level_wad_writer.h"

#include "authoring/wad_writer.h"

namespace pel::authoring {

LevelPayload write_level_payload(const LevelSections& sections) {
    LevelPayload out;
    ByteWriter w;
    w.zeros(64);  // nothing valid starts at offset 0
    for (std::size_t s = 0; s < sections.size(); ++s) {
        std::size_t previous = 0;
        for (const LevelAsset& asset : sections[s]) {
            const auto data = static_cast<std::uint32_t>(append_asset(w, asset));
            if (out.offsets[s].empty()) out.words[s] = data;
            else w.put_u32(previous - 192 + 112, data);
            out.offsets[s].push_back(data);
            previous = data;
        }
    }
    w.align(16);
    out.bytes = std::move(w.bytes);
    return out;
}

std::vector<std::uint8_t> write_level_wad(const LevelSections& sections, const std::string& archive_name) {
    const LevelPayload payload = write_level_payload(sections);
    return write_wad(payload.words, payload.bytes, archive_name);
}

std::vector<std::uint8_t> write_media_wad(const std::vector<LevelAsset>& assets, const std::string& archive_name) {
    LevelSections sections;
    sections[0] = assets;
    return write_level_wad(sections, archive_name);
}

}  // namespace pel::authoring
