/*
 * Moves the player between the menu screens in answer to button presses and load results.
 * handle_input looks at the current screen first, then at B, and only then at row selection;
 * changes of screen pass through go, which also resets the row. The title is the exception, since
 * it keeps its selection in its own menu list. Options can be opened from the title or from pause,
 * so `parent` is set just before entering it and decides both the way back and whether a level
 * still counts as being played.
 */
#include "ui/frontend.h"

#include <utility>

#include "input/pad_state.h"
#include "ui/menu_navigation.h"

namespace pel {

const char* frontend_screen_name(FrontendScreen screen) {
    switch (screen) {
        case FrontendScreen::title: return "title";
        case FrontendScreen::new_game: return "new_game";
        case FrontendScreen::loading: return "loading";
        case FrontendScreen::level_bootstrap: return "level_bootstrap";
        case FrontendScreen::pause: return "pause";
        case FrontendScreen::options: return "options";
        case FrontendScreen::display: return "display";
        case FrontendScreen::controls: return "controls";
        case FrontendScreen::notice: return "notice";
    }
    return "unknown";
}

// handle_input uses this count to bound `row`; 0 means that the screen has no rows for it to move
// through or activate.
std::uint32_t frontend_row_count(FrontendScreen screen) {
    switch (screen) {
        case FrontendScreen::new_game: return 2;
        case FrontendScreen::pause:
        case FrontendScreen::options: return 3;
        case FrontendScreen::display:
        case FrontendScreen::controls:
        case FrontendScreen::notice: return 1;
        default: return 0;
    }
}

Frontend::Frontend(MenuList title) : title_menu(std::move(title)) {
    // Items are disabled before the selection is settled, so the move by 0 works on the final
    // enabled flags.
    for (MenuItem& item : title_menu.items)
        if (item.action == 99) item.enabled = 0;
    move_menu_selection(title_menu, 0);
}

void Frontend::go(FrontendScreen to) {
    screen = to;
    // A row kept from a longer screen could lie past the end of the next: row 2 of pause does not
    // exist on a notice.
    row = 0;
}

void Frontend::handle_input(std::uint32_t pressed) {
    // Input cannot leave this screen; finish_loading or enter_gameplay does.
    if (screen == FrontendScreen::loading) return;
    if (screen == FrontendScreen::level_bootstrap) {
        if (pressed & (kPadStart | kPadB)) go(FrontendScreen::pause);
        return;
    }
    // B is tested before A, so pressing both together goes back.
    if (pressed & kPadB) {
        switch (screen) {
            case FrontendScreen::pause: go(FrontendScreen::level_bootstrap); break;
            case FrontendScreen::options: go(parent); break;
            case FrontendScreen::display:
            case FrontendScreen::controls: go(FrontendScreen::options); break;
            case FrontendScreen::new_game:
            case FrontendScreen::notice: go(FrontendScreen::title); break;
            default: break;  // the title ignores B
        }
        return;
    }
    if (screen == FrontendScreen::title) {
        // The menu list handles movement itself and returns the action of a chosen item; other
        // values change no screen.
        switch (handle_menu_pad(title_menu, pressed)) {
            case 79:
                parent = FrontendScreen::title;
                go(FrontendScreen::options);
                break;
            case 94:
                notice = "Multiplayer gameplay is not implemented yet.";
                go(FrontendScreen::notice);
                break;
            case 98: go(FrontendScreen::new_game); break;
            default: break;
        }
        return;
    }
    if (screen == FrontendScreen::pause && (pressed & kPadStart)) {
        go(FrontendScreen::level_bootstrap);
        return;
    }
    const std::uint32_t n = frontend_row_count(screen);
    // activate_row stores its row unchecked, so this test is what keeps a row past the end from
    // choosing anything.
    if ((pressed & kPadA) && row < n) {
        switch (screen) {
            case FrontendScreen::new_game: go(row == 0 ? FrontendScreen::loading : FrontendScreen::title); break;
            case FrontendScreen::pause:
                if (row == 0) {
                    go(FrontendScreen::level_bootstrap);
                } else if (row == 1) {
                    parent = FrontendScreen::pause;
                    go(FrontendScreen::options);
                } else {
                    // Without this, in_gameplay would still see a started level if level_bootstrap
                    // were shown again.
                    level_started = false;
                    go(FrontendScreen::title);
                }
                break;
            case FrontendScreen::options:
                if (row == 0) go(FrontendScreen::display);
                else if (row == 1) go(FrontendScreen::controls);
                else go(parent);
                break;
            case FrontendScreen::controls: go(FrontendScreen::options); break;
            case FrontendScreen::notice: go(FrontendScreen::title); break;
            default: break;  // display applies and leaves through its own window
        }
    } else if (n > 0 && (pressed & kPadUp)) {
        // Zero is handled apart because `row` is unsigned. With 3 rows, up from 0 gives 2 and down
        // from 2 gives 3 % 3 = 0.
        row = row == 0 ? n - 1 : row - 1;
    } else if (n > 0 && (pressed & kPadDown)) {
        row = (row + 1) % n;
    }
}

// Selects a row directly and then replays an A press, so both ways of choosing share the same
// transitions.
void Frontend::activate_row(std::uint32_t r) {
    if (screen == FrontendScreen::title) {
        // A missing or disabled title item leaves the selection as it was.
        if (r >= title_menu.items.size() || !title_menu.items[r].enabled) return;
        title_menu.selected = r;
    } else {
        row = r;
    }
    handle_input(kPadA);
}

void Frontend::enter_gameplay() {
    level_started = true;
    go(FrontendScreen::level_bootstrap);
}

// Options, display and controls count as gameplay only when reached from pause; the same screens
// opened from the title do not.
bool Frontend::in_gameplay() const {
    if (level_started && (screen == FrontendScreen::level_bootstrap || screen == FrontendScreen::pause)) return true;
    return parent == FrontendScreen::pause &&
           (screen == FrontendScreen::options || screen == FrontendScreen::display ||
            screen == FrontendScreen::controls);
}

void Frontend::finish_loading(bool ok, std::string error) {
    // A result that arrives after the loading screen has been left is dropped and cannot pull the
    // player away.
    if (screen != FrontendScreen::loading) return;
    if (ok) {
        level_started = true;
        go(FrontendScreen::level_bootstrap);
    } else {
        notice = std::move(error);
        go(FrontendScreen::notice);
    }
}

}  // namespace pel
