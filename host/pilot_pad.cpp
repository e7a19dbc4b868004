/*
 * Lets the pilot take over the frame's pad: a pulsed A button during movies, the pilot's own
 * decisions during play, and no change otherwise.
 */
#include "host/pilot_pad.h"

#include "pilot/pilot.h"

namespace pel {

void apply_pilot_pad(Pilot& pilot, const PilotPadFrame& frame, const World& world, float camera_yaw, float dt,
                     PadState& pad) {
    if (frame.movie_playing) {
        pad = PadState{};
        // Frames 0 to 5 release A and 6 to 11 hold it, so each pulse is a new press.
        pad.buttons = (frame.frames_presented / 6) % 2 == 1 ? kPadA : 0;
    } else if (frame.gameplay_screen && frame.hero_placed && !frame.photo_active && !frame.panel_open) {
        pad = pilot.think(world, camera_yaw, dt);
    }
}

}  // namespace pel
