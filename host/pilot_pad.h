#pragma once
// The auto-pilot's place in the window run's frame: its pad in place of the player's.
#include <cstdint>

#include "input/pad_state.h"

namespace pel {

struct Pilot;
struct World;

struct PilotPadFrame {
    bool movie_playing = false;
    bool gameplay_screen = false;
    bool hero_placed = false;
    bool photo_active = false;
    bool panel_open = false;          // a level-loop panel
    std::uint32_t frames_presented = 0;
};

// During a movie the pilot presses A on every other run of six frames (which skips it);
// while the level plays its pad replaces the frame's; otherwise the frame's pad stays.
void apply_pilot_pad(Pilot& pilot, const PilotPadFrame& frame, const World& world, float camera_yaw, float dt,
                     PadState& pad);

}  // namespace pel
