#pragma once
// The demo disc's sounds: banks, bound sounds and level 1's music.
#include <cstdint>
#include <vector>

#include "authoring/demo_disc.h"
#include "authoring/media_payload_writer.h"

namespace pel::authoring {

inline constexpr std::uint32_t kDemoGlobalBankId = 0x5100;  // "/GLOBAL.BWD": the hero's sounds
inline constexpr std::uint32_t kDemoLevelBankId = 0x5201;   // "/SND/01.BWD": level 1's sounds

inline constexpr std::uint32_t kDemoJumpSound = 0xf4f95945;
inline constexpr std::uint32_t kDemoDoubleJumpSound = 0x090979ac;
inline constexpr std::uint32_t kDemoLandSound = 0xbed6cb15;
inline constexpr std::uint32_t kDemoSplashSound = 0x5b9c5fd5;
inline constexpr std::uint32_t kDemoAmbienceSound = 0x01a0b0c0;  // loops

// Level 1's LevelMusic placement: letter index 0 and number 1 name "01A".
inline constexpr std::uint8_t kDemoMusicLetter = 0;
inline constexpr std::int32_t kDemoMusicNumber = 1;

// "/GLOBAL.BWD", "/SND/01.BWD" and "/VAGS.WAD" with "01A_L.VAG" and "01A_R.VAG".
void add_demo_audio(DemoDisc& disc);

// The signature tables and sound records that bind the demo's sounds, to be
// placed in level 1's WAD payload.
std::vector<MediaAssetSpec> demo_level_sound_assets();

}  // namespace pel::authoring
