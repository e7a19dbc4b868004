/*
 * Checks how build_enemy_types turns a level and an object catalogue into enemy types. Tests first
 * shape the fixture's type list, then fill catalogue tables, place instances, run the builder once
 * and read the resulting type. Two tests tune an existing type from table cells, placement count
 * and bolt total; the third starts with no types and expects one made from an animated model.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/world/enemy_fixture.h"
#include "world/enemy_types.h"

namespace {

using pel::test::EnemyLevel;

// A catalogue with the enemy table and a record with reward blocks for `name`.
std::shared_ptr<pel::ObjectCatalog> catalog_for(std::uint32_t level, const char* name) {
    auto c = std::make_shared<pel::ObjectCatalog>();
    c->level_number = level;
    c->enemy_table_found = 1;
    // Zeroed rows leave the cells set by a test as the only non-zero input from this table.
    for (auto& row : c->enemy_table.rows) row.fill(0.0f);
    pel::ClassRecord r;
    r.class_id = pel::hash_name(name);
    r.name = name;
    r.has_level_blocks = true;
    r.level_block_1.fill(0.5f);
    r.level_block_2.fill(2.0f);
    c->class_records.push_back(r);
    return c;
}

void add_bolt_controller(EnemyLevel& f, std::uint32_t total) {
    pel::LevelInstance& i = f.place(f.add_class("BoltController"), 1, 0, 1);
    // Lowest byte first: a total of 100 is stored as 100, 0, 0, 0.
    i.properties = {std::uint8_t(total), std::uint8_t(total >> 8), std::uint8_t(total >> 16), std::uint8_t(total >> 24)};
}

TEST(BuildEnemyTypes, TrainingTypesAreTunedFromTheTablesAndTheBoltTotal) {
    EnemyLevel f;
    f.actors.enemy_types.resize(1);  // the TrainingBot: health column 1, damage column 2 on level 1
    f.actors.catalog = catalog_for(1, "TrainingBot");
    // Row 0 serves level 1. Damage columns start at index 8, so damage column 2 is index 10 below.
    f.actors.catalog->enemy_table.rows[0][1] = 2.5f;
    f.actors.catalog->enemy_table.rows[0][10] = 0.4f;
    f.actors.catalog->weapon_tables_found = true;
    f.actors.catalog->weapon_tables.level_experience[1] = 100;
    add_bolt_controller(f, 100);
    const std::uint32_t bot = f.add_class("TrainingBot");
    // Four placements give the divisor 4 in the bolt and experience results: 70 x 0.5 / 4 = 8.75,
    // hence 9 bolts.
    for (int i = 0; i < 4; ++i) f.place(bot, 2.0f + i, 0, 0);
    pel::build_enemy_types(f.level, f.actors);
    const pel::EnemyType& t = f.actors.enemy_types[0];
    EXPECT_EQ(t.health, 3);  // 2.5 rounds away from zero
    EXPECT_EQ(t.damage, 1);  // 0.4 rounds to 0, at least 1
    EXPECT_EQ(t.bolts, 9);   // round(70 x 0.5 / 4)
    EXPECT_FLOAT_EQ(t.experience, 100.0f * 2.0f / 4.0f);
}

TEST(BuildEnemyTypes, HugeBoltTotalsAndOtherLevelsStayInRange) {
    EnemyLevel f;
    f.actors.enemy_types.resize(1);
    f.actors.catalog = catalog_for(2, "TrainingBot");  // the TrainingBot row is for level 1: columns (0, 0)
    f.actors.catalog->enemy_table.rows[1][0] = 7.0f;
    // Far above the int range, where a plain float to int conversion is undefined; the result must
    // stop at 2147483647.
    f.actors.catalog->enemy_table.rows[1][8] = 1e30f;
    f.actors.catalog->class_records[0].level_block_1.fill(1e30f);
    add_bolt_controller(f, 0xFFFFFFFFu);
    f.place(f.add_class("TrainingBot"), 2, 0, 0);
    pel::build_enemy_types(f.level, f.actors);
    const pel::EnemyType& t = f.actors.enemy_types[0];
    EXPECT_EQ(t.health, 7);
    EXPECT_EQ(t.damage, 2147483647);
    EXPECT_EQ(t.bolts, 2147483647);
}

TEST(BuildEnemyTypes, LevelClassBecomesATypeFromItsAnimatedModel) {
    EnemyLevel f;
    f.actors.enemy_types.clear();
    f.actors.catalog = catalog_for(12, "Razor");
    pel::ObjectModel m;
    m.model_id = 42;
    m.animated = true;
    // Clip names choose the states: Idle_a idle, walk chase, Bite attack, hit hurt. Alert and dead
    // find no clip of their own and use index 0, and no_death_clip records the latter.
    m.clips = {pel::test::clip("Idle_a", 1), pel::test::clip("walk", 1), pel::test::clip("Bite", 1),
               pel::test::clip("hit", 1)};
    m.bounds_min[0] = -1;
    m.bounds_max[0] = 1;
    m.bounds_max[1] = 9;
    f.actors.catalog->models.push_back(std::move(m));
    f.actors.catalog->class_models.push_back({pel::hash_name("Razor"), 0});
    const std::uint32_t razor = f.add_class("Razor");
    f.place(razor, 0, 0, 0).model_id = 41;  // at the origin: not looked at
    f.place(razor, 3, 0, 0).model_id = 42;
    const std::uint32_t statues = f.add_class("Statue");  // every placement at the origin
    // Statue gets a copy of the record, so the lack of a class record cannot be what keeps it out
    // of the type list.
    f.actors.catalog->class_records.push_back(f.actors.catalog->class_records[0]);
    f.actors.catalog->class_records.back().class_id = pel::hash_name("Statue");
    f.place(statues, 0, 0, 0).model_id = 42;
    pel::build_enemy_types(f.level, f.actors);
    ASSERT_EQ(f.actors.enemy_types.size(), 1u);
    const pel::EnemyType& t = f.actors.enemy_types[0];
    EXPECT_EQ(t.kind, 4u);
    EXPECT_EQ(t.name, "Razor");
    EXPECT_EQ(t.state_clips, (std::array<std::uint32_t, 6>{0, 0, 1, 2, 3, 0}));
    EXPECT_EQ(t.no_death_clip, 1);
    EXPECT_FLOAT_EQ(t.radius, 0.6f);
    EXPECT_FLOAT_EQ(t.height, 4.0f);
    EXPECT_FLOAT_EQ(t.speed, 1.7f);
    EXPECT_FLOAT_EQ(t.reach, 1.6f);
    EXPECT_EQ(t.clips.size(), 4u);
}

}  // namespace
