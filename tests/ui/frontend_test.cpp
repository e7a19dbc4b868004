/*
 * Drives the menu state machine with pad masks, row activations and load results, and checks which
 * screen it lands on. Each test builds its own Frontend over the same four-item title list, so no
 * state passes from one test to the next. A row number given to activate_row counts within the
 * current screen, so the same number means something else after a change of screen. A load result
 * counts only while the loading screen is up.
 */
#include <gtest/gtest.h>

#include "input/pad_state.h"
#include "ui/frontend.h"

namespace {

using pel::Frontend;
using pel::FrontendScreen;

// Title items: options (79), multiplayer (94), a save slot (99, always disabled), new game (98).
pel::MenuList title_menu() {
    pel::MenuList list;
    // The push order fixes the row numbers used below: 0 the save slot, 1 options, 2 multiplayer,
    // 3 new game.
    for (std::uint32_t action : {99u, 79u, 94u, 98u}) {
        pel::MenuItem item;
        item.action = action;
        // The save slot starts enabled too, so the 0 checked later can only come from the Frontend
        // constructor.
        item.enabled = 1;
        item.visible = 1;
        list.items.push_back(item);
    }
    return list;
}

TEST(Frontend, ConstructionDisablesSaveItemsAndMovesOffThem) {
    Frontend f(title_menu());
    EXPECT_EQ(f.screen, FrontendScreen::title);
    EXPECT_EQ(f.title_menu.items[0].enabled, 0);
    EXPECT_EQ(f.title_menu.selected, 1u);
    EXPECT_STREQ(pel::frontend_screen_name(f.screen), "title");
    EXPECT_STREQ(pel::frontend_screen_name(static_cast<FrontendScreen>(9)), "unknown");
}

TEST(Frontend, BackOnTitleIgnoresTheWholeMask) {
    Frontend f(title_menu());
    // If Back did not end the handling, A or Down from the same mask would show as a new screen or
    // a moved selection.
    f.handle_input(pel::kPadB | pel::kPadA | pel::kPadDown);
    EXPECT_EQ(f.screen, FrontendScreen::title);
    EXPECT_EQ(f.title_menu.selected, 1u);
}

TEST(Frontend, NewGameLoadsAndFinishes) {
    Frontend f(title_menu());
    f.activate_row(3);
    ASSERT_EQ(f.screen, FrontendScreen::new_game);
    // B leads back to the title, so new game has to be chosen again before A can start the load.
    f.handle_input(pel::kPadStart | pel::kPadB);  // input on loading is ignored below
    EXPECT_EQ(f.screen, FrontendScreen::title);
    f.activate_row(3);
    f.handle_input(pel::kPadA);
    ASSERT_EQ(f.screen, FrontendScreen::loading);
    f.handle_input(pel::kPadB | pel::kPadStart);
    EXPECT_EQ(f.screen, FrontendScreen::loading);
    f.finish_loading(true, "");
    EXPECT_EQ(f.screen, FrontendScreen::level_bootstrap);
    EXPECT_TRUE(f.level_started);
    EXPECT_TRUE(f.in_gameplay());
}

TEST(Frontend, FailedLoadShowsItsErrorAndLateCallsAreIgnored) {
    Frontend f(title_menu());
    // Nothing is loading yet, so the result is dropped and its text does not reach the notice.
    f.finish_loading(false, "ignored");
    EXPECT_EQ(f.screen, FrontendScreen::title);
    EXPECT_TRUE(f.notice.empty());
    f.activate_row(3);
    f.handle_input(pel::kPadA);
    f.finish_loading(false, "Level WAD is absent from ISO: /WAD/01.WAD");
    EXPECT_EQ(f.screen, FrontendScreen::notice);
    EXPECT_EQ(f.notice, "Level WAD is absent from ISO: /WAD/01.WAD");
    f.handle_input(pel::kPadA);
    EXPECT_EQ(f.screen, FrontendScreen::title);
}

TEST(Frontend, OptionsReturnToTheirParent) {
    Frontend f(title_menu());
    f.activate_row(1);
    ASSERT_EQ(f.screen, FrontendScreen::options);
    EXPECT_FALSE(f.in_gameplay());
    f.handle_input(pel::kPadB);
    EXPECT_EQ(f.screen, FrontendScreen::title);

    // Enters the level without a load, so that options can be opened from pause instead of from
    // the title.
    f.enter_gameplay();
    f.handle_input(pel::kPadStart);
    ASSERT_EQ(f.screen, FrontendScreen::pause);
    f.activate_row(1);
    ASSERT_EQ(f.screen, FrontendScreen::options);
    EXPECT_TRUE(f.in_gameplay());
    // Options rows are 0 display, 1 controls and 2 back to the parent; on pause, row 1 opens
    // options and row 2 leaves for the title.
    f.activate_row(1);
    EXPECT_EQ(f.screen, FrontendScreen::controls);
    f.handle_input(pel::kPadA);
    EXPECT_EQ(f.screen, FrontendScreen::options);
    f.activate_row(2);
    EXPECT_EQ(f.screen, FrontendScreen::pause);
    f.activate_row(2);
    EXPECT_EQ(f.screen, FrontendScreen::title);
    EXPECT_FALSE(f.level_started);
    f.activate_row(1);  // options from the title again, after a level was left
    EXPECT_FALSE(f.in_gameplay());
}

TEST(Frontend, RowsWrapAndOneRowScreensStay) {
    Frontend f(title_menu());
    f.activate_row(1);
    // Options opens on row 0 of three, so Up wraps 0 to 2 and Down wraps 2 to 0.
    f.handle_input(pel::kPadUp);
    EXPECT_EQ(f.row, 2u);
    f.handle_input(pel::kPadDown);
    EXPECT_EQ(f.row, 0u);
    f.handle_input(pel::kPadA);
    ASSERT_EQ(f.screen, FrontendScreen::display);
    f.handle_input(pel::kPadUp);
    f.handle_input(pel::kPadDown);
    f.handle_input(pel::kPadA);
    EXPECT_EQ(f.screen, FrontendScreen::display);
    EXPECT_EQ(f.row, 0u);
    f.handle_input(pel::kPadB);
    EXPECT_EQ(f.screen, FrontendScreen::options);
}

TEST(Frontend, TitleActionsAndDisabledRows) {
    Frontend f(title_menu());
    f.activate_row(0);  // disabled: nothing happens
    EXPECT_EQ(f.screen, FrontendScreen::title);
    EXPECT_EQ(f.title_menu.selected, 1u);
    // Row 7 is past the four items and must leave the selection alone.
    f.activate_row(7);
    EXPECT_EQ(f.title_menu.selected, 1u);
    f.activate_row(2);
    EXPECT_EQ(f.screen, FrontendScreen::notice);
    EXPECT_EQ(f.notice, "Multiplayer gameplay is not implemented yet.");
    f.handle_input(pel::kPadB);
    EXPECT_EQ(f.screen, FrontendScreen::title);
}

TEST(Frontend, GameplayPassesOnlyStartOrBack) {
    Frontend f(title_menu());
    f.enter_gameplay();
    f.handle_input(pel::kPadA | pel::kPadUp);
    EXPECT_EQ(f.screen, FrontendScreen::level_bootstrap);
    f.handle_input(pel::kPadB);
    EXPECT_EQ(f.screen, FrontendScreen::pause);
    f.handle_input(pel::kPadStart);
    EXPECT_EQ(f.screen, FrontendScreen::level_bootstrap);
}

}  // namespace
