#pragma once
// Sound signature tables (0xAABBCCDD) and 52-byte sound records of WAD payloads.
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/media_payload_writer.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_sound_signature_table(const std::vector<std::uint32_t>& signatures);

std::vector<std::uint8_t> write_sound_record(std::uint32_t sound_index, float volume, bool loop);

struct BoundSound {
    std::uint32_t signature = 0;
    std::string name;  // the record's asset name
    float volume = 1.0f;
    bool loop = false;
};

// The signature table (asset id bank_id - 1, binding sound k to signature k) and
// one sound record per sound, to place in a WAD payload.
std::vector<MediaAssetSpec> sound_binding_assets(std::uint32_t bank_id, const std::string& table_name,
                                                 const std::vector<BoundSound>& sounds);

}  // namespace pel::authoring
