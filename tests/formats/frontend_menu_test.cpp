/*
 * Checks the readers that take the title menu and the New Game profile out of a frontend module.
 * Each test starts from a complete module made by write_frontend_module and, for failures, changes
 * one field at a fixed offset or at one found through the item table. The menu is reached in two
 * steps: a word at kFrontendMenuTableAt gives the table's offset, and each 4-byte entry there
 * gives an item's offset. Failed reads must also reset the caller's output, which the tests fill
 * beforehand.
 */
#include <gtest/gtest.h>

#include <functional>

#include "authoring/byte_writer.h"
#include "authoring/frontend_writer.h"
#include "formats/frontend_menu.h"

namespace {

using pel::authoring::ByteWriter;
using pel::authoring::FrontendItem;
using pel::authoring::FrontendModule;

// The values differ from field to field so that a swapped field shows up. Item 1 is disabled and
// item 2 hidden; the default selection is the hidden one, which the reader accepts.
FrontendModule title_menu() {
    FrontendModule m;
    m.items = {{101, 1, 2, 10, true, true}, {102, 3, 4, 99, false, true}, {103, 5, 6, 30, true, false}};
    m.default_selection = 2;
    return m;
}

bool read_menu(const std::vector<std::uint8_t>& bytes, pel::MenuList& out, std::string& err) {
    return pel::read_frontend_menu({bytes.data(), bytes.size()}, out, &err);
}

}  // namespace

TEST(FrontendMenu, ReadsItemsInTableOrder) {
    const auto bytes = pel::authoring::write_frontend_module(title_menu());
    pel::MenuList menu;
    std::string err = "stale";
    ASSERT_TRUE(read_menu(bytes, menu, err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(menu.selected, 2u);
    ASSERT_EQ(menu.items.size(), 3u);
    const pel::ByteSpan span{bytes.data(), bytes.size()};
    const std::uint32_t table = span.u32_at(pel::kFrontendMenuTableAt);
    // An item's key is its own offset in the module, taken from the table entry.
    EXPECT_EQ(menu.items[0].key, span.u32_at(table));
    EXPECT_EQ(menu.items[1].label, 102u);
    EXPECT_EQ(menu.items[1].panel, 3u);
    EXPECT_EQ(menu.items[1].extra, 4u);
    EXPECT_EQ(menu.items[1].action, 99u);
    EXPECT_EQ(menu.items[1].enabled, 0);
    EXPECT_EQ(menu.items[1].visible, 1);
    EXPECT_EQ(menu.items[2].visible, 0);
}

TEST(FrontendMenu, Failures) {
    using Edit = std::function<void(ByteWriter&)>;
    // Both helpers read the offsets from the bytes being edited, so a row can reach an item
    // without knowing where the writer placed it.
    auto table = [](ByteWriter& w) { return pel::ByteSpan{w.bytes.data(), w.size()}.u32_at(pel::kFrontendMenuTableAt); };
    auto first_item = [&](ByteWriter& w) { return pel::ByteSpan{w.bytes.data(), w.size()}.u32_at(table(w)); };
    struct Row { const char* what; Edit edit; const char* message; };
    // The end-of-module rows miss by little. Three table entries need 12 bytes but only 8 remain,
    // and an item needs 212 bytes but only 211 remain. The default selection is an index, so 3 is
    // already outside a menu of three items. Label and action sit at 0 and 208 within an item, and
    // neither may be zero.
    const Row rows[] = {
        {"one byte short", [](ByteWriter& w) { w.bytes.resize(pel::kFrontendMenuMinSize - 1); }, "USA frontend menu data is unavailable"},
        {"magic", [](ByteWriter& w) { w.bytes[3] = '3'; }, "USA frontend menu data is unavailable"},
        {"first version word", [](ByteWriter& w) { w.put_u32(106396, 0); }, "Frontend menu profile does not match this program"},
        {"second version word", [](ByteWriter& w) { w.put_u32(107344, 0); }, "Frontend menu profile does not match this program"},
        {"no items", [](ByteWriter& w) { w.put_u32(199156, 0); }, "Frontend menu pointer table is invalid"},
        {"65 items", [](ByteWriter& w) { w.put_u32(199156, 65); }, "Frontend menu pointer table is invalid"},
        {"default equal to count", [](ByteWriter& w) { w.put_u32(199160, 3); }, "Frontend menu pointer table is invalid"},
        {"table past end", [](ByteWriter& w) { w.put_u32(199152, static_cast<std::uint32_t>(w.size() - 8)); }, "Frontend menu pointer table is invalid"},
        {"item past end", [&](ByteWriter& w) { w.put_u32(table(w) + 4, static_cast<std::uint32_t>(w.size() - 211)); }, "Frontend item exceeds its module"},
        {"label 0", [&](ByteWriter& w) { w.put_u32(first_item(w), 0); }, "Frontend item has no label/action"},
        {"action 0", [&](ByteWriter& w) { w.put_u32(first_item(w) + 208, 0); }, "Frontend item has no label/action"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ByteWriter w{pel::authoring::write_frontend_module(title_menu())};
        r.edit(w);
        pel::MenuList menu;
        // Two items and a selection of 1 make it visible that a failed read resets both.
        menu.items.resize(2);
        menu.selected = 1;
        std::string err;
        EXPECT_FALSE(read_menu(w.bytes, menu, err));
        EXPECT_EQ(err, r.message);
        EXPECT_TRUE(menu.items.empty());
        EXPECT_EQ(menu.selected, 0u);
    }
    // An item that ends exactly at the module's end is inside.
    ByteWriter w{pel::authoring::write_frontend_module(title_menu())};
    // The action at 208 is the item's last word, which gives the length of 212. Label and action
    // are set to nonzero values because the reader refuses zero in either.
    const std::uint32_t last = static_cast<std::uint32_t>(w.size() - 212);
    w.put_u32(last, 7);
    w.put_u32(last + 208, 8);
    w.put_u32(table(w) + 4, last);
    pel::MenuList menu;
    std::string err;
    EXPECT_TRUE(read_menu(w.bytes, menu, err)) << err;
}

TEST(FrontendMenu, NewGameProfile) {
    const auto bytes = pel::authoring::write_frontend_module(title_menu());
    pel::NewGameProfile profile;
    std::string err = "stale";
    ASSERT_TRUE(pel::read_new_game_profile({bytes.data(), bytes.size()}, profile, &err));
    EXPECT_EQ(err, "");
    EXPECT_EQ(profile.level, 1u);
    EXPECT_EQ(profile.reset_address, 0x13F60u);

    // The profile needs only the first 12,340 bytes.
    EXPECT_TRUE(pel::read_new_game_profile({bytes.data(), 12340}, profile, &err));
    // Flipping one bit at any of these offsets must break the match. The last one begins the word
    // that ends at 12,340, which is why a span of 12,339 bytes fails below.
    const std::uint64_t bad_at[] = {0, 12232, 12248, 12260, 12336};
    for (std::uint64_t at : bad_at) {
        ByteWriter w{bytes};
        w.bytes[at] ^= 1;
        EXPECT_FALSE(pel::read_new_game_profile({w.bytes.data(), w.size()}, profile, &err)) << at;
        EXPECT_EQ(err, "New Game reset profile does not match this frontend");
        // On the first pass the profile still holds the values of the successful read above, so
        // the zeros prove that a failure resets it.
        EXPECT_EQ(profile.level, 0u);
        EXPECT_EQ(profile.reset_address, 0u);
    }
    EXPECT_FALSE(pel::read_new_game_profile({bytes.data(), 12339}, profile, &err));
}
