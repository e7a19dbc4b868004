#pragma once
// The level load's helpers (GameSession::load_level is the one road from a level path
// to a playable level, with its report lines).
#include <string>

namespace pel {

// "/LVL/LEVEL_" + characters 5 and 6 of the path + ".REL"; empty for a shorter path.
std::string level_module_path(const std::string& level_path);

}  // namespace pel
