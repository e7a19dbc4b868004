#pragma once
// The headless flow script: drives the front end and the pause menu on the
// 30 Hz tick, without simulating the level, and prints one trace line per token.
// An extras or skin result of the pause menu is left in the session's pending result.
#include <string>

namespace pel {

struct GameSession;

// Throws std::runtime_error with the refusal or the load's error text.
void run_flow_script(const std::string& script, GameSession& session);

}  // namespace pel
