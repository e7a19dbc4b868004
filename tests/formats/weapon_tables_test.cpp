/*
 * Checks the reader that finds weapon tables in a module image by their content. Definitions are
 * found through a row that refers to the text "blaster", and damage rows through a known run of
 * leading rows; both are required, while the level table may be absent. The tests build a module
 * with RelWriter, take its bytes, in some cases patch or cut them, and then call
 * read_weapon_tables. Offsets returned by the writer tell the tests where to patch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "authoring/demo_text_rel.h"
#include "authoring/rel_writer.h"
#include "formats/weapon_tables.h"
#include "tests/formats/byte_span_of.h"

namespace {

using pel::WeaponStatRow;
using pel::WeaponTables;
using pel::authoring::RelWriter;

// Starts with the rows the reader searches for, then adds filler that sits on the upper limits:
// kind 4, value 1000000, parameters 64 and 16. One more in any of these makes a row that ends the
// table. A valid_rows smaller than the opening rows does not shorten them.
std::vector<WeaponStatRow> stats_with(std::size_t valid_rows, std::optional<WeaponStatRow> stop = std::nullopt) {
    std::vector<WeaponStatRow> rows(pel::kWeaponStatSignature.begin(), pel::kWeaponStatSignature.end());
    while (rows.size() < valid_rows) rows.push_back({4, 1000000.0f, 64, 16});
    if (stop) rows.push_back(*stop);
    return rows;
}

}  // namespace

TEST(WeaponTables, ReadsDefinitionsTiersStatsAndLevels) {
    const WeaponTables want = pel::authoring::demo_weapon_tables();
    RelWriter w;
    w.add_text("blaster");  // a false anchor: no definition names it
    w.add_weapon_tables(want);
    const auto m = w.take();

    WeaponTables got;
    std::string err = "stale";
    ASSERT_TRUE(pel::read_weapon_tables(span(m), got, &err)) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(got.defs.size(), 23u);
    for (std::size_t d = 0; d < 23; ++d) {
        EXPECT_EQ(got.defs[d].name, want.defs[d].name);
        EXPECT_EQ(got.defs[d].kind, want.defs[d].kind);
        EXPECT_EQ(got.defs[d].first_level, want.defs[d].first_level);
        // Stop on a different tier count, since the loop below indexes both lists.
        ASSERT_EQ(got.defs[d].tiers.size(), want.defs[d].tiers.size());
        for (std::size_t t = 0; t < want.defs[d].tiers.size(); ++t) {
            const pel::WeaponTier& a = got.defs[d].tiers[t];
            const pel::WeaponTier& b = want.defs[d].tiers[t];
            EXPECT_EQ(a.model_class, b.model_class);
            EXPECT_EQ(a.hud_icon, b.hud_icon);
            EXPECT_EQ(a.price, b.price);
            EXPECT_EQ(a.next_tier_experience, b.next_tier_experience);
            EXPECT_EQ(a.ammo_capacity, b.ammo_capacity);
            EXPECT_EQ(a.value60, b.value60);
        }
    }
    ASSERT_EQ(got.stats.size(), want.stats.size());
    EXPECT_EQ(got.stats[1].value, 2.5f);
    EXPECT_EQ(got.stats.back().value, want.stats.back().value);
    EXPECT_EQ(got.level_experience, want.level_experience);
    EXPECT_EQ(got.level_values_b, want.level_values_b);
}

TEST(WeaponTables, TierWordsComeFromTheirOffsets) {
    WeaponTables t = pel::authoring::demo_weapon_tables();
    pel::WeaponTier& tier = t.defs[5].tiers[1];
    // Ten different values, so two swapped or shifted fields cannot cancel out.
    tier = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20.5f};
    RelWriter w;
    w.add_weapon_tables(t);
    const auto m = w.take();
    WeaponTables got;
    ASSERT_TRUE(pel::read_weapon_tables(span(m), got));
    const pel::WeaponTier& g = got.defs[5].tiers[1];
    EXPECT_EQ(std::vector<std::uint32_t>({g.model_class, g.word4, g.word16, g.word20, g.hud_icon, g.price,
                                          g.next_tier_experience, g.word52, g.ammo_capacity}),
              std::vector<std::uint32_t>({11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(g.value60, 20.5f);
}

TEST(WeaponTables, NamesAreCutAt32) {
    WeaponTables t = pel::authoring::demo_weapon_tables();
    // A long name is not an error: the first 32 characters are kept and the other 8 dropped.
    t.defs[3].name = std::string(40, 'x');
    RelWriter w;
    w.add_weapon_tables(t);
    const auto m = w.take();
    WeaponTables got;
    ASSERT_TRUE(pel::read_weapon_tables(span(m), got));
    EXPECT_EQ(got.defs[3].name, std::string(32, 'x'));
}

TEST(WeaponTables, DamageTableStopRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* what;
        std::vector<WeaponStatRow> rows;
        std::size_t expected;
    };
    // Each stop row breaks a single rule, and the read still succeeds with the rows before it. NaN
    // has its own row because comparisons with it are false, so a test for "below 0 or above 1e6"
    // would let it through. With no stop row the reader takes at most 256 rows, even of 300 valid
    // ones.
    const Row rows[] = {
        {"kind 5", stats_with(10, WeaponStatRow{5, 1, 0, 0}), 10},
        {"negative value", stats_with(4, WeaponStatRow{0, -0.5f, 0, 0}), 4},
        {"value above 1e6", stats_with(4, WeaponStatRow{0, 1000001.0f, 0, 0}), 4},
        {"NaN", stats_with(4, WeaponStatRow{0, nan, 0, 0}), 4},
        {"infinity", stats_with(4, WeaponStatRow{0, inf, 0, 0}), 4},
        {"param1 65", stats_with(6, WeaponStatRow{0, 1, 65, 0}), 6},
        {"param2 17", stats_with(6, WeaponStatRow{0, 1, 0, 17}), 6},
        {"300 valid rows", stats_with(300), 256},
    };
    for (const Row& r : rows) {
        WeaponTables t = pel::authoring::demo_weapon_tables();
        t.stats = r.rows;
        RelWriter w;
        w.add_weapon_tables(t);
        const auto m = w.take();
        WeaponTables got;
        ASSERT_TRUE(pel::read_weapon_tables(span(m), got)) << r.what;
        EXPECT_EQ(got.stats.size(), r.expected) << r.what;
    }
    // A table that runs to the module end stops at the last whole row.
    RelWriter w;
    w.add_weapon_defs(pel::authoring::demo_weapon_tables().defs);
    // The damage table is written last, so that removing one byte cuts its fifth row and leaves
    // four whole ones.
    w.add_weapon_stats(stats_with(5));
    auto m = w.take();
    m.resize(m.size() - 1);
    WeaponTables got;
    ASSERT_TRUE(pel::read_weapon_tables(span(m), got));
    EXPECT_EQ(got.stats.size(), 4u);
}

TEST(WeaponTables, LevelTable) {
    const WeaponTables demo = pel::authoring::demo_weapon_tables();
    struct Row {
        const char* what;
        std::size_t pairs;        // pairs written; 0 = no table
        int big_at;               // pair given a value above 10,000,000, or -1
        std::size_t expected;     // pairs read
    };
    // A value above 10,000,000 in pair 7 ends the table there, so pairs 0 to 6 are read, which
    // makes 7.
    const Row rows[] = {
        {"absent", 0, -1, 0},
        {"full", 16, -1, 16},
        {"stops at a large value", 16, 7, 7},
        {"runs to the module end", 5, -1, 5},
    };
    for (const Row& r : rows) {
        std::array<std::uint32_t, 16> a = demo.level_experience;
        std::array<std::uint32_t, 16> b = demo.level_values_b;
        if (r.big_at >= 0) b[r.big_at] = 10000001;
        RelWriter w;
        w.add_weapon_defs(demo.defs);
        w.add_weapon_stats(demo.stats);
        if (r.pairs) w.add_weapon_levels(a, b, r.pairs);
        auto m = w.take();
        if (r.pairs == 5) m.resize(m.size() - 1);  // the fifth pair is cut
        WeaponTables got;
        // Old values show that the reader clears the entries it does not fill.
        got.level_experience.fill(77);
        ASSERT_TRUE(pel::read_weapon_tables(span(m), got)) << r.what;
        // Without its last byte the five-pair table has four whole pairs.
        const std::size_t n = r.pairs == 5 ? 4 : r.expected;
        for (std::size_t p = 0; p < 16; ++p) {
            // From n on both columns must be zero: with n = 7 entry 7 is 0 even in the column
            // whose own value was in range.
            EXPECT_EQ(got.level_experience[p], p < n ? a[p] : 0u) << r.what << " " << p;
            EXPECT_EQ(got.level_values_b[p], p < n ? b[p] : 0u) << r.what << " " << p;
        }
    }
}

TEST(WeaponTables, Failures) {
    const WeaponTables demo = pel::authoring::demo_weapon_tables();
    struct Row {
        const char* what;
        int kind;
        const char* message;
    };
    // The kind numbers choose the damage below. Kinds 0 and 8 leave data out while the module is
    // built; the others patch or cut the finished bytes.
    const Row rows[] = {
        {"anchor without a definition", 0, "Weapon definition table not found"},
        {"definition is not kind 2", 1, "Weapon definition table not found"},
        {"table runs past the end", 2, "Weapon definition table not found"},
        {"name offset 0", 3, "Weapon definition name is out of range"},
        {"name offset at the end", 4, "Weapon definition name is out of range"},
        {"tier row past the end", 5, "Weapon tier row is out of range"},
        {"tier offset near 4 GiB", 6, "Weapon tier row is out of range"},
        {"no tier", 7, "Weapon definition has no tier"},
        {"no damage table", 8, "Weapon damage table not found"},
    };
    for (const Row& r : rows) {
        RelWriter w;
        std::uint32_t table = 0;
        if (r.kind == 0) {
            // Two copies of the text but no row that refers to either, so finding the text alone
            // must not count as finding the table.
            w.add_text("blaster");
            w.add_text("blaster");
            w.add_weapon_stats(demo.stats);
        } else {
            table = w.add_weapon_defs(demo.defs);
            if (r.kind != 8) w.add_weapon_stats(demo.stats);
        }
        auto m = w.take();
        // Lowest byte first, the order of the module's words: 3 is stored as 03 00 00 00.
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) m[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        // Definition rows are 88 bytes long. Row 7 starts at 616, with its name offset first and
        // eight tier offsets from byte 16 on. Damage in a middle row shows that the check goes
        // past the first one.
        const std::size_t def7 = table + 88 * 7;
        switch (r.kind) {
            case 1: put(table + 4, 3); break;
            // 23 rows of 88 bytes take 2024, so this is one byte short.
            case 2: m.resize(table + 2023); break;
            case 3: put(def7, 0); break;
            // An offset equal to the module size is the first one outside it.
            case 4: put(def7, static_cast<std::uint32_t>(m.size())); break;
            // Leaves 79 bytes from the tier's start to the end of the module, too few for a row.
            case 5: put(def7 + 16 + 4, static_cast<std::uint32_t>(m.size() - 79)); break;
            // Adding 64 to this offset in 32 bits would wrap to 48 and look valid, so the range
            // check has to hold without wrapping.
            case 6: put(def7 + 16, 0xFFFFFFF0u); break;
            // A zero offset means no tier, and here all eight are zero.
            case 7: for (int t = 0; t < 8; ++t) put(def7 + 16 + 4 * t, 0); break;
        }
        // Start with a filled result whose damage table is cut to one row. After a failure the 23
        // definitions and that single row must still be there, which rules out a partial update.
        WeaponTables got = demo;
        got.stats.resize(1);
        std::string err;
        EXPECT_FALSE(pel::read_weapon_tables(span(m), got, &err)) << r.what;
        EXPECT_EQ(err, r.message) << r.what;
        EXPECT_EQ(got.defs.size(), 23u) << r.what;  // left as it was
        EXPECT_EQ(got.stats.size(), 1u) << r.what;
        EXPECT_EQ(got.defs[4].name, demo.defs[4].name) << r.what;
    }
}

TEST(WeaponTables, EarliestAnchorWithADefinitionWins) {
    // Two complete tables: the one naming the earlier "blaster" text is used,
    // even when the other table comes first in the module.
    WeaponTables first = pel::authoring::demo_weapon_tables();
    WeaponTables second = first;
    second.defs[1].name = "other";
    RelWriter w;
    // Written first, so this text has the lowest offset. At this point no definition refers to it;
    // the table written next refers to a text of its own.
    const std::uint32_t anchor = w.add_text("blaster");
    w.add_weapon_defs(second.defs);
    const std::uint32_t b = w.add_weapon_defs(first.defs);
    w.add_weapon_stats(first.stats);
    auto m = w.take();
    // Point the later table at the earlier anchor text.
    for (int i = 0; i < 4; ++i) m[b + i] = static_cast<std::uint8_t>(anchor >> (8 * i));
    WeaponTables got;
    ASSERT_TRUE(pel::read_weapon_tables(span(m), got));
    // The tables differ in the name of definition 1, so the name shows which one was read: "other"
    // would mean the table that comes first in the module.
    EXPECT_EQ(got.defs[1].name, first.defs[1].name);
}
