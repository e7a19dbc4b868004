#pragma once
// The animated models of one archive: each skinned model that has an
// animation bank beside it, listed without decoding either.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct ModelAnimPair {
    std::string display_name;  // file name without ".ps2.gde" and ".mb"
    std::string archive;       // the caller's label
    std::string model_path;
    std::string anim_path;
    std::uint32_t model_id = 0;
    std::uint32_t clip_count = 0;
    std::uint32_t bone_count = 0;
};

// Sorted by display name, bytewise; never fails.
std::vector<ModelAnimPair> list_animated_models(ByteSpan payload, const std::string& archive);

}  // namespace pel
