#pragma once
// Which screen of the front end the player is on, and how menu input moves between them.
#include <cstdint>
#include <string>

#include "formats/menu_list.h"

namespace pel {

enum class FrontendScreen : std::uint32_t {
    title = 0,
    new_game = 1,
    loading = 2,
    level_bootstrap = 3,
    pause = 4,
    options = 5,
    display = 6,
    controls = 7,
    notice = 8,
};

const char* frontend_screen_name(FrontendScreen screen);

struct Frontend {
    MenuList title_menu;
    FrontendScreen screen = FrontendScreen::title;
    FrontendScreen parent = FrontendScreen::title;  // where options returns to
    std::uint32_t row = 0;                          // every screen but the title
    bool level_started = false;
    std::string notice;

    explicit Frontend(MenuList title);

    void handle_input(std::uint32_t pressed);
    void activate_row(std::uint32_t row);
    void enter_gameplay();
    bool in_gameplay() const;
    void finish_loading(bool ok, std::string error);

private:
    void go(FrontendScreen to);
};

// Rows of a screen other than the title.
std::uint32_t frontend_row_count(FrontendScreen screen);

}  // namespace pel
