#include "level_loop/vendor_wares.h"
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

// A loop with five destinations, the demo help table and a vendor in reach.
struct PanelLoop {
    LoopDisc disc{loop_files({"/WAD/01.WAD", "/WAD/02.WAD", "/WAD/03.WAD", "/WAD/04.WAD", "/WAD/05.WAD"})};
    LoopLevel level{"/WAD/03.WAD"};
    LevelLoop loop;
    World world;
    PanelLoop() {
        std::string error;
        EXPECT_TRUE(disc.load(loop, level.data, error)) << error;
    }
    bool step(const PadEdges& e) { return loop.handle_input(e, world); }
    void release() { EXPECT_FALSE(step(PadEdges{})); }
};

TEST(LevelPanels, HelpDeskBrowsesRemembersAndOpensPlanetSelect) {
    PanelLoop p;
    const std::uint32_t pages = p.loop.help_page_count();
    EXPECT_TRUE(p.step(PadEdges{}));
    EXPECT_FALSE(p.step(press(kPadBack)));
    EXPECT_EQ(p.loop.panel, kPanelHelp);
    EXPECT_EQ(p.loop.row, 0u);
    EXPECT_FALSE(p.step(press(kPadUp)));  // wraps to the planet-select row
    EXPECT_EQ(p.loop.row, pages);
    EXPECT_FALSE(p.step(press(kPadDown)));
    EXPECT_FALSE(p.step(press(kPadRight)));
    EXPECT_EQ(p.loop.row, 1u);
    EXPECT_FALSE(p.step(press(kPadB)));  // close: the page is remembered, the pad blocked
    EXPECT_EQ(p.loop.panel, kPanelNone);
    EXPECT_EQ(p.loop.help_page, 1u);
    EXPECT_FALSE(p.step(hold(kPadB)));  // fire held after closing does not reach the world
    p.release();
    EXPECT_TRUE(p.step(PadEdges{}));
    EXPECT_FALSE(p.step(press(kPadBack)));
    EXPECT_EQ(p.loop.row, 1u);  // reopens on the page it was closed on
    EXPECT_FALSE(p.step(press(kPadA)));  // confirming a page keeps it
    EXPECT_EQ(p.loop.panel, kPanelHelp);
    p.loop.confirm_row(pages, p.world);  // the last row
    EXPECT_EQ(p.loop.panel, kPanelPlanetSelect);
    EXPECT_EQ(p.loop.row, 2u);  // the current level
}

TEST(LevelPanels, PlanetSelectRepeatsAndRequestsTheTravel) {
    PanelLoop p;
    p.loop.open_planet_select();
    ASSERT_EQ(p.loop.panel, kPanelPlanetSelect);
    ASSERT_EQ(p.loop.row, 2u);
    // Down held: one row on the press, one 12 ticks later, then every fourth tick.
    std::vector<int> moves;
    std::uint32_t last = p.loop.row;
    for (int tick = 0; tick < 21; ++tick) {
        PadEdges e = tick == 0 ? press(kPadDown) : hold(kPadDown);
        p.step(e);
        if (p.loop.row != last) moves.push_back(tick);
        last = p.loop.row;
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 12, 16, 20}));
    EXPECT_EQ(p.loop.row, (2u + 4u) % 5u);
    p.release();
    p.loop.confirm_row(7, p.world);  // beyond the list: nothing
    EXPECT_EQ(p.loop.panel, kPanelPlanetSelect);
    p.loop.confirm_row(4, p.world);
    EXPECT_EQ(p.loop.pending_travel, "/WAD/05.WAD");
    EXPECT_EQ(p.loop.panel, kPanelNone);
    EXPECT_EQ(p.loop.input_blocked, 1);
    p.release();
    EXPECT_FALSE(p.step(PadEdges{}));  // the pending travel holds the game
}

