/*
 * Builds the debug switches of a run from environment variables; for the five flags only the
 * variable's presence counts, not its text.
 */
#include "platform/debug_switches.h"

#include <cstdlib>

#include "platform/environment.h"

namespace pel::platform {

DebugSwitches read_debug_switches() {
    DebugSwitches s;
    s.sound = environment_variable("PEL_SOUND_DEBUG").has_value();
    s.hero = environment_variable("PEL_HERO_DEBUG").has_value();
    s.grip = environment_variable("PEL_GRIP_DEBUG").has_value();
    s.bot = environment_variable("PEL_BOT_DEBUG").has_value();
    s.boss = environment_variable("PEL_BOSS_DEBUG").has_value();
    if (const auto text = environment_variable("PEL_HIDE_PARTS")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(text->c_str(), &end, 0);
        // strtoul leaves end at the start when it finds no number. Base 0 goes by the prefix:
        // "0x10" gives 16, "010" gives 8.
        s.hide_parts = end == text->c_str() ? 0u : static_cast<std::uint32_t>(v);
    }
    return s;
}

}  // namespace pel::platform
