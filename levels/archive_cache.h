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
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "formats/archive_payload.h"
#include "formats/iso_image.h"

namespace pel {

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

private:
    struct Entry {
        std::unique_ptr<ArchivePayload> payload;
        std::string error;
    };
    std::map<std::string, Entry> entries_;  // by normalised path
    std::size_t unpacks_ = 0;
};

// Archives that stay cached for the whole run.
bool archive_kept_for_run(const std::string& normalised_path);

}  // namespace pel
