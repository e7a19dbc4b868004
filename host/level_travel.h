#pragma once
// Travel from the running level to another: the bolts carry over and the
// ammunition is capped at the new level's maximum.
#include <cstdint>
#include <functional>
#include <string>

#include "host/level_load.h"

namespace pel {

struct LevelTravelContext {
    LevelLoadContext& load;
    std::string& level_path;    // becomes the new level's
    std::uint64_t& level_ticks; // restarts at 0
    // Uploads the loaded level to the renderer; false with the message.
    std::function<bool(std::string* error)> upload;
};

// Loads and uploads path, restores the bolts, caps the ammunition and prints
// "Level transition: <path>". A failed load or upload throws its error text.
void travel_to_level(LevelTravelContext& ctx, const std::string& path);

}  // namespace pel
