/*
 * Builds the demo level module and text files in memory and reads them back. The module is checked
 * in two ways: through the readers that find or decode its tables, and by reading single words at
 * fixed offsets. The text files are checked for their two languages and for the UTF-8 form of an
 * accented string.
 */
#include <gtest/gtest.h>

#include "authoring/demo_text_rel.h"
#include "formats/byte_span.h"
#include "formats/class_records.h"
#include "formats/loc_data.h"
#include "tests/formats/byte_span_of.h"

TEST(DemoFiles, Level01ModuleDecodes) {
    const auto m = pel::authoring::demo_level01_rel();
    // Guards the fixed-offset reads below, the furthest of which ends at byte 2215196.
    ASSERT_GE(m.size(), 2215256u);
    const pel::ByteSpan s = span(m);

    std::vector<pel::ClassRecord> classes;
    ASSERT_TRUE(pel::scan_class_records(s, classes));
    std::vector<std::string> names;
    for (const auto& c : classes) names.push_back(c.name);
    // Compares the order as well as the names, because the checks below pick Checkpoint and
    // DemoCrawler by position.
    EXPECT_EQ(names, (std::vector<std::string>{"Vendor", "Checkpoint", "BoltController", "DemoCrawler"}));
    EXPECT_TRUE(classes[3].has_level_blocks);
    EXPECT_TRUE(classes[3].layout_fits);
    EXPECT_TRUE(classes[1].layout_fits);

    pel::WeaponTables weapons;
    std::string err;
    ASSERT_TRUE(pel::read_weapon_tables(s, weapons, &err)) << err;
    EXPECT_EQ(weapons.defs[0].name, "blaster");
    EXPECT_EQ(weapons.level_experience[2], 9000u);
    pel::ArmorTable armor;
    EXPECT_TRUE(pel::read_armor_table(s, armor));
    pel::EnemyLevelTable enemies;
    ASSERT_TRUE(pel::read_enemy_level_table(s, enemies));
    EXPECT_EQ(enemies.rows, pel::authoring::demo_enemy_levels().rows);

    // Values read at fixed offsets by the vendor, the HUD and the weapon effects.
    EXPECT_EQ(s.u32_at(2035748), pel::authoring::kDemoVendorAmmoPrice);
    EXPECT_EQ(s.u32_at(2035752), pel::authoring::kDemoHudAmmo);
    EXPECT_EQ(s.u32_at(2035760), pel::authoring::kDemoHudWeaponIcon);
    EXPECT_EQ(s.u32_at(595584), 0x2CC200CBu);
    EXPECT_EQ(s.u32_at(2215084), 0x148A88u);
    EXPECT_EQ(s.u32_at(2215128), 0x14D660u);
    // Entry 31 of a run of 32-bit words, at byte 2163348.
    EXPECT_EQ(s.u32_at(2163224 + 4 * 31), pel::authoring::kDemoEffectTextureIds[0]);
    EXPECT_GT(s.f32_at(2215192), 0.0f);
}

TEST(DemoFiles, TextFilesHoldTwoLanguages) {
    pel::LocTable local;
    pel::LocTable help;
    const auto l = pel::authoring::demo_localdat();
    const auto h = pel::authoring::demo_helpdat();
    ASSERT_TRUE(pel::read_loc_data(span(l), local));
    ASSERT_TRUE(pel::read_loc_data(span(h), help));
    EXPECT_EQ(local.languages.size(), 2u);
    EXPECT_EQ(help.languages.size(), 2u);
    EXPECT_GE(help.languages[0].texts.size(), 2u);
    ASSERT_NE(local.find(186), nullptr);  // the name of level 1
    // The second argument picks the language by index, here the second one. The bytes C3 A9 are
    // the UTF-8 form of an accented e, and the escape ends there because g is not a hex digit.
    EXPECT_EQ(pel::loc_text_to_utf8(*local.find(901, 1)), "Blindage l\xC3\xA9ger pour voyageur prudent.");
}
