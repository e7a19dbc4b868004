/*
 * Moves a MenuList's selection and turns accept into the selected item's action, keeping no state
 * beyond the list passed in.
 */
#include "ui/menu_navigation.h"

#include "input/pad_state.h"

namespace pel {

bool move_menu_selection(MenuList& menu, std::uint32_t pressed) {
    auto& items = menu.items;
    auto& selected = menu.selected;
    if (items.empty() || selected >= items.size()) return false;
    const bool up = (pressed & kPadUp) != 0;
    const bool down = (pressed & kPadDown) != 0;
    if (!up && !down && items[selected].enabled) return false;
    const std::uint64_t n = items.size();
    const std::uint64_t start = selected;
    // Up wins over down. Adding n first keeps the unsigned index from wrapping: from 0 of 5, (0 +
    // 5 - 1) % 5 = 4. Back at start, nothing else qualified and the selection stays.
    for (std::uint64_t i = up ? (start + n - 1) % n : (start + 1) % n; i != start;
         i = up ? (i + n - 1) % n : (i + 1) % n) {
        if (items[i].enabled && items[i].visible) {
            selected = i;
            return true;
        }
    }
    return false;
}

std::uint32_t handle_menu_pad(MenuList& menu, std::uint32_t pressed) {
    const auto& items = menu.items;
    const std::uint64_t selected = menu.selected;
    if (selected >= items.size()) return 0;
    if (pressed & kPadA) return items[selected].enabled ? items[selected].action : 0;
    move_menu_selection(menu, pressed);
    return 0;
}

}  // namespace pel
