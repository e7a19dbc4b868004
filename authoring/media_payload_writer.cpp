/*
 * Packs media assets into one chain that starts at section word 0, leaving the other words zero;
 * an empty list leaves word 0 zero too.
 */
#include "authoring/media_payload_writer.h"

#include "authoring/byte_writer.h"
#include "authoring/wad_writer.h"

namespace pel::authoring {

MediaPayload write_media_payload(const std::vector<MediaAssetSpec>& assets) {
    MediaPayload out;
    ByteWriter w;
    std::size_t previous_header = 0;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        w.align(16);
        const std::size_t header = w.size();
        const auto value = static_cast<std::uint32_t>(header + 192);
        if (i == 0) {
            out.sections[0] = value;
        } else {
            // Links the previous asset to this one's data. If the first asset holds 10 bytes, the
            // second header starts at 208, so 400 goes to offset 112.
            w.put_u32(previous_header + 112, value);
        }
        w.u32(assets[i].id);
        w.fixed_string(assets[i].name, 96);
        w.u32(0);
        w.u32(static_cast<std::uint32_t>(assets[i].data.size()));
        w.pad_to(header + 192);
        w.raw(assets[i].data);
        previous_header = header;
    }
    out.payload = std::move(w.bytes);
    return out;
}

std::vector<std::uint8_t> write_media_wad(const std::vector<MediaAssetSpec>& assets, const std::string& name) {
    const MediaPayload p = write_media_payload(assets);
    return write_wad(p.sections, p.payload, name);
}

}  // namespace pel::authoring
