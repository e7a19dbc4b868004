/*
 * Drives the pause menu with button masks and checks the outcome without drawing anything. A mask
 * goes through handle_input, which changes the page, selection or options and returns a result for
 * the caller to act on; the rows and detail text are then built again from that state and
 * compared. Further tests cover the order of rows taken from a layout, the refilling of row and
 * string buffers, and the lookup of localized texts. The last one feeds the keys named in the
 * controls help through the keyboard code, tying the wording to the real bindings.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "formats/armor_table.h"
#include "formats/hud_assets.h"
#include "input/pad_state.h"
#include "formats/weapon_tables.h"
#include "input/keyboard_pad.h"
#include "tests/ui/pause_page.h"
#include "ui/pause_menu.h"
#include "world/world.h"

namespace {

using pel::PauseMenu;
using pel::PausePage;

pel::LocTable texts(std::initializer_list<std::pair<std::uint32_t, std::string>> entries) {
    pel::LocTable t;
    t.languages.emplace_back();
    for (const auto& [id, text] : entries) t.languages[0].texts.push_back(pel::LocText{id, 0, text});
    return t;
}

// GoogleTest builds a new fixture for each test, so every one starts on the main page with default
// options. The text table has a language but no entries, which makes the menu use its built-in
// labels.
struct PauseMenuTest : ::testing::Test {
    pel::World world;
    pel::LocTable text = texts({});
    PauseMenu menu;

    pel::PauseResult press(std::uint32_t mask) { return menu.handle_input(mask, world, text); }
    // A snapshot of the current page. Call it again after a press, since rows fetched earlier keep
    // their old values.
    std::vector<pel::PauseMenuItem> rows() { return pel::test::page_rows(menu, world, text); }
    std::string detail() { return pel::test::page_detail(menu, world, text); }
};

TEST_F(PauseMenuTest, BackOnMainLeavesAndElsewhereReturnsWithSelection) {
    // On the main page there is nothing to return to, so B asks the caller to resume and the page
    // stays as it is.
    EXPECT_EQ(press(pel::kPadB), pel::kPauseResume);
    EXPECT_EQ(menu.page, PausePage::main);
    for (int i = 0; i < 3; ++i) press(pel::kPadDown);  // WEAPONS, GADGETS, ARMOR, HELP
    ASSERT_EQ(menu.selection, 3u);
    EXPECT_EQ(press(pel::kPadA), pel::kPauseNothing);
    EXPECT_EQ(menu.page, PausePage::help);
    // Y goes back just as B does, and the selection left on the main page is restored with it.
    EXPECT_EQ(press(pel::kPadY), pel::kPauseNothing);
    EXPECT_EQ(menu.page, PausePage::main);
    EXPECT_EQ(menu.selection, 3u);
    EXPECT_EQ(press(pel::kPadStart), pel::kPauseResume);
}

TEST_F(PauseMenuTest, VolumesMoveOnlyWithDirectionsAndStayInRange) {
    menu.push_page(PausePage::audio_visual);
    menu.selection = 1;  // Music Volume
    // 10 is the top of the range, so the press to the right has to leave it there.
    menu.options.music = 10;
    press(pel::kPadRight);
    EXPECT_EQ(menu.options.music, 10);
    // Accept toggles or opens other rows but must not change a slider.
    press(pel::kPadA);
    EXPECT_EQ(menu.options.music, 10);
    press(pel::kPadLeft);
    EXPECT_EQ(menu.options.music, 9);
    const auto r = rows();
    EXPECT_TRUE(r[1].slider);
    // The slider shows the volume as a fraction of 10, so 9 gives 0.9.
    EXPECT_FLOAT_EQ(r[1].slider_value, 0.9f);
    EXPECT_EQ(r[0].value, "On");
    menu.selection = 0;
    // On a toggle row a direction flips the value, here from on to off.
    press(pel::kPadLeft);
    EXPECT_FALSE(menu.options.subtitles);
    EXPECT_EQ(rows()[0].value, "Off");
}

TEST_F(PauseMenuTest, GraphicsTablesWrapFromValuesOutsideThem) {
    menu.push_page(PausePage::graphics);
    struct Case {
        std::uint32_t mask, w, h, fps;
    };
    for (const Case& c : {Case{pel::kPadRight, 1600, 900, 120}, Case{pel::kPadLeft, 3840, 2160, 30}}) {
        // Neither 1024 x 768 nor 75 is among the offered values. They are set again for each case,
        // so that both directions start from outside the tables and must land on an entry.
        menu.graphics = pel::PauseGraphics{1024, 768, 75, false};
        menu.selection = 0;
        press(c.mask);
        menu.selection = 1;
        press(c.mask);
        EXPECT_EQ(menu.graphics.width, c.w);
        EXPECT_EQ(menu.graphics.height, c.h);
        EXPECT_EQ(menu.graphics.fps, c.fps);
    }
    menu.selection = 3;
    EXPECT_EQ(press(pel::kPadA), pel::kPauseApplyGraphics);
    // The state left by the second case, where Left was pressed.
    EXPECT_EQ(rows()[0].value, "3840 x 2160");
}

TEST_F(PauseMenuTest, NoneRowPageOnlyAnswersLeaveKeys) {
    menu.push_page(PausePage::weapons);
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].id, 553u);
    EXPECT_FALSE(r[0].enabled);
    // The results alone would not show a page opened by mistake; the single B below does, because
    // it leads straight back to the main page.
    for (std::uint32_t mask : {pel::kPadA, pel::kPadUp, pel::kPadDown, pel::kPadRight, pel::kPadLeft})
        EXPECT_EQ(press(mask), pel::kPauseNothing);
    EXPECT_EQ(detail(), "");
    EXPECT_EQ(press(pel::kPadB), pel::kPauseNothing);
    EXPECT_EQ(menu.page, PausePage::main);
}

TEST_F(PauseMenuTest, MoveAndAcceptInOneMask) {
    // The move is applied before the accept: down goes from WEAPONS to GADGETS, and A then opens
    // that page. handle_menu_pad does the opposite, where accept suppresses the move.
    EXPECT_EQ(press(pel::kPadDown | pel::kPadA), pel::kPauseNothing);
    EXPECT_EQ(menu.page, PausePage::gadgets);
}

TEST_F(PauseMenuTest, SkinsPageSelectsTheCurrentSkinLimitedToItsRows) {
    menu.current_skin = 9;
    menu.push_page(PausePage::special);
    menu.selection = 1;
    press(pel::kPadA);
    ASSERT_EQ(menu.page, PausePage::skins);
    // Opening the page copies the current skin unchanged, even though 9 has no row. Limiting the
    // selection is a separate step, and clamp_selection then picks the last of the seven rows, 6.
    EXPECT_EQ(menu.requested_skin, 9);
    menu.clamp_selection(world, text);
    EXPECT_EQ(menu.selection, 6u);
    EXPECT_EQ(rows()[6].id, 130006u);
    menu.selection = 4;  // skin 5 is listed before skin 4
    // The result says that a skin was chosen, and requested_skin says which. It holds the skin's
    // number and not the row's, so the two must not be mixed up.
    EXPECT_EQ(press(pel::kPadA), pel::kPauseSkinChosen);
    EXPECT_EQ(menu.requested_skin, 5);
    EXPECT_EQ(rows()[4].label, "Sea Raider Captain");
}

TEST_F(PauseMenuTest, AllWeaponsIsGivenOnce) {
    menu.push_page(PausePage::cheats);
    menu.selection = 2;
    EXPECT_EQ(rows()[2].value, "Give");
    EXPECT_EQ(press(pel::kPadA), pel::kPauseExtrasChanged);
    // The second accept reports nothing, so the caller is not told to give the weapons again.
    EXPECT_EQ(press(pel::kPadA), pel::kPauseNothing);
    EXPECT_EQ(rows()[2].value, "Given");
    EXPECT_EQ(detail(), "Every weapon and gadget of the game, with full ammunition.");
    menu.selection = 1;
    EXPECT_EQ(rows()[1].value, "Pellamore");
    EXPECT_EQ(press(pel::kPadRight), pel::kPauseExtrasChanged);
    EXPECT_EQ(rows()[1].value, "Garnavel");
}

// Compares the rows field by field. Floats are compared exactly because both rows are computed
// from the same state.
void expect_same_row(const pel::PauseMenuItem& a, const pel::PauseMenuItem& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.slider, b.slider) << a.id;
    EXPECT_EQ(a.slider_value, b.slider_value);
    EXPECT_EQ(a.icon, b.icon);
    EXPECT_EQ(a.marked, b.marked);
    for (const auto& [x, y] : {std::pair{a.row_piece, b.row_piece}, std::pair{a.highlight_piece, b.highlight_piece},
                               std::pair{a.value_piece, b.value_piece}}) {
        EXPECT_EQ(x.reference, y.reference);
        EXPECT_EQ(x.element, y.element);
        EXPECT_EQ(x.x, y.x);
        EXPECT_EQ(x.y, y.y);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.label_rect[i], b.label_rect[i]);
        EXPECT_EQ(a.value_rect[i], b.value_rect[i]);
    }
}

// Rows and texts filled over those of another page carry nothing of it.
TEST_F(PauseMenuTest, ReusedRowsAndTextsMatchFreshOnes) {
    const pel::ArmorTable armor;
    world.set_armor_table(&armor, true);
    std::vector<pel::PauseMenuItem> reused;
    // Old contents that a function appended to, instead of replacing, would show up in the
    // comparison.
    std::string title = "a title longer than the small string buffer";
    std::string detail = "a detail longer than the small string buffer";
    // Pages with different kinds of rows follow one another, so a field not reset would show: the
    // sliders of audio_visual, for example, would carry over into graphics.
    for (const PausePage page : {PausePage::audio_visual, PausePage::graphics, PausePage::cheats, PausePage::armor,
                                 PausePage::main, PausePage::quit, PausePage::weapons, PausePage::controls_help,
                                 PausePage::skins, PausePage::armor_sets, PausePage::camera_controls}) {
        SCOPED_TRACE(static_cast<int>(page));
        // Without this the pages would pile up on one another from one round to the next.
        menu.reset();
        menu.push_page(page);
        menu.selection = 1;
        menu.build_page(world, text, reused);
        const auto fresh = rows();
        ASSERT_EQ(reused.size(), fresh.size());
        for (std::size_t i = 0; i < fresh.size(); ++i) expect_same_row(reused[i], fresh[i]);
        menu.page_title(text, title);
        EXPECT_EQ(title, pel::test::page_title(menu, text));
        // Works on the rows filled by build_page above, so that call has to come first.
        menu.detail_text(world, text, reused, detail);
        // The local string detail hides the fixture's method, hence this->.
        EXPECT_EQ(detail, this->detail());
    }
}

TEST(PauseMenuText, ControlPairsAreDroppedAndFallbacksUsed) {
    // Byte 0x90 takes the byte after it along, so "A", 0x90, "x", "B" becomes "AB". At the end of
    // a text it has no partner and stays.
    const pel::LocTable t = texts({{1, "A\x90xB"}, {2, std::string("End\x90")}, {3, ""}});
    EXPECT_EQ(pel::localized_text(t, 1, "f"), "AB");
    EXPECT_EQ(pel::localized_text(t, 2, "f"), "End\x90");
    // An entry that exists but is empty stays empty; the fallback is for ids that are absent, like
    // 4.
    EXPECT_EQ(pel::localized_text(t, 3, "f"), "");
    EXPECT_EQ(pel::localized_text(t, 4, "f"), "f");
    EXPECT_EQ(pel::test::on_off(texts({{471, "Ein"}}), true), "Ein");
    // Rows 3 and 4 map to 9 and 10, so a row's position on the page is not its cheat number.
    EXPECT_EQ(pel::cheat_row(3), 9u);
    EXPECT_EQ(pel::cheat_row(4), 10u);
}

TEST_F(PauseMenuTest, DiscListRowsAreSortedByTheirLabelBoxes) {
    pel::HudAssets hud;
    hud.layout.elements.resize(12);
    for (std::uint32_t e : {2u, 3u, 4u}) hud.layout.elements[e].type = pel::kHudElementBox;
    // box[1] is the top edge. Tops of 90, 30 and 60 for items 699, 717 and 708 give the order 717,
    // 708, 699, whatever their order in the list.
    hud.layout.elements[2].box[1] = 90.0f;   // first item's box is lowest
    hud.layout.elements[3].box[1] = 30.0f;
    hud.layout.elements[4].box[1] = 60.0f;
    pel::MenuList list;
    for (auto [id, box] : {std::pair{699u, 2u}, std::pair{717u, 3u}, std::pair{708u, 4u}}) {
        pel::MenuItem item;
        item.key = id;
        item.label = 1;
        item.panel = box;
        item.extra = 5;
        list.items.push_back(item);
    }
    menu.set_layout(&hud, {list});
    menu.push_page(PausePage::special);
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].id, 717u);
    EXPECT_EQ(r[1].id, 708u);
    EXPECT_EQ(r[2].id, 699u);
    // The item's label supplies the row's shape and its extra the highlight.
    EXPECT_EQ(r[0].row_piece.reference, 1u);
    EXPECT_EQ(r[0].highlight_piece.reference, 5u);
    EXPECT_FLOAT_EQ(r[0].label_rect[1], 30.0f);
}

// Each line of the controls help that names a pad button and a key: the key alone,
// held in gameplay with nothing to interact with, gives that button.
TEST_F(PauseMenuTest, ControlsHelpNamesTheKeysThatGiveItsButtons) {
    menu.push_page(PausePage::controls_help);
    const std::string help = detail();
    const std::pair<const char*, std::uint32_t> buttons[] = {
        {"A", pel::kPadA},   {"B", pel::kPadB},       {"X", pel::kPadX},        {"Y", pel::kPadY},
        {"LT", pel::kPadL2}, {"RB", pel::kPadR1},     {"Back", pel::kPadBack},  {"Start", pel::kPadStart}};
    const std::pair<const char*, pel::Key> keys[] = {
        {"Space", pel::Key::space}, {"E", pel::Key::e}, {"F", pel::Key::f}, {"Tab", pel::Key::tab},
        {"R", pel::Key::r},         {"Z", pel::Key::z}, {"C", pel::Key::c}, {"H", pel::Key::h},
        {"Esc", pel::Key::escape}};
    // What a key does depends on this context, so it is set to the gameplay case before the keys
    // are tried.
    pel::KeyboardPadContext gameplay;
    gameplay.window_in_front = true;
    gameplay.gameplay_screen = true;
    std::istringstream lines(help);
    std::size_t checked = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(": "), slash = line.find(" / ");
        ASSERT_TRUE(colon != std::string::npos && slash > colon) << line;
        // In a line such as "Jump: A / Space" the colon is at 4 and " / " at 7, so the pad name is
        // the 7 - 4 - 2 = 1 character at 6 and the key name starts at 10.
        const std::string pad = line.substr(colon + 2, slash - colon - 2), key = line.substr(slash + 3);
        std::uint32_t bits = 0;
        for (const auto& [name, b] : buttons)
            if (pad == name) bits = b;
        if (bits == 0) continue;  // a stick
        // A new state for each line, so that exactly one key is held. A key name absent from the
        // table leaves none held, and the comparison below fails.
        pel::KeyboardState held;
        for (const auto& [name, k] : keys)
            if (key == name) held.set(k, true);
        pel::PadState state;
        pel::KeyboardPad keyboard;
        keyboard.add_to_pad(state, held, gameplay);
        // Compares the whole mask, so a key that also pressed another button would fail.
        EXPECT_EQ(state.buttons, bits) << line;
        ++checked;
    }
    // Equals the number of entries in buttons. Without it, a help text whose names no longer
    // matched would skip every line and still pass.
    EXPECT_EQ(checked, 8u) << help;
}

}  // namespace
