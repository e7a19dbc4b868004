#include "levels/archive_cache.h"

#include <functional>

namespace pel {

std::string in_archive(const std::string& path) { return " (in " + path + ")"; }

std::string asset_context(const std::string& asset_path, const std::string& archive) {
    const std::size_t slash = asset_path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? asset_path : asset_path.substr(slash + 1);
    return " (" + name + (archive.empty() ? "" : " in " + archive) + ")";
}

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
            const ByteSpan packed{file.data(), file.size()};
            if (!read_wad_header(packed, payload->header, &entry.error)) {
                entry.error += in_archive(found.path);
            } else if (payload->header.unpacked_size() > kArchiveBudgetBytes - held_) {
                if (error)
                    *error = "Archive " + found.path + " would pass the " +
                             std::to_string(kArchiveBudgetBytes >> 20) + std::string(kArchiveBudgetEnd);
                return nullptr;  // not remembered: a later load may have room
            } else {
                if (read_wad_payload(packed, payload->header, payload->bytes, &entry.error)) {
                    held_ += payload->bytes.size();
                    entry.payload = std::move(payload);
                } else {
                    entry.error += in_archive(found.path);
                }
            }
        }
        it = entries_.emplace(key, std::move(entry)).first;
    }
    if (!it->second.payload && error) *error = it->second.error;
    return it->second.payload.get();
}

std::string ArchiveCache::archive_holding(const std::uint8_t* p) const {
    for (const auto& [key, entry] : entries_) {
        if (!entry.payload || entry.payload->bytes.empty()) continue;
        const std::uint8_t* begin = entry.payload->bytes.data();
        const std::less<const std::uint8_t*> below;  // a total order, also for pointers into other buffers
        if (!below(p, begin) && below(p, begin + entry.payload->bytes.size())) return entry.payload->path;
    }
    return {};
}

std::string ArchiveCache::asset_context(const std::string& asset_path, const std::uint8_t* data) const {
    return pel::asset_context(asset_path, data ? archive_holding(data) : std::string());
}

ArchiveSource ArchiveCache::source(const IsoImage& image) {
    return [this, &image](const std::string& path, std::string* error) { return get(image, path, error); };
}

void ArchiveCache::begin_level_load() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (archive_kept_for_run(it->first)) {
            ++it;
            continue;
        }
        if (it->second.payload) held_ -= it->second.payload->bytes.size();
        it = entries_.erase(it);
    }
}

void ArchiveCache::clear() {
    entries_.clear();
    held_ = 0;
}

}  // namespace pel
