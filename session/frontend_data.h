#pragma once
// What the front end reads from the disc at start-up.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/gim.h"
#include "formats/loc_data.h"
#include "formats/menu_list.h"

namespace pel {

struct FrontendData {
    std::vector<std::uint8_t> module;  // "/LVL/FRONTEND.REL"
    std::vector<NamedImage> images;  // pictures embedded in the front-end module
    LocTable text;                   // "/HUD/LOCALDAT.BIN"
    MenuList title_menu;
    std::string new_game_level;  // "/WAD/%02u.WAD"
};

inline constexpr const char* kFrontendModulePath = "/LVL/FRONTEND.REL";
inline constexpr const char* kLocalTextPath = "/HUD/LOCALDAT.BIN";

}  // namespace pel