TEST(LevelPanels, VendorRefillAndLeave) {
    PanelLoop p;
    p.loop.near_vendor = 0;
    p.loop.vendors.push_back(Vendor{});
    EXPECT_FALSE(p.step(press(kPadY)));
    ASSERT_EQ(p.loop.panel, kPanelVendor);
    const std::uint32_t rows = p.loop.panel_row_count(p.world);
    ASSERT_GE(rows, 2u);
    EXPECT_FALSE(p.step(press(kPadUp)));
    EXPECT_EQ(p.loop.row, rows - 1);  // up from the refill row goes to leave

    p.world.ammo = p.world.ammo_capacity;
    p.loop.confirm_row(0, p.world);
    EXPECT_EQ(p.loop.message, "Ammo is already full.");
    p.world.ammo = 0;
    p.world.bolts = 5;
    p.loop.confirm_row(0, p.world);
    EXPECT_EQ(p.loop.message, "Not enough bolts.");
    EXPECT_EQ(p.world.ammo, 0u);
    EXPECT_EQ(p.world.bolts, 5u);
    p.world.bolts = 10 * p.world.ammo_capacity + 3;
    p.loop.confirm_row(0, p.world);
    EXPECT_EQ(p.loop.message, "Ammo refilled.");
    EXPECT_EQ(p.world.bolts, 3u);
    EXPECT_EQ(p.world.ammo, p.world.ammo_capacity);
    EXPECT_EQ(p.loop.purchases, 1u);
    EXPECT_FLOAT_EQ(p.loop.message_timer, 5.0f);
    p.loop.confirm_row(99, p.world);  // clamped to the leave row
    EXPECT_EQ(p.loop.panel, kPanelNone);
}

TEST(LevelPanels, VendorPurchasesAndTheirRefusals) {
    PanelLoop p;
    const WeaponTables tables = authoring::demo_weapon_tables();
    p.world.bind_weapons(&tables, 5, false);
    const std::vector<std::uint32_t> sale = p.world.weapons_on_sale();
    ASSERT_GE(sale.size(), 2u);
    p.loop.weapon_names[sale[0]] = "Scattergun";
    p.loop.panel = kPanelVendor;
    EXPECT_EQ(p.loop.panel_row_count(p.world), sale.size() + 2);

    p.world.bolts = p.world.weapon_price(sale[0]) - 1;
    p.loop.confirm_row(1, p.world);
    EXPECT_EQ(p.loop.message, "Not enough bolts.");
    EXPECT_EQ(p.world.weapon_owned[sale[0]], 0);

    p.world.bolts = p.world.weapon_price(sale[0]) + p.world.weapon_price(sale[1]);
    p.loop.row = 1;
    p.loop.confirm_row(1, p.world);
    EXPECT_EQ(p.loop.message, "You have acquired the Scattergun!");
    EXPECT_EQ(p.world.weapon_owned[sale[0]], 1);
    EXPECT_EQ(p.loop.row, 0u);
    EXPECT_EQ(p.loop.purchases, 1u);
    // The list no longer holds the bought weapon; the next one has no name.
    p.loop.confirm_row(1, p.world);
    EXPECT_EQ(p.loop.message, "You have acquired the it!");
    EXPECT_EQ(p.world.bolts, 0u);
    EXPECT_EQ(buy_ware(p.world, sale[0]), WareRefusal::Owned);
    EXPECT_EQ(buy_ware(p.world, 99), WareRefusal::NotForSale);
}

TEST(LevelPanels, DeadOrSwimmingHeroCannotOpenPanels) {
    for (int c = 0; c < 2; ++c) {
        PanelLoop p;
        p.loop.near_vendor = 0;
        if (c == 0) p.world.health = 0;
        else p.world.swimming = 1;
        EXPECT_TRUE(p.step(press(kPadBack)));
        EXPECT_TRUE(p.step(press(kPadY)));
        EXPECT_EQ(p.loop.panel, kPanelNone);
    }
}

}  // namespace
}  // namespace pel::test
