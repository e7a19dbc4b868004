/*
 * Builds WAD payloads whose media assets form linked chains, and extends existing WADs.
 * append_chain writes one chain and returns the word that starts it. write_media_payload stores
 * that word directly, while add_media_to_wad unpacks the archive, appends a chain, hooks it in and
 * repacks the result.
 */
#include "authoring/media_wad_writer.h"

#include <stdexcept>

#include "authoring/byte_writer.h"
#include "authoring/wad_writer.h"
#include "formats/media_chain.h"
#include "formats/wad.h"

namespace pel::authoring {

namespace {

// Follows id, name, a zero word, size and another zero word: 4 + 96 + 4 + 4 + 4 = 112.
constexpr std::size_t kNextAt = 112;

// Appends the chain's assets; returns the first data offset (0 when empty).
std::uint32_t append_chain(ByteWriter& w, const std::vector<MediaFile>& chain) {
    std::uint32_t first = 0;
    std::size_t previous_header = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const MediaFile& f = chain[i];
        w.align(16);
        const std::size_t header = w.size();
        w.u32(f.id);
        w.fixed_string(f.name, 96);
        w.u32(0);
        w.u32(static_cast<std::uint32_t>(f.data.size()));
        w.u32(0);
        w.u32(0);  // next, linked below
        w.pad_to(header + kMediaHeaderSize);
        w.raw(f.data);
        const std::uint32_t value = static_cast<std::uint32_t>(header + kMediaHeaderSize);
        if (i == 0) first = value;
        else w.put_u32(previous_header + kNextAt, value);
        previous_header = header;
    }
    w.align(16);
    return first;
}

}  // namespace

MediaPayload write_media_payload(const std::vector<std::vector<MediaFile>>& chains) {
    if (chains.size() > 12) throw std::invalid_argument("a WAD has twelve chains");
    ByteWriter w;
    MediaPayload out;
    // An empty chain leaves its word 0, which add_media_to_wad takes as free.
    for (std::size_t c = 0; c < chains.size(); ++c) out.sections[c] = append_chain(w, chains[c]);
    out.payload = std::move(w.bytes);
    return out;
}

void add_media_to_wad(std::vector<std::uint8_t>& wad, const std::vector<MediaFile>& files, const std::string& name) {
    WadHeader header;
    ByteWriter w;
    std::string wad_name = name;
    std::array<std::uint32_t, 12> sections{};
    if (!wad.empty()) {
        std::string error;
        if (!read_wad_payload({wad.data(), wad.size()}, header, w.bytes, &error))
            throw std::invalid_argument("cannot extend WAD: " + error);
        sections = header.sections();
        // An existing WAD keeps its own name; the name argument counts only for a new one.
        wad_name = header.name;
    }
    w.align(16);
    const std::uint32_t first = append_chain(w, files);
    std::size_t free = 0;
    while (free < 12 && sections[free] != 0) ++free;
    if (free < 12) {
        sections[free] = first;
    } else {
        // read_media_chain must accept the existing chains before the loop below follows their raw
        // next words.
        std::vector<MediaAsset> assets;
        std::string error;
        if (!read_media_chain({w.bytes.data(), w.size()}, sections, assets, &error))
            throw std::invalid_argument("cannot extend WAD chains: " + error);
        std::uint32_t last = sections[11];
        for (std::uint32_t v = sections[11]; v != 0;) {
            last = v;
            // v is a data offset, so its next word lies 80 bytes earlier: data at 400 has it at
            // 320.
            v = ByteSpan{w.bytes.data(), w.size()}.u32_at(v - kMediaHeaderSize + kNextAt);
        }
        w.put_u32(last - kMediaHeaderSize + kNextAt, first);
    }
    // wad is replaced only here, so the throws above leave it unchanged.
    wad = write_wad(sections, w.bytes, wad_name);
}

}  // namespace pel::authoring
