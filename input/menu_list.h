#pragma once
// Menu items and the list that moves its selection with the pad.
#include <cstdint>
#include <vector>

namespace pel {

struct MenuItem {
    std::uint32_t key = 0;
    std::uint32_t label = 0;
    std::uint32_t panel = 0;
    std::uint32_t extra = 0;
    std::uint32_t action = 0;
    std::uint8_t enabled = 0;
    std::uint8_t visible = 0;
};

struct MenuList {
    std::vector<MenuItem> items;
    std::uint64_t selected = 0;

    // The selected item's action when accept is pressed on an enabled item, else 0;
    // without accept the selection moves as move_selection does.
    std::uint32_t handle_pad(std::uint32_t pressed);
    // Up (0x10) or down (0x40) to the next enabled and visible item, wrapping; with a
    // disabled item selected and no direction, forward. True when the selection moved.
    bool move_selection(std::uint32_t pressed);
};

}  // namespace pel
