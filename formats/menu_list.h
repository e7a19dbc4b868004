#pragma once
// Menu items and the list a menu decoder reads; ui/menu_navigation moves its selection.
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
};

}  // namespace pel
