#pragma once
// A sound request left by gameplay for the audio engine.
#include <cstdint>

namespace pel {

struct AudioEvent {
    std::uint32_t sound_id = 0;  // 32-bit sound signature of the disc
    std::uint8_t release = 0;    // 1 stops the sound of that id
    std::int32_t parameter = 0;
};
static_assert(sizeof(AudioEvent) == 12);

}  // namespace pel
