#pragma once
// The current pause menu page as the menu's drawing builds it, each part into new storage.
#include <string>
#include <vector>

#include "ui/pause_menu.h"

namespace pel::test {

inline std::vector<PauseMenuItem> page_rows(const PauseMenu& menu, const World& world, const LocTable& text) {
    std::vector<PauseMenuItem> rows;
    menu.build_page(world, text, rows);
    return rows;
}

inline std::string page_title(const PauseMenu& menu, const LocTable& text) {
    std::string title;
    menu.page_title(text, title);
    return title;
}

inline std::string page_detail(const PauseMenu& menu, const World& world, const LocTable& text) {
    std::string detail;
    menu.detail_text(world, text, page_rows(menu, world, text), detail);
    return detail;
}

inline std::string on_off(const LocTable& text, bool on) {
    std::string word;
    on_off_text(text, on, word);
    return word;
}

}  // namespace pel::test
