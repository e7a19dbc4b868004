#include <cmath>

#include "tests/objects/object_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;

// Denominations of a drop, largest first, as the table gives them.
std::vector<std::uint32_t> denominations(std::uint32_t value) {
    std::uint64_t v = (std::uint64_t{value} + 3) / 4 * 4;
    std::vector<std::uint32_t> out;
    for (std::uint32_t d : {500u, 100u, 20u, 5u, 1u})
        while (v >= d) {
            out.push_back(d);
            v -= d;
        }
    return out;
}

std::vector<std::uint32_t> values(const ObjectWorld& w) {
    std::vector<std::uint32_t> out;
    for (const SpawnedPickup& p : w.pickups) out.push_back(p.value);
    return out;
}

TEST(ObjectUpdate, BoltDropsFollowTheDenominationsAndTheFourStepGenerator) {
    struct Case {
        std::uint32_t value;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {{1, {1, 1, 1, 1}}, {7, {5, 1, 1, 1}}, {523, {500, 20, 1, 1, 1, 1}}, {0, {}}};
    for (const Case& k : cases) {
        ObjectWorld w;
        w.drop_bolts({0, 0, 0}, k.value);
        EXPECT_EQ(values(w), k.expected) << k.value;
    }
    ObjectWorld w;
    w.bolt_models = {7, 8, 9};
    w.drop_bolts({1, 2, 3}, 20);  // one 20-bolt: variant 2
    ASSERT_EQ(w.pickups.size(), 1u);
    const SpawnedPickup& p = w.pickups[0];
    // Four generator steps at once from the seed.
    Lcg g;
    const float u1 = g.next(), u2 = g.next(), u3 = g.next(), u4 = g.next();
    EXPECT_EQ(w.random_state, g.x);
    const float angle = u1 * 6.28318530717958647692f;
    EXPECT_FLOAT_EQ(p.position[0], 1 + 0.15f * std::sin(angle));
    EXPECT_FLOAT_EQ(p.position[1], 2.2f);
    EXPECT_FLOAT_EQ(p.velocity[2], (1.2f + 2.2f * u2) * std::cos(angle));
    EXPECT_FLOAT_EQ(p.velocity[1], 3.2f + 2.3f * u3);
    EXPECT_FLOAT_EQ(p.spin, u4 * 6.28318530717958647692f);
    EXPECT_EQ(p.model, 9);
    EXPECT_EQ(p.sound, 0xc76fbbf0u);
    EXPECT_EQ(p.colour, 0xffffff00u);
    // The cap: at most 512 pickups, and a value near the maximum neither wraps nor hangs.
    ObjectWorld big;
    big.drop_bolts({0, 0, 0}, 0xFFFFFFFFu);
    EXPECT_EQ(big.pickups.size(), kMaxPickups);
    EXPECT_EQ(big.pickups.front().value, 500u);
}

TEST(ObjectUpdate, AWrenchedCrateDropsItsBoltsAndTheOneAboveFalls) {
    ObjectsOnDemo d;
    d.put_hero(10, 0, 10);
    LevelObject& crate = d.at("Crate", authoring::kDemoCratePlain);
    LevelObject& stacked = d.at("Crate", authoring::kDemoCrateStacked);
    d.world.object_hits.push_back({crate.uid, kHitWrenchCombo, 1.0f, {}});
    d.tick();
    EXPECT_TRUE(d.world.object_hits.empty());
    EXPECT_FALSE(crate.active);
    EXPECT_FALSE(crate.visible);
    EXPECT_EQ(d.objects.crates_broken, 1u);
    EXPECT_TRUE(d.heard(kSoundBreak));
    // base + (u32)(random x spread) bolts, raised to a multiple of 4 and paid in denominations.
    Lcg g;
    const std::uint32_t value = d.objects.bolt_drop_base + static_cast<std::uint32_t>(g.next() * static_cast<float>(d.objects.bolt_drop_spread));
    EXPECT_EQ(values(d.objects), denominations(value));
    for (const SpawnedPickup& p : d.objects.pickups) EXPECT_EQ(p.model, d.objects.bolt_models[p.value >= 20 ? 2 : p.value == 5 ? 1 : 0]);
    // The crate that stood on it settles onto the floor.
    EXPECT_TRUE(stacked.falling);
    d.tick(60);
    EXPECT_FALSE(stacked.falling);
    EXPECT_NEAR(stacked.matrix[13], 1.0f, 0.01f);
    EXPECT_EQ(stacked.fall_speed, 0.0f);
}

TEST(ObjectUpdate, AnExplosiveCrateChainsToItsNeighbour) {
    ObjectsOnDemo d;
    d.put_hero(authoring::kDemoCrateExplosive[0] + 3.0f, 0.0f, authoring::kDemoCrateExplosive[2]);
    LevelObject& first = d.at("CrateExplosive", authoring::kDemoCrateExplosive);
    LevelObject& second = d.at("CrateExplosive", authoring::kDemoCrateExplosive2);
    LevelObject& plain = d.at("Crate", authoring::kDemoCratePlain);  // 4 away: out of reach
    Enemy near;  // 3 from the first crate's centre, 4 from the second
    near.uid = 0xE0E0;
    near.health = 10.0f;
    near.position = {authoring::kDemoCrateExplosive[0], 0.5f, authoring::kDemoCrateExplosive[2] + 3.0f};
    d.world.enemies.push_back(near);
    d.world.object_hits.push_back({first.uid, kHitBlaster, 1.0f, {}});
    d.tick();
    EXPECT_FLOAT_EQ(first.fuse, 0.08f - kDt);
    d.world.object_hits.push_back({first.uid, kHitBlaster, 1.0f, {}});  // a lit fuse is not reset
    d.tick();
    EXPECT_TRUE(first.active);
    d.tick();  // 0.08 s have passed
    EXPECT_FALSE(first.active);
    EXPECT_EQ(d.objects.explosions, 1u);
    EXPECT_FLOAT_EQ(second.fuse, 0.12f - kDt);  // lit, then run down later in the same tick
    EXPECT_TRUE(plain.active);
    EXPECT_LT(d.world.health, d.world.max_health);  // the hero stood within 3.2 of the blast
    EXPECT_LT(d.world.enemies.back().health, 10.0f);  // and the enemy within 3.5
    const float enemy_health = d.world.enemies.back().health;
    d.tick(2);
    EXPECT_TRUE(second.active);
    d.tick();  // 0.12 s after it was lit
    EXPECT_FALSE(second.active);
    EXPECT_EQ(d.objects.explosions, 2u);
    EXPECT_EQ(d.objects.crates_broken, 2u);
    EXPECT_EQ(d.world.enemies.back().health, enemy_health);  // the second blast was farther than 3.5
}

TEST(ObjectUpdate, PickupsFlyToTheHeroAndCount) {
    ObjectsOnDemo d;
    d.put_hero(0, 0, -14);
    d.objects.drop_bolts({2, 0.5f, -14}, 27);  // 20 + 5 + 1 + 1 + 1
    SpawnedPickup ammo;
    ammo.kind = kPickupAmmo;
    ammo.position = {1, 0.5f, -14};
    ammo.value = 10;
    d.objects.pickups.push_back(ammo);  // the hero's ammunition is full: not wanted
    d.world.bolts = 5;
    d.tick(60);
    EXPECT_EQ(d.world.bolts, 5u + 28u);
    EXPECT_EQ(d.objects.bolts_collected, 28u);
    ASSERT_EQ(d.objects.pickups.size(), 1u);
    EXPECT_EQ(d.objects.pickups[0].kind, kPickupAmmo);
    EXPECT_EQ(d.objects.pickups[0].resting, 1);  // fell and came to rest on the floor
    EXPECT_NEAR(d.objects.pickups[0].position[1], 0.12f, 1e-4f);
    d.world.ammo = 35;
    d.tick(30);
    EXPECT_EQ(d.world.ammo, d.world.ammo_capacity);  // raised by 10, up to the maximum
    EXPECT_TRUE(d.objects.pickups.empty());
}

TEST(ObjectUpdate, CreditedBoltsSaturate) {
    ObjectsOnDemo d;
    d.put_hero(0, 0, -14);
    d.world.bolts = 0xFFFFFFFFu - 3;
    d.objects.bolts_collected = 0xFFFFFFFFu - 1;
    d.objects.drop_bolts({0, 1, -14}, 20);
    d.tick(60);
    EXPECT_EQ(d.world.bolts, 0xFFFFFFFFu);
    EXPECT_EQ(d.objects.bolts_collected, 0xFFFFFFFFu);
}

TEST(ObjectUpdate, TitaniumBoltIsCollectedOnce) {
    ObjectsOnDemo d;
    LevelObject& ti = d.nth("TitaniumBolt");
    d.put_hero(ti.matrix[12], 0.0f, ti.matrix[14]);
    d.tick();
    EXPECT_FALSE(ti.active);
    EXPECT_EQ(d.objects.titanium, 1u);
    EXPECT_TRUE(d.heard(kSoundPickup));
    d.tick(5);
    EXPECT_EQ(d.objects.titanium, 1u);
}

TEST(ObjectUpdate, AnArmourPickupGivesItsRowsPiece) {
    ObjectsOnDemo d;
    d.world.set_armor_table(&d.demo.catalog.armor_table, false);
    LevelObject& pickup = d.nth("ArmorPickup");
    const ArmorPickupRow& row = d.demo.catalog.armor_table.pickups[0];  // the pickup's type word
    ASSERT_EQ(row.type_word, pickup.type_word);
    d.put_hero(pickup.matrix[12], 0.0f, pickup.matrix[14]);
    d.tick();
    EXPECT_FALSE(pickup.active);
    EXPECT_EQ(d.objects.armor, 1u);
    EXPECT_NE(d.world.armor.owned[row.piece] & (1u << row.slot), 0u);
    EXPECT_EQ(d.world.armor.worn[row.slot], row.piece);
}

TEST(ObjectUpdate, CollidersTargetsAndTheFirstTick) {
    ObjectsOnDemo d;
    d.put_hero(0, 0, 0);
    d.world.enemies[0].held_back = 1;
    d.tick();
    EXPECT_EQ(d.objects.started, 1);
    // Held from the start: its third flag keeps it held.
    EXPECT_EQ(d.objects.uid_flags[d.world.enemies[0].uid][2], 1);
    std::size_t solid = 0;
    // A solid object without a model or collision of its own (the bare launch pad) gives none.
    for (const LevelObject& o : d.objects.objects) solid += o.active && o.solid && (o.model >= 0 || o.own_collision);
    EXPECT_EQ(d.objects.colliders.size(), solid);
    bool crate_target = false;
    for (const ObjectTarget& t : d.world.object_targets)
        if (t.uid == d.nth("Crate").uid) {
            crate_target = true;
            EXPECT_FLOAT_EQ(t.radius, 0.55f * std::sqrt(12.0f));
        }
    EXPECT_TRUE(crate_target);
    // A top-only collider keeps the upward faces that lie below the hero.
    LevelObject& platform = d.nth("MovedObject");
    platform.top_only_collider = 1;
    auto platform_faces = [&] {
        for (const ObjectCollider& c : d.objects.colliders)
            if (c.matrix == platform.matrix) return c.model->faces.size();
        return std::size_t{99};
    };
    d.put_hero(0, 2, 0);
    d.tick();
    EXPECT_EQ(platform_faces(), 2u);  // the top, at y 1
    d.put_hero(0, 0.5f, 0);
    d.tick();
    EXPECT_EQ(platform_faces(), 0u);
    // Moved down below the hero, it is cut again with the hero where he was.
    platform.matrix[13] -= 2.0f;
    d.tick();
    EXPECT_EQ(platform_faces(), 2u);
    d.tick();
    EXPECT_EQ(platform_faces(), 2u);
    // Beyond 90 units on one axis an object gives neither.
    d.put_hero(0, 0, 200);
    d.tick();
    EXPECT_TRUE(d.objects.colliders.empty());
    EXPECT_TRUE(d.world.object_targets.empty());
}

TEST(ObjectUpdate, SpawnWakesTemplatesInOrderUntilNoneIsLeft) {
    ObjectsOnDemo d;
    Mat4 m = identity_mat4();
    m[12] = 3;
    std::vector<LevelObject*> woken;
    for (int i = 0; i < 4; ++i) woken.push_back(d.objects.spawn(hash_name("Bolt"), m, d.world));
    ASSERT_NE(woken[0], nullptr);
    EXPECT_EQ(woken[0], &d.nth("Bolt", 0));
    EXPECT_EQ(woken[2], &d.nth("Bolt", 2));
    EXPECT_EQ(woken[3], nullptr);
    EXPECT_EQ(woken[1]->kind, kObjectNone);
    EXPECT_EQ(woken[1]->visible, 1);
    EXPECT_EQ(woken[1]->solid, 0);
    EXPECT_EQ(woken[1]->matrix, m);
    EXPECT_EQ(woken[1]->previous_matrix, m);
    EXPECT_EQ(woken[1]->loop, 0);
    EXPECT_EQ(d.objects.spawn(hash_name("Crate"), m, d.world), nullptr);  // placed crates are no templates
}

TEST(ObjectUpdate, SameSeedSameDrops) {
    std::vector<float> runs[2];
    for (auto& run : runs) {
        ObjectsOnDemo d;
        d.put_hero(10, 0, 10);
        for (const float* p : {authoring::kDemoCratePlain, authoring::kDemoCrateExplosive})
            d.world.object_hits.push_back({d.at(p == authoring::kDemoCratePlain ? "Crate" : "CrateExplosive", p).uid, 0, 1, {}});
        d.tick(20);
        for (const SpawnedPickup& p : d.objects.pickups)
            run.insert(run.end(), {p.position[0], p.position[1], p.position[2], p.spin, static_cast<float>(p.value)});
        run.push_back(static_cast<float>(d.objects.random_state));
    }
    EXPECT_GT(runs[0].size(), 10u);
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
