/*
 * Checks how help texts become readable pages and what an ammo refill costs. Button codes in a raw
 * text are replaced by pad or keyboard names, first on single strings and then through the loop's
 * pages, which are taken from the first language. The page tests use one loop loaded from the
 * small disc and one left at its defaults, where the tables are empty.
 */
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

LocText raw(const std::string& s) {
    LocText t;
    t.text = s;
    return t;
}

TEST(HelpGlyphs, NameTheButtonsForPadAndKeyboard) {
    struct Case { const char* text; const char* pad; const char* keys; };
    // Byte 0x90 takes the next byte with it: in 90 82 80 the 82 vanishes and only 80 is named. At
    // the end of a text it has no partner and is shown as a glyph. Byte E9 comes out as the two
    // UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"\x80 \x81 \x82 \x83", "A X Y B", "Space F Tab E"},
        {"Press \x82!", "Press Y!", "Press Tab!"},
        {"\x84", "[glyph 84]", "[glyph 84]"},  // not a button
        // A control pair keeps its second byte: no "pace" from a half-dropped "Space".
        {"a\x90\x80z", "az", "az"},
        {"\x90\x82\x80", "A", "Space"},
        {"end\x90", "end[glyph 90]", "end[glyph 90]"},
        {"caf\xE9 \x83", "caf\xC3\xA9 B", "caf\xC3\xA9 E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expand_help_glyphs(raw(c.text), true), c.pad) << c.text;
        EXPECT_EQ(expand_help_glyphs(raw(c.text), false), c.keys) << c.text;
    }
}

TEST(HelpDesk, PagesSkipTheFirstText) {
    LoopDisc d(loop_files());
    LoopLevel level;
    LevelLoop loop;
    std::string error;
    ASSERT_TRUE(d.load(loop, level.data, error)) << error;
    const std::size_t texts = loop.help.languages[0].texts.size();
    ASSERT_GE(texts, 3u);
    EXPECT_EQ(loop.help_page_count(), texts - 1);
    EXPECT_EQ(loop.help_page_text(0, false), "Press Space to jump and F to swing the wrench.");
    EXPECT_EQ(loop.help_page_text(0, true), "Press A to jump and X to swing the wrench.");
    EXPECT_EQ(loop.help_page_text(1, true), "Collect bolts to buy weapons from the vendor.");
    EXPECT_EQ(loop.help_page_text(loop.help_page_count(), true), "");
    // Adding 1 to this page in 32 bits gives 0, which would bring back the skipped first text, so
    // the range has to be checked before the step.
    EXPECT_EQ(loop.help_page_text(0xFFFFFFFFu, true), "");
}

TEST(HelpDesk, TablesWithoutPages) {
    LevelLoop loop;
    EXPECT_EQ(loop.help_page_count(), 1u);  // no language
    EXPECT_EQ(loop.help_page_text(0, true), "");
    loop.help.languages.resize(1);  // a language without texts: no pages at all
    EXPECT_EQ(loop.help_page_count(), 0u);
    EXPECT_EQ(loop.help_page_text(0, true), "");
    World world;
    loop.panel = kPanelHelp;
    loop.row = 5;
    loop.confirm_row(3, world);
    EXPECT_EQ(loop.row, 0u);
    loop.close_panel();
    EXPECT_EQ(loop.help_page, 0u);
}

TEST(VendorPrice, RefillPriceSaturates) {
    struct Case { std::uint32_t ammo, capacity, price, want; };
    // The price is the missing ammo times the unit price: (40 - 10) * 10 = 300, and 0 when the
    // ammo exceeds the capacity. 429496730 * 10 is 4294967300, just past 32 bits, so it stays at
    // the maximum; one unit less still fits.
    const Case cases[] = {{40, 40, 10, 0},     {10, 40, 10, 300},         {50, 40, 10, 0},
                          {0, 40, 1, 40},      {0, 0xFFFFFFFFu, 2, 0xFFFFFFFFu},
                          {0, 429496730, 10, 0xFFFFFFFFu}, {0, 429496729, 10, 4294967290u}};
    for (const Case& c : cases) {
        LevelLoop loop;
        loop.ammo_price = c.price;
        World world;
        world.ammo = c.ammo;
        world.ammo_capacity = c.capacity;
        EXPECT_EQ(loop.ammo_refill_price(world), c.want) << c.ammo << "/" << c.capacity;
    }
}

}  // namespace
}  // namespace pel::test
