#pragma once
// A demo level loaded as the driver loads it and ticked as the gameplay script
// ticks it, for the benchmark, the soak run and the level fuzzer.
#include <array>
#include <string>
#include <vector>

#include "host/gameplay_script.h"
#include "session/game_session.h"

namespace pel::tools {

struct LevelSession : GameSession {
    std::vector<std::array<float, 2>> waypoints;
    std::vector<std::array<float, 3>> waypoints3;
    GameplayScriptContext script{*this, waypoints, waypoints3, {}};
    GameplayTickState tick_state;

    // Opens the image and reads its HUD and front-end data; throws with the message.
    void open(const std::string& image_path);
    // The driver's level load, which also needs the hero placed.
    SessionResult load(const std::string& level_path);
    // One script tick with the pad; the sound is mixed when `mix` is set.
    void tick(const PadState& pad, bool mix);
    using GameSession::tick;
};

}  // namespace pel::tools
