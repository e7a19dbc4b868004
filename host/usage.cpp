/*
 * Holds the command-line help as one fixed text, plus the exact test for the arguments that ask
 * for it.
 */
#include "host/usage.h"

namespace pel {

std::string_view usage_text() {
    // The adjacent literals are joined into one with static storage, so the returned view stays
    // valid for the whole run. A line ends only where \n is written: "swim," and "ascend" print on
    // the same line.
    return "pel_pc <Pellamore USA.iso> [--level /WAD/01.WAD] [--inspect] [--width 1920 --height 1080 --fps 60] "
           "[--frames N --capture NEW.bmp --debug --hidden --display-cycle]\n"
           "  --menu-script up,down,accept | --flow-script accept,accept,load,wait:60,start\n"
           "  --gameplay-script idle:30,run:15,fire:5 [--camera-yaw degrees] [--player-position x,y,z]\n"
           "  --movie /VID/L01/01A.BIK [--movie-frame 120 | --movie-skip-after 1]\n"
           "  Gameplay script also supports interact,help,accept,back,wrench,runwrench,throw,hyper,runfire,dive,swim,"
           "ascend\n"
           "  --photo [--photo-model name --photo-clip N --photo-time seconds --photo-hide-ui]\n"
           "  --photo-shot NEW.bmp [--photo-resolution 1080|2160]\n"
           "  --pilot combat:40,tour:20  (engine-aware demo driver)\n"
           "  [--show-options] [--play-style-settings INI]; strafe: Z / L2 (XInput LT)\n"
           "  --record NEW.mp4 [--record-start F --record-quality low|medium|high|ultra --record-fps 30|60\n"
           "   --record-height 720|1080|1440 --record-no-audio] [--capture-folder DIR --capture-settings INI]\n"
           "  In game: F9 record, F11 capture settings, F12 screenshot\n"
           "  Esc pauses, F1 opens the options window, F2 photo mode (F12 there takes a photo)";
}

// The whole argument must match, case included: "-h" is accepted, while "-help", "-H" and an empty
// argument give false.
bool is_help_request(std::string_view first_argument) { return first_argument == "--help" || first_argument == "-h"; }

}  // namespace pel
