#pragma once
// The demo disc's sound programs: one bank in "/SP.BWD"
// whose programs use every grain type the engine plays, bound in level 1.
#include <cstdint>
#include <vector>

#include "authoring/demo_disc.h"
#include "authoring/level_wad_writer.h"

namespace pel::authoring {

inline constexpr std::uint32_t kDemoProgramBankId = 0x5301;  // "/SP.BWD"

// Sound ids of level 1, bound to the bank's programs in this order.
inline constexpr std::uint32_t kDemoChimeSound = 0x2a110001;    // pitch, pan, random pitch and delay, no-ops
inline constexpr std::uint32_t kDemoCounterSound = 0x2a110002;  // a loop counted in a register
inline constexpr std::uint32_t kDemoPickSound = 0x2a110003;     // random register and random block
inline constexpr std::uint32_t kDemoEchoSound = 0x2a110004;     // label and jump
inline constexpr std::uint32_t kDemoFanfareSound = 0x2a110005;  // nested sounds
inline constexpr std::uint32_t kDemoDoorSound = 0x2a110006;     // key-on and release parts
inline constexpr std::uint32_t kDemoHumSound = 0x2a110007;      // a looping sample, looping binding
inline constexpr std::uint32_t kDemoSwitchSound = 0x2a110008;   // tests of the event's parameter
inline constexpr std::uint32_t kDemoDeepSound = 0x2a110009;     // nested four levels deep

// "/SP.BWD" with the bank, and its bindings in level 1's archive.
void add_demo_sound_programs(DemoDisc& disc);

// The bank entry's bytes.
std::vector<std::uint8_t> demo_program_bank();

}  // namespace pel::authoring
