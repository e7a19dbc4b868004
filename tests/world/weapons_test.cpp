// Weapon slots, the blaster, projectiles, every fired weapon and its shots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "authoring/col_writer.h"
#include "authoring/demo_text_rel.h"
#include "formats/name_hash.h"
#include "formats/weapon_tables.h"
#include "input/pad_state.h"
#include "math/vector.h"
#include "scene/draw_list.h"
#include "world/player_assets.h"
#include "world/weapons.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kTick = 1.0f / 30.0f;

// 23 weapons: 1..13 sold from level 1 or 2, three tiers each; stat row n has value n.
WeaponTables test_tables() {
    // Slots 0 to 13 have kind 2 and the rest kind 1. Even slots up to 12 start at level 1, odd
    // ones up to 13 at level 2, and the slots after them have first level 0.
    WeaponTables t;
    for (std::uint32_t d = 0; d < kWeaponSlots; ++d) {
        WeaponDef def;
        def.name = "weapon" + std::to_string(d);
        def.kind = d <= 13 ? 2 : 1;
        def.first_level = d <= 13 ? (d % 2 == 0 ? 1 : 2) : 0;
        for (std::uint32_t k = 0; k < 3; ++k) {
            WeaponTier tier;
            // Price and capacity follow from slot and tier: weapon 3 costs 300, 600 and 900, and
            // weapon 2 holds 12, 17 and 22. The last tier asks for no experience, as none follows
            // it.
            tier.price = d == 0 ? 0 : 100 * d * (k + 1);
            tier.ammo_capacity = 10 + d + 5 * k;
            tier.next_tier_experience = k < 2 ? 10 : 0;
            def.tiers.push_back(tier);
        }
        t.defs.push_back(def);
    }
    // A damage figure in a test therefore names the row that was read: 158 means row 158.
    for (std::uint32_t i = 0; i < 256; ++i) t.stats.push_back({0, static_cast<float>(i), 0, 0});
    return t;
}

// A world with weapons bound at level 1 and a single enemy type. The world keeps pointers to
// tables and actors, so both are declared before it and are destroyed after it; an Armed that was
// moved would leave the world pointing at the old tables.
struct Armed {
    WeaponTables tables = test_tables();
    std::unique_ptr<ActorAssets> actors = std::make_unique<ActorAssets>();
    World world;

    Armed() {
        EnemyType type;
        type.radius = 0.5f;
        type.height = 1.0f;
        type.health = 3;
        type.bolts = 7;
        type.experience = 4.0f;
        actors->enemy_types.push_back(type);
        world.actor_assets = actors.get();
        world.heading = 0.0f;  // facing +z
        world.bind_weapons(&tables, 1, false);
    }
    // Adds an enemy standing at y = 0 and returns its index, which stays good when the list grows,
    // where a reference might not.
    std::size_t add_enemy(float x, float z, float health = 100.0f) {
        Enemy e;
        e.position = {x, 0.0f, z};
        e.health = health;
        world.enemies.push_back(e);
        return world.enemies.size() - 1;
    }
    // Gives the weapon and takes it in hand, then clears the cooldown, so that the switching hold
    // does not keep back the next shot.
    void hold(std::uint32_t slot) {
        world.give_weapon(slot, true);
        world.fire_cooldown = 0.0f;
    }
    // Sets the press edge and leaves held at 0; down() does the reverse. A test can so show which
    // of the two a weapon answers to.
    PadEdges press(std::uint32_t bits) const {
        PadEdges p;
        p.pad.buttons = bits;
        p.pressed = bits;
        return p;
    }
    PadEdges down(std::uint32_t bits) const {
        PadEdges p;
        p.pad.buttons = bits;
        p.held = bits;
        return p;
    }
};

TEST(WeaponSlots, BindingGrantsStartingWeaponsAndAllWeapons) {
    Armed a;
    // The odd weapons are left out because they start at level 2, and slots 14 to 22 in spite of
    // their first level of 0.
    for (std::uint32_t i = 0; i < kWeaponSlots; ++i)
        EXPECT_EQ(a.world.weapon_owned[i], (i <= 13 && i % 2 == 0) ? 1 : 0) << i;
    EXPECT_EQ(a.world.current_weapon, 0u);
    EXPECT_EQ(a.world.ammo_capacity, 10u);
    EXPECT_EQ(a.world.weapon_ammo[4], 14u);

    World all;
    all.bind_weapons(&a.tables, 3, true);
    // The all-weapons start leaves out slot 12, which the plain start grants, and gives slot 10
    // without ammunition.
    EXPECT_EQ(all.weapon_owned[12], 0);
    EXPECT_EQ(all.weapon_owned[22], 1);
    EXPECT_EQ(all.weapon_ammo[10], 0u);
    EXPECT_EQ(all.level_number, 3u);
}

