#pragma once
// Animation banks: clips of packed rotation, translation and scale keys per
// bone, with timed sound events.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

// A time followed by exactly the ten floats of a BonePose.
struct AnimKey {
    float time = 0.0f;
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float translation[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(AnimKey) == 44);

enum : std::uint8_t {
    kChannelRotation = 0x1,
    kChannelTranslation = 0x2,
    kChannelScale = 0x4,
};

struct AnimTrack {
    std::uint8_t bone = 0;      // index into the skeleton's bones
    std::uint8_t channels = 0;  // kChannel* bits, 1 to 7
    std::vector<AnimKey> keys;  // ascending time, equal times allowed
};

struct AnimEvent {
    std::string name;
    float time = 0.0f;
    std::uint32_t sound = 0;  // 0 means none
};

struct AnimClip {
    std::string name;
    float duration = 0.0f;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;
};

using AnimBank = std::vector<AnimClip>;

// Bytes of one packed key for the given channel bits.
std::uint32_t anim_key_size(std::uint8_t channels);

bool decode_anim_bank(ByteSpan in, AnimBank& out, std::string* error = nullptr);

}  // namespace pel
