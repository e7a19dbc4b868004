/*
 * Opens a disc image and loads one level at a time from it. open accepts only an image that has
 * the boot executable. load_level takes the unpacked WAD from the cache, checks its CRC and
 * decodes contents, terrain collision and surface table into a fresh LevelData. That record
 * replaces level as the last step, so an error on the way leaves the old level in place.
 */
#include "levels/game_disc.h"

#include "formats/decode_error.h"
#include "formats/name_hash.h"

namespace pel {

bool GameDisc::open(const std::string& image_path, std::string* error) {
    // Dropped before the new image is tried, so a failed open leaves no level or payload of the
    // former disc.
    level = LevelData();
    archives.clear();
    if (!image.open(image_path, error)) return false;
    if (!image.find(kBootExecutable)) {
        image.close();
        return decode_fail(error, "Initial native target is Pellamore PS2 USA (ZORQ-51201)");
    }
    return true;
}

bool GameDisc::load_level(const std::string& wad_path, std::string* error) {
    // From here on pointers into the previous level's payload are invalid, even if this load
    // fails.
    archives.begin_level_load();
    const IsoEntry* entry = image.find(wad_path);
    if (!entry) return decode_fail(error, "Level WAD is absent from ISO: " + wad_path);

    LevelData next;
    next.wad_path = entry->path;
    std::string message;
    const ArchivePayload* archive = archives.get(image, *entry, &message);
    if (!archive) return decode_fail(error, message);
    const ByteSpan payload = archive->span();
    // Messages about the archive's contents, its own and its decoders', name it.
    if (!archive->crc_matches()) return decode_fail(error, "WAD checksum mismatch" + in_archive(entry->path));
    if (!decode_level_wad(payload, archive->header, next.content, &message))
        return decode_fail(error, message + in_archive(entry->path));

    const std::uint32_t terrain_offset = archive->header.words[2];
    // The terrain is the first collision asset that starts at the offset in header word 2. Finding
    // none adds a note below and does not fail the load.
    for (const CollisionAsset& asset : next.content.collision_assets) {
        if (asset.offset != terrain_offset) continue;
        // The offset is tested first so that the subtraction cannot wrap. In a payload of 100
        // bytes, offset 90 with size 20 fails because only 10 remain.
        if (asset.offset > payload.size || asset.size > payload.size - asset.offset)
            return decode_fail(error, "World terrain COL lies outside the WAD payload" + in_archive(entry->path));
        if (!read_col(payload.slice(asset.offset, asset.size), next.world_col, &message))
            return decode_fail(error, message + in_archive(entry->path));
        break;
    }
    if (next.world_col.faces.empty()) next.notes.emplace_back("No decoded world terrain COL");

    // The level's own table wins; the shared archives are searched in this order, and one that
    // cannot be had is passed over.
    if (!next.scan_std_table(payload)) {
        for (const char* fallback : {"/SP.WAD", "/GLOBAL.WAD"}) {
            const IsoEntry* shared = image.find(fallback);
            if (!shared) continue;
            const ArchivePayload* other = archives.get(image, *shared);
            if (other && next.scan_std_table(other->span())) break;
        }
    }

    for (const std::string& w : next.content.warnings) next.notes.push_back(w);
    next.notes.emplace_back(
        "Original enemies use native combat; retail wave triggers, scripted objectives and combat tuning remain under review");
    next.notes.emplace_back(
        "Native player controller is a bring-up implementation; retail movement constants and full material passes remain under review");
    next.notes.emplace_back("Progress saves, full sound sequencing and SPU reverb/envelopes remain pending");

    level = std::move(next);
    if (error) error->clear();
    return true;
}

}  // namespace pel