TEST(WeaponSlots, RebindKeepsTheWeaponAndClampsAndNoTablesResets) {
    Armed a;
    a.hold(4);
    a.world.ammo = 5;
    // Binding again keeps slot 4 in hand, and the 5 rounds stay because they are under its
    // capacity of 14.
    a.world.bind_weapons(&a.tables, 2, false);
    EXPECT_EQ(a.world.current_weapon, 4u);
    EXPECT_EQ(a.world.ammo, 5u);

    // Without tables the tier pointer is null while the name still reads blaster. The old slot is
    // forgotten too: the next bind starts from 0, not from 4.
    a.world.bind_weapons(nullptr, 3, false);
    EXPECT_EQ(a.world.weapon_tables, nullptr);
    EXPECT_EQ(a.world.current_weapon_name(), "blaster");
    EXPECT_EQ(a.world.current_weapon_tier(), nullptr);
    a.world.bind_weapons(&a.tables, 3, false);
    EXPECT_EQ(a.world.current_weapon, 0u);
}

TEST(WeaponSlots, SwitchingKeepsEachWeaponsAmmunition) {
    Armed a;
    a.hold(2);
    // world.ammo is the live count of the held weapon. The switch has to put these 3 away for slot
    // 2 and load slot 4's 10 + 4 = 14, or switching back would bring the wrong count.
    a.world.ammo = 3;
    EXPECT_TRUE(a.world.select_weapon(4));
    EXPECT_EQ(a.world.ammo, 14u);
    EXPECT_GE(a.world.fire_cooldown, 0.25f);
    EXPECT_TRUE(a.world.select_weapon(2));
    EXPECT_EQ(a.world.ammo, 3u);
    EXPECT_EQ(a.world.ammo_capacity, 12u);
    EXPECT_EQ(a.world.current_weapon_name(), "weapon2");
    EXPECT_FALSE(a.world.select_weapon(3));  // not owned
}

TEST(WeaponSlots, GivingOrBuyingTheHeldUnownedSlotKeepsTheNewAmmunition) {
    Armed a;
    // The slot given is also the slot in hand, so putting the old count away after the grant would
    // write 1 over the fresh 10 + 3 = 13.
    a.world.current_weapon = 3;  // held but not owned, as after a script's switch
    a.world.ammo = 1;
    EXPECT_TRUE(a.world.give_weapon(3, true));
    EXPECT_EQ(a.world.ammo, 13u);

    Armed b;
    b.world.current_weapon = 5;
    b.world.ammo = 2;
    // Exactly the price of weapon 5, 100 x 5.
    b.world.bolts = 500;
    EXPECT_TRUE(b.world.buy_weapon(5));
    EXPECT_EQ(b.world.ammo, 15u);
}

