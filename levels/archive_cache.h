#pragma once
// Unpacked WAD payloads of one disc image, so that no archive is unpacked twice.
//
// How a loader obtains a payload:
//   const ArchivePayload* wad = disc.archives.get(disc.image, "/SP.WAD", &error);
//   if (!wad || !wad->crc_matches()) ...   // the CRC comparison is made once and kept
// or, for a loader below this library (formats, audio), pass
//   const ArchiveSource source = disc.archives.source(disc.image);
// and let it call source(path, &error). Never call read_wad_payload on an archive
// the cache can give.
//
// Lifetime: "/SP.WAD" and "/GLOBAL.WAD" never change and stay for the whole run;
// every other archive stays until the next level load begins (begin_level_load).
// Pointers handed out stay valid until then. Not for use from two threads.
//
// Memory: the payloads held at once (the run-long ones and those of one level load)
// stay within kArchiveBudgetBytes; an archive that would pass it is refused before
// it is unpacked, and the refusal is not remembered. The storage of the previous
// level load's payloads, and of the last file read, is kept and decoded into again,
// so that a load does not wait on fresh pages from the system; it counts against
// the budget and is let go first when an archive would pass it.
//
// Messages: an archive that does not unpack gives its decoder's message followed by
// " (in <path>)"; a file that is missing or unreadable gives the image's message,
// which names the path already.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "formats/archive_payload.h"
#include "formats/decode_error.h"
#include "formats/iso_image.h"

namespace pel {

// Unpacked bytes the cache holds at most: far above a real disc's level load.
inline constexpr std::uint64_t kArchiveBudgetBytes = 512ull << 20;

// " (<file name of the asset> in <archive>)", or " (<file name>)" without an archive.
std::string asset_context(const std::string& asset_path, const std::string& archive);

class ArchiveCache {
public:
    // The unpacked payload of an archive of the image; null with the message when
    // it is missing or does not unpack (the outcome is remembered either way).
    const ArchivePayload* get(const IsoImage& image, const std::string& path, std::string* error = nullptr);
    const ArchivePayload* get(const IsoImage& image, const IsoEntry& entry, std::string* error = nullptr);
    // get, bound to the image, for loaders that take an ArchiveSource.
    ArchiveSource source(const IsoImage& image);

    // Drops the archives of the previous level; the run-long ones stay.
    void begin_level_load();
    // Drops everything (another image is opened).
    void clear();
    // Archives unpacked since the cache was made.
    std::size_t unpack_count() const { return unpacks_; }
    // Unpacked bytes held now.
    std::uint64_t held_bytes() const { return held_; }
    // The path of the held payload whose bytes hold p; empty when none does.
    std::string archive_holding(const std::uint8_t* p) const;
    // " (in <archive>)" for bytes of a held payload; empty for other bytes and null.
    std::string in_archive_holding(const std::uint8_t* p) const;
    // asset_context with the held archive that holds the asset's bytes (none when no one does).
    std::string asset_context(const std::string& asset_path, const std::uint8_t* data) const;

private:
    struct Entry {
        std::unique_ptr<ArchivePayload> payload;
        std::string error;
    };
    // An emptied payload vector whose storage can hold `bytes`, or an empty one.
    std::vector<std::uint8_t> take_spare(std::uint64_t bytes);
    std::uint64_t spare_bytes() const;

    std::map<std::string, Entry> entries_;  // by normalised path
    std::size_t unpacks_ = 0;
    std::uint64_t held_ = 0;
    std::vector<std::vector<std::uint8_t>> spares_;  // the previous level load's payload storage
    std::vector<std::uint8_t> file_;                 // the packed file being unpacked
};

// Archives that stay cached for the whole run.
bool archive_kept_for_run(const std::string& normalised_path);

}  // namespace pel
