#include <gtest/gtest.h>

#include "input/pad_state.h"
#include "ui/menu_navigation.h"

namespace {

using pel::handle_menu_pad;
using pel::kPadA;
using pel::kPadDown;
using pel::kPadUp;
using pel::move_menu_selection;

// Items given as "e" (enabled, visible), "d" (disabled), "i" (invisible); actions 1, 2, ...
pel::MenuList menu(const char* kinds, std::uint64_t selected) {
    pel::MenuList m;
    for (std::uint32_t i = 0; kinds[i]; ++i) {
        pel::MenuItem item;
        item.action = i + 1;
        item.enabled = kinds[i] != 'd';
        item.visible = kinds[i] != 'i';
        m.items.push_back(item);
    }
    m.selected = selected;
    return m;
}

}  // namespace

TEST(MenuList, MoveSelection) {
    struct Row { const char* kinds; std::uint64_t from; std::uint32_t bits; bool moved; std::uint64_t to; };
    const Row rows[] = {
        {"ede", 0, kPadDown, true, 2},
        {"ede", 0, kPadUp, true, 2},
        {"ede", 2, kPadDown, true, 0},
        {"ede", 2, kPadUp, true, 0},
        {"eee", 1, kPadUp | kPadDown, true, 0},  // up wins
        {"edi", 0, kPadDown, false, 0},       // nothing else to reach
        {"edi", 0, kPadUp, false, 0},
        {"eee", 0, 0, false, 0},           // no direction on an enabled item
        {"ede", 1, 0, true, 2},            // no direction on a disabled item: forward
        {"eie", 1, 0, false, 1},           // an enabled but invisible item stays without a direction
        {"e", 0, kPadDown, false, 0},
        {"ee", 2, kPadDown, false, 2},        // selection out of range
        {"", 0, kPadDown, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kinds << " from " << r.from << " bits " << r.bits);
        pel::MenuList m = menu(r.kinds, r.from);
        EXPECT_EQ(move_menu_selection(m, r.bits), r.moved);
        EXPECT_EQ(m.selected, r.to);
    }
}

TEST(MenuList, HandlePad) {
    pel::MenuList m = menu("ede", 0);
    EXPECT_EQ(handle_menu_pad(m, kPadA), 1u);
    EXPECT_EQ(handle_menu_pad(m, kPadDown), 0u);
    EXPECT_EQ(m.selected, 2u);
    EXPECT_EQ(handle_menu_pad(m, kPadA | kPadDown), 3u);  // accept does not move
    EXPECT_EQ(m.selected, 2u);

    // Accept on a disabled item: 0 and no move; no direction then moves forward.
    m.selected = 1;
    EXPECT_EQ(handle_menu_pad(m, kPadA), 0u);
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(handle_menu_pad(m, 0), 0u);
    EXPECT_EQ(m.selected, 2u);

    m.selected = 3;
    EXPECT_EQ(handle_menu_pad(m, kPadA), 0u);
}
