#pragma once
// The demo disc's sounds: banks, bound sounds and level 1's music.
#include <cstdint>
#include <vector>

#include "authoring/demo_bog.h"
#include "authoring/demo_disc.h"
#include "authoring/level_wad_writer.h"

namespace pel::authoring {

inline constexpr std::uint32_t kDemoGlobalBankId = 0x5100;  // "/GLOBAL.BWD": the hero's sounds
inline constexpr std::uint32_t kDemoLevelBankId = 0x5201;   // "/SND/01.BWD": level 1's sounds

inline constexpr std::uint32_t kDemoJumpSound = 0xf4f95945;
inline constexpr std::uint32_t kDemoDoubleJumpSound = 0x090979ac;
inline constexpr std::uint32_t kDemoLandSound = 0xbed6cb15;
inline constexpr std::uint32_t kDemoSplashSound = 0x5b9c5fd5;
inline constexpr std::uint32_t kDemoAmbienceSound = 0x01a0b0c0;  // loops


// "/GLOBAL.BWD", "/SND/01.BWD" and "/VAGS.WAD" with "01A_L.VAG" and "01A_R.VAG",
// and the sound tables of level 1 in section 5 of its archive.
void add_demo_audio(DemoDisc& disc);

// The signature tables and sound records that bind the demo's sounds, to be
// placed in level 1's WAD payload.
std::vector<LevelAsset> demo_level_sound_assets();

}  // namespace pel::authoring
