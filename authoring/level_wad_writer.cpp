/*
 * Lays out level assets section by section, each behind a 192-byte header, and links the assets of
 * a section through their headers. write_level_wad passes the section words and payload on to
 * write_wad.
 */
#include "authoring/level_wad_writer.h"

#include "authoring/byte_writer.h"
#include "authoring/wad_writer.h"

namespace pel::authoring {

LevelPayload write_level_payload(const LevelSections& sections) {
    LevelPayload out;
    ByteWriter w;
    w.zeros(64);  // nothing valid starts at offset 0
    for (std::size_t s = 0; s < sections.size(); ++s) {
        std::size_t previous_header = 0;
        bool first = true;
        for (const LevelAsset& asset : sections[s]) {
            w.align(16);
            const std::size_t header = w.size();
            w.u32(asset.id);
            w.fixed_string(asset.name, 96);
            w.u32(0);
            w.u32(static_cast<std::uint32_t>(asset.data.size()));
            w.pad_to(header + 192);
            const auto data = static_cast<std::uint32_t>(w.size());
            w.raw(asset.data);
            // The next word points at data, not at a header, and is filled in once the following
            // asset is placed: with headers at 64 and 272, the word at 176 receives 464.
            if (first) out.words[s] = data;
            else w.put_u32(previous_header + 112, data);
            out.offsets[s].push_back(data);
            previous_header = header;
            first = false;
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

}  // namespace pel::authoring
