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

// Sounds the classes of levels 2 to 5 play, each level's in its own bank "/SND/NN.BWD".
inline constexpr std::uint32_t kDemoFurtherLevelBankBase = 0x5400;  // + the level number
inline constexpr std::uint32_t kDemoStepInSound = 0xe6d21f57;       // level 2: into the bot flinger
inline constexpr std::uint32_t kDemoStepOutSound = 0x150a68d2;      // level 2: out of it
inline constexpr std::uint32_t kDemoConveyorSound = 0xc2ea0e22;     // level 3: the belt starts again
inline constexpr std::uint32_t kDemoBombBlastSound = 0xe5bb22e4;    // level 3: a bomb goes off
inline constexpr std::uint32_t kDemoShaftCrashSound = 0x1e7ccc7c;   // level 3: the shaft platform crashes
inline constexpr std::uint32_t kDemoGorbuJumpSound = 0xadaa38b8;    // level 4
inline constexpr std::uint32_t kDemoSproutSound = 0x40077ac9;       // levels 2 and 5: the sprout spray
inline constexpr std::uint32_t kDemoPickupSound = 0xc76fbbf0;       // levels 2 and 5: bolts and pickups


// "/GLOBAL.BWD", "/SND/01.BWD" and "/VAGS.WAD" with "01A_L.VAG" and "01A_R.VAG",
// and the sound tables of level 1 in section 5 of its archive.
void add_demo_audio(DemoDisc& disc);

// "/SND/02.BWD" to "/SND/05.BWD" and their bindings in the levels' archives
// (after the levels are added, before the archives are written).
void add_demo_further_level_sounds(DemoDisc& disc);

// The signature tables and sound records that bind the demo's sounds, to be
// placed in level 1's WAD payload.
std::vector<LevelAsset> demo_level_sound_assets();

}  // namespace pel::authoring