TEST(WeaponSlots, OutOfRangeSlotsChangeNothing) {
    Armed a;
    // 23 is the first number past the last slot, and 0xFFFFFFFF would wrap to 0 if a range check
    // added 1 to it.
    for (std::uint32_t slot : {23u, 24u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(a.world.give_weapon(slot, true));
        EXPECT_FALSE(a.world.select_weapon(slot));
        EXPECT_FALSE(a.world.buy_weapon(slot));
        EXPECT_EQ(a.world.weapon_price(slot), 0u);
    }
    EXPECT_EQ(a.world.current_weapon, 0u);
    World bare;
    EXPECT_FALSE(bare.give_weapon(1, true));
    EXPECT_TRUE(bare.weapons_on_sale().empty());
}

TEST(WeaponSlots, PurchasesTakeTheFirstTierPrice) {
    Armed a;
    a.world.bolts = 300;  // weapon 3: 300 at tier 0
    EXPECT_EQ(a.world.weapon_price(3), 300u);
    // Weapon 5 costs 500, so the purchase fails and takes no bolts.
    EXPECT_FALSE(a.world.buy_weapon(5));
    EXPECT_EQ(a.world.bolts, 300u);
    // Having exactly the price is enough, and the new weapon comes into the hand with its full 10
    // + 3 rounds.
    EXPECT_TRUE(a.world.buy_weapon(3));
    EXPECT_EQ(a.world.bolts, 0u);
    EXPECT_EQ(a.world.current_weapon, 3u);
    EXPECT_EQ(a.world.ammo, 13u);
    a.world.bolts = 10000;
    EXPECT_FALSE(a.world.buy_weapon(3));  // owned
    EXPECT_EQ(a.world.bolts, 10000u);
}

TEST(WeaponSlots, WeaponsOnSaleFollowTheLevelAndSlot14) {
    Armed a;
    EXPECT_TRUE(a.world.weapons_on_sale().empty());  // level 1: the odd weapons start at 2
    a.tables.defs[14].tiers[0].price = 50;
    a.world.bind_weapons(&a.tables, 2, false);
    // Going on to level 2 puts the odd weapons on sale and does not grant them, while the even
    // ones, owned since the first bind, stay off the list.
    const std::vector<std::uint32_t> want = {1, 3, 5, 7, 9, 11, 13, 14};
    EXPECT_EQ(a.world.weapons_on_sale(), want);
}

TEST(WeaponSlots, NextWeaponCyclesOwnedSellableSlots) {
    Armed a;
    // The step from 0 passes slot 1, which is not owned, and lands on 2.
    a.world.update_weapons(a.press(kPadY), kTick);
    EXPECT_EQ(a.world.current_weapon, 2u);
    a.world.current_weapon = 12;
    a.world.update_weapons(a.press(kPadY), kTick);
    EXPECT_EQ(a.world.current_weapon, 0u);  // wraps past 13..22

    // With no tables there is nothing to cycle through, so the same button changes the blaster's
    // mode instead.
    World bare;
    bare.update_weapons(a.press(kPadY), kTick);
    EXPECT_EQ(bare.blaster_mode, 1u);
}

TEST(Blaster, FiresAimedBoltsWithItsRefire) {
    Armed a;
    a.world.ammo = 5;
    a.add_enemy(6.0f, 12.0f);   // outside the cone
    a.add_enemy(0.3f, 10.0f);   // in the cone
    a.add_enemy(-0.2f, 15.0f);  // in the cone, farther
    a.world.update_weapons(a.down(kPadB), kTick);
    ASSERT_EQ(a.world.projectiles.size(), 1u);
    const Projectile& p = a.world.projectiles[0];
    EXPECT_NEAR(length(p.velocity), 28.0f, 1e-3f);
    // The aim point is 0.55 above the feet of this enemy, whose type is 1 high. The direction runs
    // from the bolt's own start, not from the hero's feet, and is scaled to the bolt's speed of
    // 28.
    const Float3 t{0.3f, 0.55f, 10.0f};
    const Float3 want = scale(normalize(sub(t, p.position), kUnitZ, kNormalizeMinLength, NormalizeBy::reciprocal), 28.0f);
    EXPECT_NEAR(p.velocity[0], want[0], 1e-3f);
    EXPECT_NEAR(p.velocity[2], want[2], 1e-3f);
    EXPECT_EQ(a.world.ammo, 4u);
    EXPECT_FLOAT_EQ(a.world.fire_cooldown, 0.22f);
    EXPECT_EQ(a.world.audio_events.back().sound_id, 0xb78c792fu);

    a.world.update_weapons(a.down(kPadB), kTick);
    EXPECT_EQ(a.world.projectiles.size(), 1u);  // refire not over

    World bare;
    // This mode has a speed of 42 and a refire of 0.09 s, where the blaster above had 28 and 0.22
    // s.
    bare.blaster_mode = 1;
    bare.ammo = 1;
    bare.update_weapons(a.down(kPadB), kTick);
    ASSERT_EQ(bare.projectiles.size(), 1u);
    EXPECT_NEAR(bare.projectiles[0].velocity[2], 42.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bare.fire_cooldown, 0.09f);
    // With the cooldown cleared, the empty magazine is what stops the second shot.
    bare.fire_cooldown = 0.0f;
    bare.update_weapons(a.down(kPadB), kTick);
    EXPECT_EQ(bare.projectiles.size(), 1u);  // empty
    EXPECT_LT(bare.firing_pose_time, 0.33f);  // no new firing pose
}

TEST(Projectiles, HitTheNearestEnemyWithTheBlastersTierDamage) {
    Armed a;
    // The farther enemy comes first in the list, so taking the first one hit in list order would
    // pick the wrong target.
    const std::size_t far = a.add_enemy(0.0f, 3.0f);
    const std::size_t near = a.add_enemy(0.0f, 2.0f);
    a.world.weapon_tier[0] = 5;
    Projectile p;
    p.position = {0.0f, 0.5f, 0.0f};
    // 90 / 30 = 3 in one tick, enough to pass through the near enemy and reach the far one in the
    // same step.
    p.velocity = {0.0f, 0.0f, 90.0f};
    p.life = 2.0f;
    a.world.projectiles.push_back(p);
    a.world.update_projectiles(kTick);
    EXPECT_FLOAT_EQ(a.world.enemies[near].health, 100.0f - 44.0f);  // row 41 + min(5, 3)
    EXPECT_FLOAT_EQ(a.world.enemies[far].health, 100.0f);
    const Projectile& hit = a.world.projectiles[0];
    // A bolt that hits stops at the point of impact with its life at 0, and is taken out of the
    // list by the next update.
    EXPECT_EQ(hit.life, 0.0f);
    EXPECT_NEAR(hit.position[2], 1.5f, 1e-4f);  // sphere radius 0.5 around z 2
    EXPECT_EQ(a.world.impacts, 1u);
    a.world.update_projectiles(kTick);
    EXPECT_TRUE(a.world.projectiles.empty());
}

TEST(Projectiles, HostileBoltsHitOnlyTheHeroAndObjectsOnlyTheHerosBolts) {
    Armed a;
    a.world.position = {0.0f, 0.0f, 4.0f};
    a.add_enemy(0.0f, 2.0f);
    a.world.object_targets.push_back({77, {0.0f, 0.65f, 8.0f}, 0.5f});
    Projectile p;
    p.position = {0.0f, 0.65f, 0.0f};
    // 150 / 30 = 5 in one tick, so the step crosses the enemy at z = 2 and reaches the hero at z =
    // 4. The hostile flag makes the bolt pass the enemy.
    p.velocity = {0.0f, 0.0f, 150.0f};
    p.life = 2.0f;
    p.hostile = 1;
    a.world.projectiles.push_back(p);
    a.world.update_projectiles(kTick);
    EXPECT_FLOAT_EQ(a.world.enemies[0].health, 100.0f);
    EXPECT_LT(a.world.health, 10u);
    EXPECT_TRUE(a.world.object_hits.empty());

    Projectile zero;
    zero.life = 0.0f;
    a.world.projectiles.assign(1, zero);
    a.world.update_projectiles(kTick);
    EXPECT_TRUE(a.world.projectiles.empty());
}

TEST(FireWeapon, PressShotsSpendAmmunitionAndKeepAPressFor035Seconds) {
    Armed a;
    a.hold(2);  // lobbed acid bomb
    const std::uint32_t before = a.world.ammo;
    // Shorter than the 0.35 s for which a press is kept, so the bomb leaves when the cooldown
    // ends, with no second press.
    a.world.fire_cooldown = 0.3f;
    a.world.update_weapons(a.press(kPadB), kTick);
    int ticks = 0;
    while (a.world.shots.empty() && ticks < 20) {
        a.world.update_weapons(PadEdges{}, kTick);
        ++ticks;
    }
    EXPECT_EQ(a.world.shots.size(), 1u);
    EXPECT_EQ(a.world.ammo, before - 1);
    EXPECT_FLOAT_EQ(a.world.fire_cooldown, 0.9f);

    Armed b;
    b.hold(2);
    // Longer than the press is kept. The 20 ticks that follow last 0.67 s, well past the cooldown,
    // so a press that was still waiting would have fired.
    b.world.fire_cooldown = 0.45f;
    b.world.update_weapons(b.press(kPadB), kTick);
    for (int i = 0; i < 20; ++i) b.world.update_weapons(PadEdges{}, kTick);
    EXPECT_TRUE(b.world.shots.empty());
}

TEST(FireWeapon, EachWeaponSpawnsItsShots) {
    struct Case {
        std::uint32_t weapon;
        std::size_t shots;
        std::uint8_t kind;
        float cooldown;
        float damage;
    };
    // The columns are the weapon, its number of shots, their kind, the cooldown and the damage.
    // The damage is also the number of the stat row that the weapon reads from the test tables.
    const Case cases[] = {{1, 9, 0, 0.75f, 101}, {2, 1, 1, 0.9f, 158},  {3, 1, 10, 0.9f, 174}, {4, 1, 5, 0.9f, 141},
                          {6, 1, 3, 0.8f, 85},   {7, 1, 7, 1.1f, 174},  {10, 1, 12, 0.5f, 182}, {13, 6, 4, 1.2f, 231}};
    for (const Case& c : cases) {
        Armed a;
        a.world.bind_weapons(&a.tables, 3, true);
        a.hold(c.weapon);
        if (c.weapon == 10) a.world.ammo = 5;  // all-weapons leaves it empty
        const std::uint32_t before = a.world.ammo;
        a.world.update_weapons(a.press(kPadB), kTick);
        ASSERT_EQ(a.world.shots.size(), c.shots) << c.weapon;
        EXPECT_EQ(a.world.shots[0].kind, c.kind) << c.weapon;
        EXPECT_EQ(a.world.shots[0].weapon, c.weapon);
        EXPECT_FLOAT_EQ(a.world.shots[0].damage, c.damage) << c.weapon;
        EXPECT_FLOAT_EQ(a.world.fire_cooldown, c.cooldown) << c.weapon;
        // A shot costs one unit however many pieces it has: nine pellets or six rockets also take
        // one.
        EXPECT_EQ(a.world.ammo, before - 1) << c.weapon;
        EXPECT_EQ(a.world.shots_fired, 1u);
    }
}

TEST(FireWeapon, LobVelocityLandsOnTheTarget) {
    Armed a;
    // 9 units in 0.75 s make 12 per second over the ground. The upward part is half of gravity
    // times the flight time, 0.5 x 22 x 0.75 = 8.25, which brings the bomb back down to its
    // starting height.
    const Float3 v = lob_velocity(a.world, {0.0f, 0.0f, 0.0f}, 9.0f, 0.75f, nullptr);
    EXPECT_NEAR(std::hypot(v[0], v[2]), 12.0f, 1e-4f);
    EXPECT_NEAR(v[1], 8.25f, 1e-4f);
}

TEST(FireWeapon, FreeToFireGatesEveryWeapon) {
    Armed a;
    a.hold(1);
    a.world.combo_time = 0.5f;
    a.world.update_weapons(a.press(kPadB), kTick);
    EXPECT_TRUE(a.world.shots.empty());
    // A press made while firing is barred is dropped and not kept, so it cannot go off when the
    // combo ends.
    EXPECT_EQ(a.world.fire_request, 0.0f);
    // The combo is over, so swimming alone has to stop the next press.
    a.world.combo_time = -1.0f;
    a.world.swimming = 1;
    a.world.update_weapons(a.press(kPadB), kTick);
    EXPECT_TRUE(a.world.shots.empty());
}

TEST(FireWeapon, ShieldCannotBeRaisedTwiceAndDamagesNearEnemies) {
    Armed a;
    a.world.bind_weapons(&a.tables, 3, true);
    a.hold(5);
    a.world.update_weapons(a.press(kPadB), kTick);
    EXPECT_FLOAT_EQ(a.world.shield_time, 12.0f - 0.0f);
    const std::uint32_t ammo = a.world.ammo;
    // With the cooldown cleared, the raised shield is the one thing left to refuse the second
    // press.
    a.world.fire_cooldown = 0.0f;
    a.world.update_weapons(a.press(kPadB), kTick);
    EXPECT_EQ(a.world.ammo, ammo);
    // 1.6 and 1.8 lie on either side of the shield's reach: the first enemy is hurt, the second is
    // not.
    const std::size_t near = a.add_enemy(0.0f, 1.6f, 1000.0f);
    const std::size_t far = a.add_enemy(0.0f, 1.8f, 1000.0f);
    a.world.update_shots(kTick);
    // The rate is given per thirtieth of a second and scaled by the step x 30, so one tick of this
    // length costs 215.
    EXPECT_NEAR(a.world.enemies[near].health, 1000.0f - 215.0f * kTick * 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(a.world.enemies[far].health, 1000.0f);
}

TEST(FireWeapon, SprayAndRayDrainWhileHeld) {
    Armed a;
    a.world.bind_weapons(&a.tables, 3, true);
    a.hold(8);
    const std::size_t e = a.add_enemy(0.0f, 4.0f, 1000.0f);
    const std::uint32_t ammo = a.world.ammo;
    // Seven ticks last 0.23 s, so units go at the start, after 0.1 s and after 0.2 s. Damage does
    // not follow that rhythm: it lands on each of the seven ticks, 7 x 65 = 455.
    for (int i = 0; i < 7; ++i) a.world.update_weapons(a.down(kPadB), kTick);
    EXPECT_EQ(a.world.ammo, ammo - 3);  // one unit per 0.1 s
    EXPECT_NEAR(a.world.enemies[e].health, 1000.0f - 7 * 65.0f * kTick * 30.0f, 1e-2f);
    EXPECT_EQ(a.world.enemies[e].state, EnemyState::alert);

    Armed b;
    b.world.bind_weapons(&b.tables, 3, true);
    b.hold(9);
    const std::size_t f = b.add_enemy(0.0f, 10.0f, 1000.0f);
    b.world.update_weapons(b.down(kPadB), kTick);
    EXPECT_EQ(b.world.beam_visible, 1);
    EXPECT_NEAR(b.world.beam_end[1], 0.55f, 1e-5f);
    EXPECT_NEAR(b.world.enemies[f].health, 1000.0f - 109.0f, 1e-3f);
    // One update without the button is enough to hide the beam.
    b.world.update_weapons(PadEdges{}, kTick);
    EXPECT_EQ(b.world.beam_visible, 0);
}

TEST(FireWeapon, SuctionNeverOverfillsTheWeapon) {
    Armed a;
    a.world.bind_weapons(&a.tables, 3, true);
    a.hold(10);
    // Room for one more unit, with three enemies close enough to be drawn in during one tick. The
    // count has to stop at the capacity, but the other two are defeated all the same.
    a.world.ammo = a.world.ammo_capacity - 1;
    a.add_enemy(0.0f, 0.9f);
    a.add_enemy(0.05f, 0.9f);
    a.add_enemy(-0.05f, 0.9f);
    for (Enemy& e : a.world.enemies) e.position[1] = 0.35f;  // centre at the muzzle height
    // Held, this weapon sucks enemies in and fires nothing; a press makes it shoot, as in the
    // table of shots above.
    a.world.update_weapons(a.down(kPadB), kTick);
    EXPECT_EQ(a.world.ammo, a.world.ammo_capacity);
    EXPECT_EQ(a.world.defeated, 3u);
    EXPECT_TRUE(a.world.shots.empty());
}

TEST(FireWeapon, CowRayTurnsItsTargetAfter15Seconds) {
    Armed a;
    a.world.bind_weapons(&a.tables, 3, true);
    a.hold(11);
    a.add_enemy(0.0f, 6.0f);
    const std::uint32_t ammo = a.world.ammo;
    int ticks = 0;
    while (a.world.enemies[0].state != EnemyState::dead && ticks < 100) {
        a.world.update_weapons(a.down(kPadB), kTick);
        ++ticks;
    }
    // 45 ticks make up 1.5 s without passing it, so the enemy turns on the 46th.
    EXPECT_EQ(ticks, 46);  // cow_ray_time exceeds 1.5 s
    ASSERT_EQ(a.world.shots.size(), 1u);
    EXPECT_EQ(a.world.shots[0].kind, 13);
    EXPECT_EQ(a.world.shots[0].model_hash, hash_name("MutantCow"));
    EXPECT_EQ(a.world.ammo, ammo);
}

TEST(FireWeapon, CowRayCountsAgainAfterAnotherWeapon) {
    Armed a;
    a.world.bind_weapons(&a.tables, 3, true);
    a.hold(11);
    a.add_enemy(0.0f, 6.0f);
    // One second on the target, short of the 1.5 s it takes, so the count is under way when the
    // weapon changes.
    for (int i = 0; i < 30; ++i) a.world.update_weapons(a.down(kPadB), kTick);
    ASSERT_EQ(a.world.cow_ray_target, 0);
    ASSERT_TRUE(a.world.select_weapon(0));
    // The target is dropped by an update with another weapon in hand.
    a.world.update_weapons(a.down(kPadB), kTick);
    EXPECT_EQ(a.world.cow_ray_target, -1);
    ASSERT_TRUE(a.world.select_weapon(11));
    int ticks = 0;
    while (a.world.enemies[0].state != EnemyState::dead && ticks < 100) {
        a.world.update_weapons(a.down(kPadB), kTick);
        ++ticks;
    }
    // The full 46 again. Had the first 30 ticks been kept, 16 would have been enough.
    EXPECT_EQ(ticks, 46);
}

TEST(Shots, PelletsFlyAndHitWithTheirDamage) {
    Armed a;
    a.hold(1);
    const std::size_t e = a.add_enemy(0.0f, 3.0f, 1000.0f);
    // Raised so that its body stands at the height of the pellets' flight.
    a.world.enemies[e].position[1] = 0.4f;
    a.world.update_weapons(a.press(kPadB), kTick);
    const Float3 start = a.world.shots[0].position;
    a.world.update_shots(kTick);
    EXPECT_TRUE(a.world.shots.size() < 9u);  // the centre pellets reached the enemy
    EXPECT_LT(a.world.enemies[e].health, 1000.0f);
    // The loss is a whole multiple of 101, so the pellets that hit did their full damage; how many
    // hit is left open.
    EXPECT_EQ(std::fmod(1000.0f - a.world.enemies[e].health, 101.0f), 0.0f);
    // Seven ticks in all, 0.23 s, which outlasts the pellets that missed.
    for (int i = 0; i < 6; ++i) a.world.update_shots(kTick);
    EXPECT_TRUE(a.world.shots.empty());  // life 0.16 s
    (void)start;
}

TEST(Shots, AcidBombBurstsAndLeavesAPool) {
    Armed a;
    a.world.bind_weapons(&a.tables, 3, true);
    a.hold(2);
    a.world.update_weapons(a.press(kPadB), kTick);
    ASSERT_EQ(a.world.shots.size(), 1u);
    EXPECT_FLOAT_EQ(a.world.shots[0].delay, 0.25f);
    // Added after the throw, so the enemy has no part in the aim. It stands where the bomb's blast
    // will reach it.
    const std::size_t e = a.add_enemy(0.0f, 9.0f, 1000.0f);
    int ticks = 0;
    while (a.world.explosions == 0 && ticks < 200) {
        a.world.update_shots(kTick);
        ++ticks;
    }
    EXPECT_EQ(a.world.explosions, 1u);
    // The bomb is gone and a pool of kind 2 is left in its place, so the list still has one entry.
    ASSERT_EQ(a.world.shots.size(), 1u);
    EXPECT_EQ(a.world.shots[0].kind, 2);
    EXPECT_FLOAT_EQ(a.world.shots[0].radius, 2.2f);
    const float after_blast = a.world.enemies[e].health;
    EXPECT_FLOAT_EQ(after_blast, 1000.0f - 158.0f);  // the blast only
    a.world.update_shots(kTick);
    // The pool starts to hurt on the tick after the burst, with 0.04 of the bomb's damage per
    // tick: 158 x 0.04 = 6.32.
    EXPECT_NEAR(a.world.enemies[e].health, after_blast - 158.0f * 0.04f, 1e-3f);
}

TEST(Shots, KillsPayBoltsAndExperienceRaisesTheTier) {
    Armed a;
    a.hold(2);
    a.world.level_number = 1;
    for (int i = 0; i < 4; ++i) {
        // With 1 health left, a hit of 5 kills at once, so each pass is one kill worth 7 bolts.
        const std::size_t e = a.add_enemy(0.0f, 5.0f, 1.0f);
        a.world.damage_enemy(e, 5.0f);
    }
    EXPECT_EQ(a.world.bolts, 28u);
    EXPECT_EQ(a.world.weapon_tier[2], 1u);  // 4 kills of 3 (4 capped at floor(10 / 3)) pass 10
    // The count runs 3, 6, 9, 12. The fourth kill passes 10, and 12 - 10 = 2 is carried into the
    // new tier.
    EXPECT_FLOAT_EQ(a.world.weapon_experience[2], 2.0f);
    EXPECT_EQ(a.world.level_ups, 1u);
    // Tier 1 holds 10 + 2 + 5 = 17 rounds, and the rise in tier fills the weapon up.
    EXPECT_EQ(a.world.ammo_capacity, 17u);
    EXPECT_EQ(a.world.ammo, 17u);
    a.world.damage_enemy(99, 1.0f);  // outside the list: nothing
}

TEST(Shots, RemovingEndedShotsKeepsTheOrder) {
    Armed a;
    for (int i = 0; i < 4; ++i) {
        Shot s;
        s.kind = 13;
        // 0.01 s is less than one tick, so shots 0 and 2 end in the first update. The yaw serves
        // as a label that tells which ones are left.
        s.life = i % 2 == 0 ? 0.01f : 5.0f;
        s.yaw = static_cast<float>(i);
        a.world.shots.push_back(s);
    }
    a.world.update_shots(kTick);
    ASSERT_EQ(a.world.shots.size(), 2u);
    EXPECT_EQ(a.world.shots[0].yaw, 1.0f);
    EXPECT_EQ(a.world.shots[1].yaw, 3.0f);
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

TEST(DrawShots, GlowsPoolsBeamAndShieldAtTheDrawingFraction) {
    World world;
    PlayerAssets assets;
    DrawList list;
    Shot pellet;
    pellet.kind = 0;
    pellet.previous = {0.0f, 1.0f, 0.0f};
    pellet.position = {0.0f, 1.0f, 2.0f};
    Shot pool;
    pool.kind = 2;
    pool.radius = 2.2f;
    Shot bomb;  // a model hash without a catalogue: a plain glow
    bomb.kind = 1;
    bomb.model_hash = hash_name("Acidbomb");
    world.shots = {pellet, pool, bomb};
    world.draw_shots(assets, 0.5f, {0.0f, 2.0f, -10.0f}, list);
    ASSERT_EQ(list.commands.size(), 3u);
    // The glow is drawn between the last two positions: halfway from z = 0 to z = 2 is z = 1.
    EXPECT_EQ(list.commands[0].centre, (Float3{0.0f, 1.0f, 1.0f}));

    world.beam_visible = 1;
    world.beam_end = {0.0f, 0.0f, 5.0f};
    world.shield_time = 3.0f;
    // A new list, so that the commands counted below come from the beam and the shield alone.
    list = DrawList{};
    world.shots.clear();
    world.draw_shots(assets, 1.0f, {0.0f, 2.0f, -10.0f}, list);
    EXPECT_GE(list.commands.size(), 9u);  // the beam and eight shield glows
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// Builds a shot that starts at rest between frames: previous equals position, so there is no
// earlier movement to draw. Fields not named, such as gravity, delay and target, keep their
// defaults. The names must stay in the order in which Shot declares them, as the language
// requires.
Shot flying(std::uint8_t kind, const Float3& at, const Float3& velocity, float life, float damage, float radius) {
    return Shot{.kind = kind, .position = at, .previous = at, .velocity = velocity, .life = life, .damage = damage,
                .radius = radius};
}

TEST(Shots, HomingRocketsTurnAfterAQuarterSecond) {
    Armed a;
    const std::size_t e = a.add_enemy(2.0f, 14.0f, 1000.0f);
    a.world.shots.push_back(flying(4, {0.0f, 0.6f, 0.0f}, {0.0f, 0.0f, 14.0f}, 4.0f, 50.0f, 3.5f));
    for (int i = 0; i < 7; ++i) a.world.update_shots(kTick);  // age 0.233: unguided
    EXPECT_EQ(a.world.shots[0].velocity[0], 0.0f);
    EXPECT_EQ(a.world.shots[0].target, -1);
    // The eighth tick brings the age to 0.27 s. The rocket now picks the enemy, bends toward +x
    // and goes from its launch speed of 14 to 30.
    a.world.update_shots(kTick);
    EXPECT_EQ(a.world.shots[0].target, static_cast<std::int32_t>(e));
    EXPECT_GT(a.world.shots[0].velocity[0], 0.0f);
    EXPECT_NEAR(length(a.world.shots[0].velocity), 30.0f, 1e-3f);
    int ticks = 0;
    while (!a.world.shots.empty() && ticks < 200) {
        a.world.update_shots(kTick);
        ++ticks;
    }
    EXPECT_FLOAT_EQ(a.world.enemies[e].health, 1000.0f - 50.0f - 50.0f);  // the hit and the blast
    EXPECT_EQ(a.world.explosions, 1u);
    EXPECT_EQ(a.world.audio_events.back().sound_id, 0x2ac52a27u);
}

TEST(Shots, BeeMineArmsOnTheGroundAndReleasesFiveBees) {
    Armed a;
    // Two triangles make a 100 by 100 floor at y = 0 for the mine to land on.
    a.world.collision.build_from_terrain(authoring::make_col_model(
        {{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}, {50, 0, 50}}, {{0, 1, 2, 1}, {2, 1, 3, 1}}));
    Shot mine = flying(5, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 30.0f, 20.0f, 6.0f);
    // From a height of 1 the fall takes about 0.3 s, some nine ticks, so the loop's limit of 20
    // leaves room.
    mine.gravity = 22.0f;
    a.world.shots.push_back(mine);
    for (int i = 0; i < 20 && a.world.shots[0].state == 0; ++i) a.world.update_shots(kTick);
    ASSERT_EQ(a.world.shots[0].state, 1);
    EXPECT_NEAR(a.world.shots[0].position[1], 0.0f, 1e-4f);
    a.world.update_shots(kTick);
    EXPECT_EQ(a.world.shots.size(), 1u);  // nothing in reach
    // 5 away, inside the mine's radius of 6. The next update replaces the mine with its bees,
    // which is why the list holds five shots and not six.
    const std::size_t e = a.add_enemy(0.0f, 5.0f, 1000.0f);
    a.world.update_shots(kTick);
    ASSERT_EQ(a.world.shots.size(), 5u);
    for (const Shot& bee : a.world.shots) EXPECT_EQ(bee.kind, 6);
    for (int i = 0; i < 90 && !a.world.shots.empty(); ++i) a.world.update_shots(kTick);
    EXPECT_TRUE(a.world.shots.empty());
    EXPECT_FLOAT_EQ(a.world.enemies[e].health, 1000.0f - 5 * 20.0f);
}

TEST(Shots, MinionsBombBringsAgentsThatIdleAndExplode) {
    Armed a;
    // The life is half a tick, so the bomb expires in the first update.
    a.world.shots.push_back(flying(10, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, kTick * 0.5f, 100.0f, 0.0f));
    a.world.update_shots(kTick);  // expires: four agents
    ASSERT_EQ(a.world.shots.size(), 4u);
    // The agents carry a damage of their own, 12, and not the bomb's 100.
    EXPECT_FLOAT_EQ(a.world.shots[0].damage, 12.0f);
    EXPECT_NEAR(a.world.shots[1].position[2], 0.7f, 1e-4f);
    // One tick short of 18 x 30 = 540, so the agents must all still be idle. The update that made
    // them does not count toward their 18 s.
    for (int i = 0; i < 539; ++i) a.world.update_shots(kTick);
    EXPECT_EQ(a.world.shots.size(), 4u);
    EXPECT_EQ(a.world.shots[0].state, 0);
    a.world.update_shots(kTick);  // 18 s
    EXPECT_TRUE(a.world.shots.empty());
    // One for each agent; the bomb that brought them adds none.
    EXPECT_EQ(a.world.explosions, 4u);
}

TEST(Shots, CrossbowBoltsAndCometsStopAtWalls) {
    Armed a;
    a.world.collision.build_from_terrain(authoring::make_col_model(
        {{-10, -5, 4}, {10, -5, 4}, {-10, 10, 4}, {10, 10, 4}}, {{0, 1, 2, 2}, {2, 1, 3, 2}}));
    // 95 / 30 = 3.17 per tick: the bolt is at z = 3.17 after one step and would be at 6.33 after
    // two. The wall at z = 4 lies between, so the whole step has to be tested, not just its end.
    a.world.shots.push_back(flying(7, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 95.0f}, 1.2f, 10.0f, 3.0f));
    // 34 / 30 = 1.13 per tick, so the comet needs a fourth step to reach the wall and is still
    // flying after two.
    Shot comet = flying(12, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 34.0f}, 2.5f, 10.0f, 2.5f);
    comet.gravity = 4.0f;
    a.world.shots.push_back(comet);
    a.world.update_shots(kTick);
    a.world.update_shots(kTick);
    ASSERT_EQ(a.world.shots.size(), 1u);  // the bolt burst at the wall in its second step
    EXPECT_EQ(a.world.shots[0].kind, 12);
    EXPECT_LT(a.world.shots[0].velocity[1], 0.0f);
    for (int i = 0; i < 10 && !a.world.shots.empty(); ++i) a.world.update_shots(kTick);
    EXPECT_TRUE(a.world.shots.empty());
    // Both shots burst at the wall, which gives one explosion each.
    EXPECT_EQ(a.world.explosions, 2u);
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// The demo level's own weapon tables: every fired weapon spends, spawns or drains with its rows.
TEST(DemoWeapons, EveryFiredWeaponHitsAnEnemyOnDiscData) {
    const std::vector<std::uint8_t> rel = authoring::demo_level01_rel();
    WeaponTables tables;
    std::string error;
    ASSERT_TRUE(read_weapon_tables(ByteSpan{rel.data(), rel.size()}, tables, &error)) << error;
    ASSERT_GE(tables.stats.size(), 235u);
    for (std::uint32_t w : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 10u, 11u, 13u}) {
        SCOPED_TRACE(w);
        Armed a;
        // Takes the place of the made-up tables from Armed. The disc's tables are declared outside
        // the loop, so they outlive each world that points to them.
        a.world.bind_weapons(&tables, 5, true);
        a.hold(w);
        if (w == 10) a.world.ammo = 1;
        // The salvo's rockets home in on a wide curve: their enemy stands farther off.
        const std::size_t e = a.add_enemy(0.0f, w == 13 ? 16.0f : 6.0f, 1000.0f);
        ASSERT_EQ(a.world.weapon_tables->defs[w].kind, 2u);
        // The press fires the weapons that shoot once; the loop then keeps the button down for
        // those that drain while held, and moves the shots along.
        a.world.update_weapons(a.press(kPadB), kTick);
        // Stops at the first damage or after 150 ticks, 5 s. The cow ray alone needs 46 of them
        // before it does anything to its target.
        for (int i = 0; i < 150 && a.world.enemies[e].health == 1000.0f; ++i) {
            a.world.update_weapons(a.down(kPadB), kTick);
            a.world.update_shots(kTick);
        }
        EXPECT_LT(a.world.enemies[e].health, 1000.0f);
    }
}

}  // namespace
}  // namespace pel
