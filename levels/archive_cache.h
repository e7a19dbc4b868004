#pragma once
// Unpacked WAD payloads, kept so that one level load unpacks each archive once.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/iso_image.h"
#include "formats/wad.h"

namespace pel {

struct ArchivePayload {
    std::string path;  // as the image spells it
    WadHeader header;
    std::vector<std::uint8_t> bytes;
    ByteSpan span() const { return {bytes.data(), bytes.size()}; }
};

class ArchiveCache {
public:
    // The unpacked payload of an archive of the image; null with read_wad_payload's
    // message when it does not unpack (the outcome is remembered either way).
    const ArchivePayload* get(const IsoImage& image, const IsoEntry& entry, std::string* error = nullptr);
    void clear() { entries_.clear(); }
    std::size_t unpack_count() const { return unpacks_; }

private:
    struct Entry {
        std::unique_ptr<ArchivePayload> payload;
        std::string error;
    };
    std::unordered_map<std::string, Entry> entries_;  // by normalised path
    std::size_t unpacks_ = 0;
};

}  // namespace pel
