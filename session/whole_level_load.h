#pragma once
// The options window's level inspector: the disc's level WADs, and a load that
// replaces the running level only once the new one has loaded whole.
#include <functional>
#include <string>
#include <vector>

#include "formats/iso_image.h"
#include "session/session_result.h"

namespace pel {

struct GameSession;

// The image's paths under "/WAD/" that end in ".WAD", in the image's order.
std::vector<std::string> level_wad_paths(const IsoImage& image);

// The driver's level load and then `upload` (the renderer's). When either fails,
// the level, its draw list, the renderer's content, the world, the level loop,
// the actor assets and textures and the pause menu's layout are put back as they
// were, and the failure carries the load's or the upload's message.
SessionResult load_level_whole(GameSession& session, const std::string& path,
                               const std::function<bool(std::string*)>& upload);

}  // namespace pel
