#include "levels/archive_cache.h"

namespace pel {

const ArchivePayload* ArchiveCache::get(const IsoImage& image, const IsoEntry& found, std::string* error) {
    const std::string key = normalize_iso_path(found.path);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Entry entry;
        const std::vector<std::uint8_t> file = image.read_entry(found);
        auto payload = std::make_unique<ArchivePayload>();
        payload->path = found.path;
        ++unpacks_;
        if (read_wad_payload({file.data(), file.size()}, payload->header, payload->bytes, &entry.error))
            entry.payload = std::move(payload);
        it = entries_.emplace(key, std::move(entry)).first;
    }
    if (!it->second.payload && error) *error = it->second.error;
    return it->second.payload.get();
}

}  // namespace pel
