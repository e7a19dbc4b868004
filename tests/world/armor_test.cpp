/*
 * Checks how a World turns an ArmorTable into owned pieces, worn slots, a recognised set, a
 * protection value and the cloak. Pick-ups and wear calls change w.armor, and the set and its
 * protection follow from what is worn. Passing true to set_armor_table lets a set be worn with no
 * pick-up before it, while false leaves ownership to the pick-ups.
 */
#include <gtest/gtest.h>

#include "formats/armor_table.h"
#include "world/world.h"

namespace {

// Pure sets 1..7, one mixed set 8 = (2, 1, 2, 2), defence 0.1 per piece id.
pel::ArmorTable table() {
    pel::ArmorTable t;
    for (std::size_t s = 1; s <= 7; ++s) t.sets[s].pieces = {std::uint8_t(s), std::uint8_t(s), std::uint8_t(s), std::uint8_t(s)};
    t.sets[8].pieces = {2, 1, 2, 2};
    t.sets[8].bonus = 0.05f;
    t.sets[4].pieces = {4, 4, 4, 4};
    t.sets[9].pieces = {4, 4, 4, 4};  // never reached: the pure test comes first
    for (std::size_t p = 1; p < 8; ++p) t.defence[p] = 0.1f;
    // Four rows in a run share a piece: row 9 gives piece 3 and slot 1. A second slot of 6 means
    // there is none, as the worn slots are 0 to 5.
    for (std::size_t r = 0; r < pel::kArmorPickupCount; ++r) {
        t.pickups[r].piece = static_cast<std::uint8_t>(r / 4 + 1);
        const std::uint8_t slots[4][2] = {{0, 6}, {1, 6}, {2, 3}, {4, 5}};
        t.pickups[r].slot = slots[r % 4][0];
        t.pickups[r].second_slot = slots[r % 4][1];
    }
    return t;
}

TEST(Armor, WithoutATableEverythingIsOff) {
    pel::World w;
    EXPECT_EQ(w.armor_set(), 0u);
    EXPECT_EQ(w.armor_protection(), 0.0f);
    EXPECT_FALSE(w.owns_armor_set(1));
    w.pick_up_armor(0);
    EXPECT_EQ(w.armor.owned[1], 0);
    // Piece 0 is the empty slot, so it counts as owned even here.
    EXPECT_TRUE(w.owns_armor_piece(0, 3));
}

TEST(Armor, PureSetWinsOverMixedRowsAndMixedRowsMatchTheSecondSlots) {
    const pel::ArmorTable t = table();
    pel::World w;
    w.set_armor_table(&t, true);
    ASSERT_TRUE(w.wear_armor_set(4));
    EXPECT_EQ(w.armor_set(), 4u);
    EXPECT_NEAR(w.armor_protection(), 0.4f, 1e-6f);
    w.wear_armor_piece(1, 0);  // body of set 1
    w.wear_armor_piece(2, 1);
    w.wear_armor_piece(2, 2);
    EXPECT_EQ(w.armor_set(), 0u);  // boots still set 4
    // Slot 5 is the second of the boots pair, and wearing there fills slot 4 too. That completes
    // row 8, worth 4 * 0.1 + 0.05 = 0.45.
    w.wear_armor_piece(2, 5);
    EXPECT_EQ(w.armor.worn[4], 2);
    EXPECT_EQ(w.armor_set(), 8u);
    EXPECT_NEAR(w.armor_protection(), 0.45f, 1e-6f);
    EXPECT_TRUE(w.wear_armor_piece(0, 1));
    EXPECT_EQ(w.armor.worn[1], 0);
}

TEST(Armor, PickupsOwnPairsAndWearIntoEmptySlots) {
    const pel::ArmorTable t = table();
    pel::World w;
    w.set_armor_table(&t, false);
    // Row 18 is piece 18 / 4 + 1 = 5 for slots 2 and 3, so the owned bits are 0x04 + 0x08 = 0x0C.
    w.pick_up_armor(4 * 4 + 2);  // gloves of set 5
    EXPECT_EQ(w.armor.owned[5], 0x0C);
    EXPECT_EQ(w.armor.worn[2], 5);
    EXPECT_EQ(w.armor.worn[3], 5);
    w.pick_up_armor(4 * 2 + 1);  // helmet of set 3: one slot
    EXPECT_EQ(w.armor.owned[3], 0x02);
    EXPECT_FALSE(w.wear_armor_piece(3, 0));
    w.armor.owned[6] = 0x08;  // piece 6 owned for slot 3 only
    EXPECT_FALSE(w.wear_armor_piece(6, 2));
    w.pick_up_armor(28);
    EXPECT_FALSE(w.owns_armor_set(5));
}

TEST(Armor, ProtectionIsClampedAndTheCloakNeedsSpeed) {
    pel::ArmorTable t = table();
    // Four pieces give 0.9 and the bonus makes it 1.2, which must be cut to 1.
    t.defence[7] = 0.225f;
    t.sets[7].bonus = 0.3f;
    pel::World w;
    w.set_armor_table(&t, true);
    ASSERT_TRUE(w.wear_armor_set(7));
    EXPECT_EQ(w.armor_protection(), 1.0f);
    EXPECT_EQ(w.armor_set_protection(7), 1.0f);
    EXPECT_EQ(w.armor_set_protection(14), 0.0f);
    w.position = {5, 0, 5};
    w.hero_trail[0] = {1, 2, 3};
    w.hero_trail_count = 30;
    // A horizontal speed of about 0.71 is too slow for the cloak; the 1.12 set further down is
    // enough.
    w.velocity = {0.5f, 0, 0.5f};
    EXPECT_FALSE(w.is_cloaked());
    EXPECT_EQ(w.perceived_hero_position(), w.position);
    w.velocity = {1.0f, 0, 0.5f};
    EXPECT_TRUE(w.is_cloaked());
    EXPECT_EQ(w.perceived_hero_position(), (pel::Float3{1, 2, 3}));
    w.set_armor_table(nullptr, false);
    EXPECT_EQ(w.armor.worn[0], 0);
    EXPECT_EQ(w.armor.owned[7], 0);
}

}  // namespace
