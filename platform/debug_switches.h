#pragma once
// The debug switches of a run: which diagnostic lines the gameplay and decoders print.
#include <cstdint>
#include <optional>

namespace pel::platform {

struct DebugSwitches {
    bool sound = false;  // PEL_SOUND_DEBUG: the sound banks' child grains as they are decoded
    bool hero = false;   // PEL_HERO_DEBUG: each armour power's blow and the enemies near it
    bool grip = false;   // PEL_GRIP_DEBUG: every gripboots tick
    bool bot = false;    // PEL_BOT_DEBUG: the robot helpers' blocked steps
    bool boss = false;   // PEL_BOSS_DEBUG: the boss's hand during its sweep
    std::optional<std::uint32_t> hide_parts;  // PEL_HIDE_PARTS: the hero's parts hidden instead of the armour's
};

// Each switch from its environment variable, set when the variable is (even empty).
// PEL_HIDE_PARTS reads as an unsigned number (decimal, 0x hexadecimal, leading 0 octal);
// a value that is not a number reads 0.
DebugSwitches read_debug_switches();

}  // namespace pel::platform
