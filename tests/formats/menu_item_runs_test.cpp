/*
 * Checks how scan_menu_item_runs finds pause menu records in a block of raw bytes. No table lists
 * the records: the scan recognises one by its field values, checked against the HUD layout, and
 * groups records exactly 232 bytes apart into one run. The first test covers grouping, the second
 * changes one field at a time in a valid record.
 */
#include <gtest/gtest.h>

#include "authoring/byte_writer.h"
#include "authoring/frontend_writer.h"
#include "formats/menu_item_runs.h"

namespace {

using pel::authoring::PauseMenuItem;

// Elements 0..3: 1 and 3 drawn parts, 2 a box.
pel::HudLayout layout() {
    pel::HudLayout l;
    l.elements.resize(4);
    l.elements[2].type = pel::kHudElementBox;
    return l;
}

// The defaults fit layout(): label 1 is a drawn part, panel 2 the box and extra 3 another part.
// Changing either function alone can make valid records unrecognisable.
PauseMenuItem item(std::uint32_t id, std::uint32_t action = 7) {
    PauseMenuItem p;
    p.id = id;
    p.label = 1;
    p.panel = 2;
    p.extra = 3;
    p.action = action;
    return p;
}

// Least significant byte first, in place; the record must already reach at + 3.
void put_word(std::vector<std::uint8_t>& r, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(MenuItemRuns, JoinsRecords232ApartAndSplitsOthers) {
    // The 0xEE filler cannot pass for a record, since an id of 0xEEEEEEEE is far above the limit
    // of 6000.
    std::vector<std::uint8_t> rel(64, 0xEE);
    pel::authoring::put_pause_menu_run(rel, 64, {item(1, 11), item(2, 12)});  // 64 and 296
    // Pads to 532, four bytes beyond where a third joined record would start (296 + 232 = 528).
    // The next two records then sit at 532 and 764, 232 apart, and form a run of their own.
    rel.resize(296 + 232 + 4, 0xEE);
    pel::authoring::put_pause_menu_run(rel, 296 + 236, {item(3, 13)});  // 236 after the second
    pel::authoring::put_pause_menu_run(rel, 296 + 236 + 232, {item(6000)});
    rel.resize(rel.size() + 100, 0);

    std::vector<pel::MenuList> runs;
    // Stale entries that the scan must replace, not append to.
    runs.resize(5);
    ASSERT_TRUE(pel::scan_menu_item_runs({rel.data(), rel.size()}, layout(), runs));
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].items.size(), 2u);
    ASSERT_EQ(runs[1].items.size(), 2u);
    const pel::MenuItem& a = runs[0].items[1];
    EXPECT_EQ(a.key, 2u);
    EXPECT_EQ(a.label, 1u);
    EXPECT_EQ(a.panel, 2u);
    EXPECT_EQ(a.extra, 3u);
    EXPECT_EQ(a.action, 12u);
    EXPECT_EQ(a.enabled, 1);
    EXPECT_EQ(a.visible, 1);
    EXPECT_EQ(runs[1].items[0].key, 3u);
    // 6000 is the highest id accepted; the rules below refuse 6001.
    EXPECT_EQ(runs[1].items[1].key, 6000u);
}

TEST(MenuItemRuns, RecognitionRules) {
    using Edit = void (*)(std::vector<std::uint8_t>&);
    struct Row { const char* what; Edit edit; bool found; };
    // Offsets within a record: id 0, label 4, panel 8, scale 196, extra 200, enabled 204, visible
    // 205. Four elements make 3 the last valid index. Label 0 is refused while extra 0 is allowed,
    // and 0x40000000 is the float 2.0. The two flag bytes may be 0 or 1 only.
    const Row rows[] = {
        {"as written", [](std::vector<std::uint8_t>&) {}, true},
        {"id 0", [](std::vector<std::uint8_t>& r) { put_word(r, 0, 0); }, false},
        {"id 6001", [](std::vector<std::uint8_t>& r) { put_word(r, 0, 6001); }, false},
        {"label 0", [](std::vector<std::uint8_t>& r) { put_word(r, 4, 0); }, false},
        {"label past elements", [](std::vector<std::uint8_t>& r) { put_word(r, 4, 4); }, false},
        {"label is a box", [](std::vector<std::uint8_t>& r) { put_word(r, 4, 2); }, false},
        {"panel not a box", [](std::vector<std::uint8_t>& r) { put_word(r, 8, 3); }, false},
        {"extra 0 allowed", [](std::vector<std::uint8_t>& r) { put_word(r, 200, 0); }, true},
        {"extra past elements", [](std::vector<std::uint8_t>& r) { put_word(r, 200, 4); }, false},
        {"scale not 1.0", [](std::vector<std::uint8_t>& r) { put_word(r, 196, 0x40000000); }, false},
        {"enabled byte 2", [](std::vector<std::uint8_t>& r) { r[204] = 2; }, false},
        {"visible byte 2", [](std::vector<std::uint8_t>& r) { r[205] = 2; }, false},
        {"disabled and hidden", [](std::vector<std::uint8_t>& r) { r[204] = 0; r[205] = 0; }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Built anew for each row, so just one field differs from a valid record.
        auto rel = pel::authoring::pause_menu_record(item(5));
        r.edit(rel);
        std::vector<pel::MenuList> runs;
        EXPECT_EQ(pel::scan_menu_item_runs({rel.data(), rel.size()}, layout(), runs), r.found);
        EXPECT_EQ(runs.size(), r.found ? 1u : 0u);
    }
    std::vector<pel::MenuList> runs;
    const auto rec = pel::authoring::pause_menu_record(item(5));
    // One byte short of a full record, so nothing can match even though the fields present are
    // valid.
    EXPECT_FALSE(pel::scan_menu_item_runs({rec.data(), 231}, layout(), runs));
}
