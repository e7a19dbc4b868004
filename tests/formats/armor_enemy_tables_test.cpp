/*
 * Checks two readers that find their tables inside a module image by searching for recognisable
 * contents. Each test builds a module with the authoring writer, reads it back, and then alters,
 * shifts or shortens it until the search must fail. The two readers treat failure differently: the
 * armor reader resets its output to the default table, while the enemy level reader leaves its
 * output untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "authoring/demo_text_rel.h"
#include "authoring/rel_writer.h"
#include "formats/armor_table.h"
#include "formats/enemy_level_table.h"

namespace {

using pel::ArmorTable;
using pel::authoring::RelWriter;

pel::ByteSpan table_span(const std::vector<std::uint8_t>& b) { return {b.data(), b.size()}; }

// Compares field by field, so padding inside the rows cannot matter. Floats are compared by their
// bytes, which is stricter than ==: 0.0 and -0.0 count as different, and a NaN equals an identical
// NaN.
bool same(const ArmorTable& a, const ArmorTable& b) {
    for (std::size_t r = 0; r < pel::kArmorPickupCount; ++r) {
        const auto& x = a.pickups[r];
        const auto& y = b.pickups[r];
        if (x.type_word != y.type_word || x.slot != y.slot || x.second_slot != y.second_slot || x.piece != y.piece ||
            x.zero != y.zero || x.value != y.value)
            return false;
    }
    for (std::size_t s = 0; s < pel::kArmorSetCount; ++s) {
        const auto& x = a.sets[s];
        const auto& y = b.sets[s];
        if (x.pieces != y.pieces || std::memcmp(&x.bonus, &y.bonus, 4) != 0 || x.name_text != y.name_text ||
            x.description_text != y.description_text)
            return false;
    }
    return std::memcmp(a.defence.data(), b.defence.data(), sizeof a.defence) == 0 && a.slot_classes == b.slot_classes &&
           a.piece_types == b.piece_types;
}

// Wraps the table in a complete module. `p`, when given, receives the block's offset, which tests
// need to cut or move the image around it.
std::vector<std::uint8_t> armor_module(const ArmorTable& t, std::uint32_t* p = nullptr) {
    RelWriter w;
    const std::uint32_t at = w.add_armor_block(t);
    if (p) *p = at;
    return w.take();
}

}  // namespace

TEST(ArmorTable, DefaultTable) {
    const ArmorTable t;
    for (const auto& row : t.pickups) {
        EXPECT_EQ(row.second_slot, 6);
        // The OR of the fields is zero only if each of them is zero, so one check covers all four.
        EXPECT_EQ(row.type_word | row.slot | row.piece | row.value, 0u);
    }
    EXPECT_EQ(t.defence[7], 0.0f);
    EXPECT_EQ(t.slot_classes[0], 0u);
}

TEST(ArmorTable, ReadsTheBlock) {
    const ArmorTable want = pel::authoring::demo_armor_table();
    const auto m = armor_module(want);
    ArmorTable got;
    ASSERT_TRUE(pel::read_armor_table(table_span(m), got));
    EXPECT_TRUE(same(got, want));
    // Pickup 6 has a second slot other than the default 6, so these three checks would catch slot
    // fields read in the wrong order.
    EXPECT_EQ(got.pickups[6].slot, 2);
    EXPECT_EQ(got.pickups[6].second_slot, 3);
    EXPECT_EQ(got.pickups[6].piece, 2);
}

TEST(ArmorTable, SearchStartsAt144) {
    const ArmorTable want = pel::authoring::demo_armor_table();
    std::uint32_t p = 0;
    const auto m = armor_module(want, &p);
    // Dropping the first p - at bytes makes the block start exactly at `at`. At 140 it begins four
    // bytes before the search does and must be missed; at 144 it is found.
    for (std::uint32_t at : {140u, 144u}) {
        std::vector<std::uint8_t> moved(m.begin() + (p - at), m.end());
        // 1728 is 144 + 1584, the smallest module the reader accepts. Padding up to it ensures
        // that the block at 140 is refused for its position, not for the module's length.
        moved.resize(std::max<std::size_t>(moved.size(), 1728));
        ArmorTable got;
        EXPECT_EQ(pel::read_armor_table(table_span(moved), got), at == 144) << at;
    }
}

TEST(ArmorTable, RejectsInvalidBlocks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* what;
        std::function<void(ArmorTable&)> change;
    };
    // Each row breaks one rule of an otherwise valid table. Defence must start at 0, rise strictly
    // and stay below 1, so two equal neighbours of 0.1 are enough to fail. A bonus lies from 0 up
    // to but not including 1, and a pickup value from 144 to 207.
    const Row rows[] = {
        {"defence not strictly increasing", [](ArmorTable& t) { t.defence = {0, 0.1f, 0.1f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}; }},
        {"defence 0 not zero", [](ArmorTable& t) { t.defence[0] = 0.01f; }},
        {"defence reaches 1", [](ArmorTable& t) { t.defence[7] = 1.0f; }},
        {"defence NaN", [=](ArmorTable& t) { t.defence[4] = nan; }},
        {"torso class", [](ArmorTable& t) { t.slot_classes[0] ^= 1; }},
        {"helmet class", [](ArmorTable& t) { t.slot_classes[1] = t.slot_classes[0]; }},
        {"piece type 0 set", [](ArmorTable& t) { t.piece_types[0] = 5; }},
        {"piece type missing", [](ArmorTable& t) { t.piece_types[3] = 0; }},
        {"pure set of mixed pieces", [](ArmorTable& t) { t.sets[3].pieces[2] = 4; }},
        {"negative bonus", [](ArmorTable& t) { t.sets[9].bonus = -0.1f; }},
        {"bonus of 1", [](ArmorTable& t) { t.sets[0].bonus = 1.0f; }},
        {"bonus NaN", [=](ArmorTable& t) { t.sets[13].bonus = nan; }},
        {"pickup value 143", [](ArmorTable& t) { t.pickups[27].value = 143; }},
        {"pickup value 208", [](ArmorTable& t) { t.pickups[0].value = 208; }},
        {"pickup type word 0", [](ArmorTable& t) { t.pickups[5].type_word = 0; }},
        {"pickup piece", [](ArmorTable& t) { t.pickups[9].piece = 2; }},
        {"pickup second slot", [](ArmorTable& t) { t.pickups[10].second_slot = 6; }},
    };
    const ArmorTable fallback;
    for (const Row& r : rows) {
        ArmorTable t = pel::authoring::demo_armor_table();
        r.change(t);
        const auto m = armor_module(t);
        // The output starts as the valid table, so matching the default afterwards proves that it
        // was reset.
        ArmorTable got = pel::authoring::demo_armor_table();
        EXPECT_FALSE(pel::read_armor_table(table_span(m), got)) << r.what;
        EXPECT_TRUE(same(got, fallback)) << r.what;
    }
    // Boundary values that stay valid.
    ArmorTable t = pel::authoring::demo_armor_table();
    // These are the outermost accepted values, the counterparts of the 143, 208, -0.1 and 1.0
    // refused above.
    t.pickups[0].value = 144;
    t.pickups[1].value = 207;
    t.sets[0].bonus = 0.0f;
    t.defence[7] = 0.999f;
    const auto m = armor_module(t);
    ArmorTable got;
    EXPECT_TRUE(pel::read_armor_table(table_span(m), got));
}

TEST(ArmorTable, ShortModules) {
    // One byte less than the 1728-byte minimum.
    std::vector<std::uint8_t> small(1727);
    ArmorTable got = pel::authoring::demo_armor_table();
    EXPECT_FALSE(pel::read_armor_table(table_span(small), got));
    EXPECT_TRUE(same(got, ArmorTable()));
    // The block's rows are there but fewer than 1,584 bytes follow them.
    std::uint32_t p = 0;
    auto m = armor_module(pel::authoring::demo_armor_table(), &p);
    m.resize(p + 1583);
    EXPECT_FALSE(pel::read_armor_table(table_span(m), got));
}

TEST(EnemyLevelTable, FoundByItsAnchorRowOnFourByteOffsets) {
    const pel::EnemyLevelTable want = pel::authoring::demo_enemy_levels();
    RelWriter w;
    // The offset returned here is where the table starts in the module; the cut further down is
    // measured from it.
    const std::uint32_t at = w.add_enemy_levels(want);
    const auto m = w.take();
    pel::EnemyLevelTable got;
    ASSERT_TRUE(pel::read_enemy_level_table(table_span(m), got));
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.rows[0][13], 59.5f);

    // Shifted by two bytes, the anchor is no longer aligned.
    std::vector<std::uint8_t> shifted(2, 0);
    shifted.insert(shifted.end(), m.begin(), m.end());
    // The extra four bytes leave room behind the shifted table, so that only its alignment can
    // make the search fail.
    shifted.resize(shifted.size() + 4);
    pel::EnemyLevelTable kept;
    // A marker value that a reset or a partial read would overwrite.
    kept.rows[3][3] = 9.0f;
    EXPECT_FALSE(pel::read_enemy_level_table(table_span(shifted), kept));
    EXPECT_EQ(kept.rows[3][3], 9.0f);  // left as it was

    // The whole table must fit after the anchor.
    std::vector<std::uint8_t> cut(m.begin(), m.begin() + at + 639);
    // The table takes 640 bytes, and the cut keeps 639 of them: the anchor row is still there, but
    // the last byte is gone.
    EXPECT_FALSE(pel::read_enemy_level_table(table_span(cut), kept));
    // Here the whole module is shorter than one table, so it must be refused on length alone.
    std::vector<std::uint8_t> tiny(639);
    EXPECT_FALSE(pel::read_enemy_level_table(table_span(tiny), kept));
}
