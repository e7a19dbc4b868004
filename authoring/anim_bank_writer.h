#pragma once
// Writes animation banks: clip table, event rows, track rows and packed keys.
#include <cstdint>
#include <vector>

#include "formats/anim_bank.h"

namespace pel::authoring {

// Each component is quantised on its own to a 10-bit field; nothing is normalised.
void pack_rotation(const float q[4], std::uint8_t out[5]);
std::uint32_t pack_scale(const float s[3]);
std::uint16_t pack_key_time(float seconds);

// Keys are packed for the channels each track names; counts are written as
// bytes, so at most 255 clips, tracks per clip and events per clip.
std::vector<std::uint8_t> write_anim_bank(const AnimBank& bank);

}  // namespace pel::authoring
