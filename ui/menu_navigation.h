#pragma once
// Pad navigation of a menu list.
#include <cstdint>

#include "formats/menu_list.h"

namespace pel {

// Up (0x10) or down (0x40) to the next enabled and visible item, wrapping; with a
// disabled item selected and no direction, forward. True when the selection moved.
bool move_menu_selection(MenuList& menu, std::uint32_t pressed);

// The selected item's action when accept is pressed on an enabled item, else 0;
// without accept the selection moves as move_menu_selection does.
std::uint32_t handle_menu_pad(MenuList& menu, std::uint32_t pressed);

}  // namespace pel
