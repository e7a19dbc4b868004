#include "levels/archive_cache.h"

namespace pel {

bool archive_kept_for_run(const std::string& normalised_path) {
    return normalised_path == "/SP.WAD" || normalised_path == "/GLOBAL.WAD";
}

const ArchivePayload* ArchiveCache::get(const IsoImage& image, const std::string& path, std::string* error) {
    const IsoEntry* entry = image.find(path);
    if (entry) return get(image, *entry, error);
    std::vector<std::uint8_t> none;
    image.read_file(path, none, error);  // its message for a missing file
    return nullptr;
}

const ArchivePayload* ArchiveCache::get(const IsoImage& image, const IsoEntry& found, std::string* error) {
    const std::string key = normalize_iso_path(found.path);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Entry entry;
        std::vector<std::uint8_t> file;
        ++unpacks_;
        if (image.read_entry(found, file, &entry.error)) {
            auto payload = std::make_unique<ArchivePayload>();
            payload->path = found.path;
            if (read_wad_payload({file.data(), file.size()}, payload->header, payload->bytes, &entry.error))
                entry.payload = std::move(payload);
        }
        it = entries_.emplace(key, std::move(entry)).first;
    }
    if (!it->second.payload && error) *error = it->second.error;
    return it->second.payload.get();
}

ArchiveSource ArchiveCache::source(const IsoImage& image) {
    return [this, &image](const std::string& path, std::string* error) { return get(image, path, error); };
}

void ArchiveCache::begin_level_load() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (archive_kept_for_run(it->first)) ++it;
        else it = entries_.erase(it);
    }
}

void ArchiveCache::clear() { entries_.clear(); }

}  // namespace pel
