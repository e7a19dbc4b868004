/*
 * Writes the assets that tie signatures to the sounds of a bank. sound_binding_assets makes one
 * signature table and one record per sound, and both sides rely on list order: position k in the
 * table and the index stored in record k name the same sound.
 */
#include "authoring/sound_records_writer.h"

#include "authoring/byte_writer.h"
#include "formats/audio_library.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_sound_signature_table(const std::vector<std::uint32_t>& signatures) {
    ByteWriter w;
    w.u32(kSoundSignatureMagic);
    w.u32(static_cast<std::uint32_t>(signatures.size()));
    for (std::uint32_t s : signatures) w.u32(s);
    return std::move(w.bytes);
}

// The fields sit at fixed places in the 52 bytes: loop at 20, volume at 24 and the sound index at
// 48.
std::vector<std::uint8_t> write_sound_record(std::uint32_t sound_index, float volume, bool loop) {
    ByteWriter w;
    w.zeros(20);
    w.u32(loop ? 1 : 0);
    w.f32(volume);
    w.zeros(20);
    w.u32(sound_index);
    return std::move(w.bytes);
}

std::vector<MediaAssetSpec> sound_binding_assets(std::uint32_t bank_id, const std::string& table_name,
                                                 const std::vector<BoundSound>& sounds) {
    std::vector<std::uint32_t> signatures;
    for (const BoundSound& s : sounds) signatures.push_back(s.signature);
    std::vector<MediaAssetSpec> assets;
    // The table takes the id just below the bank's, so bank_id must be at least 1. Each record's
    // asset id is its sound's signature.
    assets.push_back({bank_id - 1, table_name, write_sound_signature_table(signatures)});
    for (std::size_t k = 0; k < sounds.size(); ++k)
        assets.push_back({sounds[k].signature, sounds[k].name,
                          write_sound_record(static_cast<std::uint32_t>(k), sounds[k].volume, sounds[k].loop)});
    return assets;
}

}  // namespace pel::authoring
