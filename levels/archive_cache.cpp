/*
 * Reads packed WADs from a disc image and keeps each payload, or the error that stopped it, under
 * its normalised path. A get that misses the map reads the file into file_, checks header and
 * budget, and unpacks into storage from spares_. begin_level_load refills spares_ from the
 * payloads it drops, and held_ follows the payload bytes in the map. The remaining lookups trace a
 * pointer back to its archive for use in messages.
 */
#include "levels/archive_cache.h"

#include <algorithm>
#include <functional>

#include "formats/wozip.h"

namespace pel {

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
        // Counts attempts, so a file that is unreadable or refused raises it too.
        ++unpacks_;
        if (image.read_entry(found, file_, &entry.error)) {
            auto payload = std::make_unique<ArchivePayload>();
            payload->path = found.path;
            const ByteSpan packed{file_.data(), file_.size()};
            if (!read_wad_header(packed, payload->header, &entry.error)) {
                entry.error += in_archive(found.path);
            } else if (payload->header.unpacked_size() > kArchiveBudgetBytes - held_) {
                // The size is compared with what is left of the budget, so no sum can overflow.
                // With 500 MiB held, 12 MiB still fits and one byte more is refused.
                if (error)
                    *error = "Archive " + found.path + " would pass the " +
                             std::to_string(kArchiveBudgetBytes >> 20) + std::string(kArchiveBudgetEnd);
                return nullptr;  // not remembered: a later load may have room
            } else {
                const std::uint64_t unpacked = payload->header.unpacked_size();
                // With 300 MiB held and 150 MiB spare, an 80 MiB payload makes 230 against the 212
                // left, so the spares are freed before new storage is reserved.
                if (unpacked + spare_bytes() > kArchiveBudgetBytes - held_) spares_.clear();  // let go first
                payload->bytes = take_spare(unpacked);
                if (read_wad_payload(packed, payload->header, payload->bytes, &entry.error)) {
                    // Counted on success only, which keeps held_ equal to what begin_level_load
                    // later subtracts.
                    held_ += payload->bytes.size();
                    entry.payload = std::move(payload);
                } else {
                    entry.error += in_archive(found.path);
                }
            }
        }
        // Swapping with a temporary gives the storage back; clear() would keep the capacity.
        if (held_ + spare_bytes() + file_.capacity() > kArchiveBudgetBytes) std::vector<std::uint8_t>().swap(file_);
        // Failures are stored too: an entry without a payload repeats its error on later calls
        // without reading the disc.
        it = entries_.emplace(key, std::move(entry)).first;
    }
    if (!it->second.payload && error) *error = it->second.error;
    return it->second.payload.get();
}

std::vector<std::uint8_t> ArchiveCache::take_spare(std::uint64_t bytes) {
    // The smallest storage that holds the payload; else none, so that the payload
    // is reserved once at its size rather than grown from storage too small.
    bytes += kWozipSlack;
    // An index equal to the size means none found. Of capacities 40, 90 and 60, a need of 50 picks
    // 60.
    std::size_t best = spares_.size();
    for (std::size_t i = 0; i < spares_.size(); ++i)
        if (spares_[i].capacity() >= bytes && (best == spares_.size() || spares_[i].capacity() < spares_[best].capacity()))
            best = i;
    if (best == spares_.size()) return {};
    std::vector<std::uint8_t> spare = std::move(spares_[best]);
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(best));
    spare.clear();
    return spare;
}

std::uint64_t ArchiveCache::spare_bytes() const {
    std::uint64_t sum = 0;
    for (const auto& s : spares_) sum += s.capacity();
    return sum;
}

std::string ArchiveCache::archive_holding(const std::uint8_t* p) const {
    for (const auto& [key, entry] : entries_) {
        if (!entry.payload || entry.payload->bytes.empty()) continue;
        const std::uint8_t* begin = entry.payload->bytes.data();
        const std::less<const std::uint8_t*> below;  // a total order, also for pointers into other buffers
        // The end is exclusive, so a pointer just past a payload does not belong to it.
        if (!below(p, begin) && below(p, begin + entry.payload->bytes.size())) return entry.payload->path;
    }
    return {};
}

std::string ArchiveCache::in_archive_holding(const std::uint8_t* p) const {
    const std::string archive = p ? archive_holding(p) : std::string();
    return archive.empty() ? std::string() : in_archive(archive);
}

std::string ArchiveCache::asset_context(const std::string& asset_path, const std::uint8_t* data) const {
    return pel::asset_context(asset_path, data ? archive_holding(data) : std::string());
}

ArchiveSource ArchiveCache::source(const IsoImage& image) {
    // The callable refers to this cache and to the image, so both must outlive it.
    return [this, &image](const std::string& path, std::string* error) { return get(image, path, error); };
}

void ArchiveCache::begin_level_load() {
    spares_.clear();  // only the last load's storage is kept
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (archive_kept_for_run(it->first)) {
            ++it;
            continue;
        }
        if (it->second.payload) {
            // Subtracted before the move, since a moved-from vector is empty.
            held_ -= it->second.payload->bytes.size();
            if (it->second.payload->bytes.capacity() != 0) spares_.push_back(std::move(it->second.payload->bytes));
        }
        // Failed entries go as well, so a level archive that did not unpack is tried again in the
        // next load.
        it = entries_.erase(it);
    }
}

void ArchiveCache::clear() {
    entries_.clear();
    spares_.clear();
    std::vector<std::uint8_t>().swap(file_);
    held_ = 0;
}

}  // namespace pel
