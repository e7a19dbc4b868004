/*
 * Checks the questions other code asks of ObjectWorld: which object, enemy, area or path a uid
 * names, whether it is gone, what it links to and which clip plays. Each test changes the
 * fixture's own world or objects and asks again, mostly to see that an answer follows the current
 * state and not an earlier one. Uid 0 and unknown uids run through the tests as the empty case,
 * which has to give null, false or an empty block. Pointers are compared with elements taken
 * afresh, since adding an enemy can move the whole vector.
 */
#include "tests/objects/object_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;

TEST(ObjectQueries, UidLookupsGiveTheFirstMatchAndNoneForNothing) {
    ObjectsOnDemo d;
    // Give the first and third objects the same uid, and one object uid 0.
    const std::uint32_t uid = d.objects.objects[5].uid;
    d.objects.objects[0].uid = 0;
    // The uid was changed in place, so the index has to be rebuilt by hand. try_emplace leaves an
    // existing key alone, so with duplicate uids the lowest index wins.
    d.objects.object_by_uid.clear();
    for (std::size_t i = 0; i < d.objects.objects.size(); ++i) d.objects.object_by_uid.try_emplace(d.objects.objects[i].uid, i);
    EXPECT_EQ(d.objects.find_object(uid), &d.objects.objects[5]);
    // Uid 0 means no object here, even though one now carries it; only find_object_any returns it.
    EXPECT_EQ(d.objects.find_object(0), nullptr);
    EXPECT_EQ(d.objects.find_object_any(0), &d.objects.objects[0]);
    EXPECT_EQ(d.objects.find_object(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(d.objects.find_enemy(d.world, 0), nullptr);
    EXPECT_EQ(d.objects.find_enemy(d.world, d.world.enemies[1].uid), &d.world.enemies[1]);
    EXPECT_EQ(d.objects.find_area(0), nullptr);
    EXPECT_EQ(d.objects.find_area(12345), nullptr);
    EXPECT_EQ(d.objects.find_path(0), nullptr);
    EXPECT_FALSE(d.objects.point_in_area(12345, {0, 0, 0}));
    // An unknown uid gives an empty block whose reads return 0, so callers can read a property
    // without checking for the object first.
    const PropertyBlock none = d.objects.properties_of(0xFFFFFFF0u);
    EXPECT_EQ(none.size, 0u);
    EXPECT_EQ(none.get_int("timer"), 0u);
    EXPECT_FALSE(d.objects.links_to(0xFFFFFFF0u, 5));
    EXPECT_FALSE(d.objects.point_in_listed_areas(0xFFFFFFF0u, {0, 0, 0}));
}

TEST(ObjectQueries, GoneAnswersForEnemiesFirstThenObjects) {
    ObjectsOnDemo d;
    Enemy& e = d.world.enemies[0];
    LevelObject& crawler = *d.objects.find_object(e.uid);  // the enemy's own placement record
    EXPECT_TRUE(crawler.active);
    EXPECT_FALSE(d.objects.is_gone(e.uid, d.world));
    // Only the enemy changes. Its placement record stays active, so asking the record first would
    // wrongly give false.
    e.state = EnemyState::dead;
    EXPECT_TRUE(d.objects.is_gone(e.uid, d.world));  // the enemy answers, not the active record
    LevelObject& crate = d.nth("Crate");
    EXPECT_FALSE(d.objects.is_gone(crate.uid, d.world));
    d.objects.deactivate(crate);
    EXPECT_TRUE(d.objects.is_gone(crate.uid, d.world));
    // Uid 0 and a uid nothing carries both count as gone, unlike an object that is merely hidden.
    EXPECT_TRUE(d.objects.is_gone(0, d.world));
    EXPECT_TRUE(d.objects.is_gone(0xFFFFFFF0u, d.world));
    // A respawnable object becomes an active template instead.
    LevelObject& bolt = d.nth("Bolt");
    // The three values are set to differ from those expected below, so the checks prove that
    // deactivate wrote them.
    bolt.kind = kObjectNone;
    bolt.visible = 1;
    bolt.link = 9;
    d.objects.deactivate(bolt);
    EXPECT_FALSE(d.objects.is_gone(bolt.uid, d.world));
    EXPECT_EQ(bolt.kind, kObjectInert);
    EXPECT_EQ(bolt.visible, 0);
    EXPECT_EQ(bolt.link, 0u);
}

TEST(ObjectQueries, EnemyLookupsFollowTheWorldsEnemyList) {
    ObjectsOnDemo d;
    const std::uint32_t first = d.world.enemies[0].uid;
    // Looks up once before any change, so that anything remembered from this lookup would be out
    // of date in the steps that follow.
    ASSERT_EQ(d.objects.find_enemy(d.world, first), &d.world.enemies[0]);
    // An enemy added after the last lookup, with a uid that only a placement had.
    const std::uint32_t crate_uid = d.nth("Crate").uid;
    // Not gone yet, because the active crate answers; once a dead enemy has the same uid, the
    // answer turns to true.
    EXPECT_FALSE(d.objects.is_gone(crate_uid, d.world));
    Enemy added = d.world.enemies[0];
    added.uid = crate_uid;
    added.state = EnemyState::dead;
    d.world.enemies.push_back(added);
    EXPECT_TRUE(d.objects.is_gone(crate_uid, d.world));
    // back() is evaluated after the push, which may have moved the enemies to new storage.
    EXPECT_EQ(d.objects.find_enemy(d.world, crate_uid), &d.world.enemies.back());
    // Two enemies with one uid: the first answers.
    d.world.enemies.push_back(d.world.enemies[0]);
    d.world.enemies.back().state = EnemyState::dead;
    // The copy at the back is dead and the first is alive, so the result of is_gone also shows
    // which of the two answered.
    EXPECT_EQ(d.objects.find_enemy(d.world, first), &d.world.enemies[0]);
    EXPECT_FALSE(d.objects.is_gone(first, d.world));
    // A uid changed in place, within a tick and across ticks.
    d.world.enemies[0].uid = 0xFFFFFFF1u;
    // With the first enemy renamed, the old uid still belongs to the copy at the back, so the
    // lookup has to find that one instead of failing.
    EXPECT_EQ(d.objects.find_enemy(d.world, first), &d.world.enemies.back());
    EXPECT_EQ(d.objects.find_enemy(d.world, 0xFFFFFFF1u), &d.world.enemies[0]);
    d.world.enemies[0].uid = 0xFFFFFFF2u;
    // Changes the uid before an update, so that the old one must be forgotten and the new one
    // found on the other side of a tick.
    d.objects.update(d.world, 1.0f / 30.0f);
    EXPECT_EQ(d.objects.find_enemy(d.world, 0xFFFFFFF1u), nullptr);
    EXPECT_EQ(d.objects.find_enemy(d.world, 0xFFFFFFF2u), &d.world.enemies[0]);
    // With the list empty, a remembered position would point past its end; the lookup must give
    // null.
    d.world.enemies.clear();
    EXPECT_EQ(d.objects.find_enemy(d.world, 0xFFFFFFF2u), nullptr);
}

TEST(ObjectQueries, LinksAndListedAreasReadTheProperties) {
    ObjectsOnDemo d;
    const LevelObject& wave = d.nth("EnemyWave");
    const LevelObject& controller = d.nth("EnemyController");
    EXPECT_TRUE(d.objects.links_to(d.world.enemies[0].uid, wave.uid));
    EXPECT_FALSE(d.objects.links_to(d.world.enemies[0].uid, controller.uid));
    EXPECT_TRUE(d.objects.links_to(d.world.enemies[4].uid, controller.uid));
    // Target 0 is never a link, whatever zero words the properties hold.
    EXPECT_FALSE(d.objects.links_to(d.world.enemies[0].uid, 0));

    const LevelObject& safe_list = d.nth("AreaList", 0);
    const float* a = authoring::kDemoSafeArea;
    EXPECT_TRUE(d.objects.point_in_listed_areas(safe_list.uid, {a[0], a[1], a[2]}));
    // Just 0.1 beyond the area's extent on x, so the edge is tested and not merely a distant
    // point.
    EXPECT_FALSE(d.objects.point_in_listed_areas(safe_list.uid, {a[0] + a[3] + 0.1f, a[1], a[2]}));
    // A zero word ends the list: later words are not read.
    LevelData level;
    // A copy, because the demo level is shared by all tests and must stay as loaded.
    level.content = d.demo.disc.level.content;
    const std::uint32_t kill = d.nth("AreaList", 1).properties.get_u32_at(0);
    // Makes sure the word really names an area; otherwise the false expected below would prove
    // nothing.
    ASSERT_NE(d.objects.find_area(kill), nullptr);
    for (LevelInstance& inst : level.content.instances) {
        if (inst.uid != safe_list.uid) continue;
        // Writes the uid into bytes 8 to 11, the third word, lowest byte first: 0x11223344 is
        // stored as 44 33 22 11. It lies behind the zero word that ends the list.
        for (int k = 0; k < 4; ++k) inst.properties[8 + k] = static_cast<std::uint8_t>(kill >> (8 * k));
    }
    ObjectWorld w;
    w.populate(level, d.demo.catalog, {});
    const float* k = authoring::kDemoKillArea;
    EXPECT_FALSE(w.point_in_listed_areas(safe_list.uid, {k[0], k[1], k[2]}));
    // The same point is found through the second list, so the false above comes from the end of
    // the first list and not from a misplaced point.
    EXPECT_TRUE(w.point_in_listed_areas(d.nth("AreaList", 1).uid, {k[0], k[1], k[2]}));
}

TEST(ObjectQueries, PlayClipRestartsOnlyWhenAsked) {
    ObjectsOnDemo d;
    LevelObject& tele = d.nth("Teleporter");
    tele.clip_time = 1.25f;
    EXPECT_EQ(d.objects.play_clip(tele, "idle", 1), 0);
    EXPECT_EQ(tele.clip_time, 1.25f);  // already playing, looping: kept
    // Names match without regard to case, so this is still clip 0.
    EXPECT_EQ(d.objects.play_clip(tele, "IDLE", 0), 0);
    EXPECT_EQ(tele.clip_time, 0.0f);   // one-shot: restarted
    EXPECT_EQ(tele.loop, 0);
    tele.clip_time = 0.5f;
    // An unknown name returns -1 and leaves the clip and its time alone, so the current animation
    // goes on.
    EXPECT_EQ(d.objects.play_clip(tele, "Nothing", 1), -1);
    EXPECT_EQ(tele.clip, 0);
    EXPECT_EQ(tele.clip_time, 0.5f);
    EXPECT_EQ(tele.loop, 1);           // the loop flag is taken even for an unknown name
    EXPECT_EQ(d.objects.play_clip(tele, "Expand", 0), 2);
    LevelObject& wave = d.nth("EnemyWave");
    EXPECT_EQ(d.objects.play_clip(wave, "Idle", 1), -1);  // no model: its model index
    EXPECT_EQ(wave.clip, -1);
    const ObjectModel& m = *d.objects.model_of(tele);
    EXPECT_EQ(m.find_clip("contract"), 1);
    // The whole name has to match; beginning with a clip's name is not enough.
    EXPECT_EQ(m.find_clip("IdleX"), -1);
}

}  // namespace
