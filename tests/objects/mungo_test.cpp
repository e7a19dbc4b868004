#include <cmath>

#include "objects/handlers/level03_common.h"
#include "objects/handlers/level03_shaft.h"
#include "objects/handlers/mungo.h"
#include "tests/objects/synthetic_level.h"

namespace {

using namespace pel;
using namespace pel::test;

constexpr float kMungoStep = 1.0f / 30.0f;
constexpr std::uint32_t kBossModel = 0x700, kBossBank = 0x701;

// A boss model: a root and, at index `hand_index`, the hand bone (id 31) 2.5
// ahead and 1 up; `clips` clips of the given length without tracks.
ObjectModel boss_model(std::size_t clips, float length, bool bones = true, std::uint8_t hand_id = 31) {
    ObjectModel m;
    m.model_id = kBossModel;
    m.anim_id = kBossBank;
    m.animated = true;
    if (bones) {
        Bone root;
        root.id = 0;
        Bone spare;
        spare.parent = 0;
        spare.id = 7;
        spare.rest.translation[0] = 9.0f;
        Bone hand;
        hand.parent = 0;
        hand.id = hand_id;
        hand.rest.translation[1] = 1.0f;
        hand.rest.translation[2] = 2.5f;
        m.skinned.bones = {root, spare, hand};
    }
    for (std::size_t i = 0; i < clips; ++i) {
        AnimClip c;
        c.name = "CLIP" + std::to_string(i);
        c.duration = length;
        m.clips.push_back(c);
    }
    return m;
}

struct Arena : SyntheticLevel {
    std::uint32_t boss = 0, door = 0, back_door = 0, start_bridge = 0, end_bridge = 0, armor = 0, replay = 0;
    std::uint32_t trigger = 0;

    explicit Arena(ObjectModel model = boss_model(23, 1.0f)) {
        declare("Mungo", {{"enterTrigger"}, {"door"}, {"backDoor"}, {"startBridge"}, {"endBridge"}, {"armor"},
                          {"replayArmor"}});
        declare("Lvl3Door", {});
        declare("ArenaPiece", {});
        trigger = add_area({0.5f, 16.2f, 3.3f}, {1.0f, 2.0f, 1.0f});
        door = place_at("Lvl3Door", {-5, 16, -20});
        back_door = place_at("Lvl3Door", {-5, 16, 20});
        start_bridge = place_at("ArenaPiece", {0, 15, -15});
        end_bridge = place_at("ArenaPiece", {0, 15, 15});
        armor = place_at("ArenaPiece", {4, 15, 4});
        replay = place_at("ArenaPiece", {-4, 15, 4});
        boss = place_at("Mungo", {0.5f, 10.0f, 0.5f},
                     {{"enterTrigger", {trigger}},
                      {"door", {door}},
                      {"backDoor", {back_door}},
                      {"startBridge", {start_bridge}},
                      {"endBridge", {end_bridge}},
                      {"armor", {armor}},
                      {"replayArmor", {replay}}},
                     static_cast<std::int32_t>(catalog.models.size()));
        catalog.models.push_back(std::move(model));
        populate({level03_shaft_class_handlers()});
        put_hero({30, 16.2f, 30});
    }
    LevelObject& mungo() { return object(boss); }
    float health() { return mungo().word_f32(kMungoHealth); }
    float max_health() { return mungo().word_f32(kMungoMaxHealth); }
    std::uint32_t speed_level() { return (mungo().words[kMungoReturn] >> 8) & 3u; }
    float piece_drop(std::uint32_t uid) { return object(uid).spawn_matrix[13] - object(uid).matrix[13]; }
    void hit(float amount) {
        ObjectHit h;
        h.uid = boss;
        h.kind = 3;
        h.amount = amount;
        world.object_hits.push_back(h);
    }
    // Ticks until the boss is in the state; false after the limit.
    bool until(std::uint8_t state, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (mungo().state == state) return true;
            tick();
        }
        return mungo().state == state;
    }
    // The hero 2.8 ahead of the boss (+z), inside the entry trigger.
    void hero_in_front() { put_hero({0.5f, 16.2f, 3.3f}); }
};

TEST(MungoFight, FromTheHeroEnteringToTheBossDyingAndTheArenaRising) {
    Arena a;
    a.tick();
    LevelObject& b = a.mungo();
    EXPECT_EQ(b.state, 1);
    EXPECT_FLOAT_EQ(b.matrix[13], 16.2f);
    EXPECT_EQ(b.solid, 1);
    EXPECT_EQ(b.targetable, 0);
    EXPECT_EQ(b.no_collider, 1);
    EXPECT_FLOAT_EQ(a.health(), 375.0f);
    EXPECT_FLOAT_EQ(a.piece_drop(a.start_bridge), 0.0f);
    EXPECT_FLOAT_EQ(a.piece_drop(a.end_bridge), 10.0f);
    EXPECT_FLOAT_EQ(a.piece_drop(a.replay), 10.0f);

    a.hero_in_front();
    a.tick();
    ASSERT_EQ(b.state, 2);
    EXPECT_EQ(a.object(a.door).state, kLvl3DoorOpening);
    EXPECT_EQ(b.words[kMungoEntries], 1u);
    EXPECT_EQ(a.speed_level(), 3u);

    // The arena pieces sink 2.5 per second, all four, for 4 s.
    a.tick(30);
    EXPECT_NEAR(a.piece_drop(a.start_bridge), 2.5f, 0.1f);
    EXPECT_NEAR(a.piece_drop(a.end_bridge), 2.5f, 0.1f);
    ASSERT_TRUE(a.until(3, 100));
    EXPECT_FLOAT_EQ(a.piece_drop(a.armor), 10.0f);
    EXPECT_EQ(b.clip, 20);
    a.hit(50);  // no damage during the introduction
    ASSERT_TRUE(a.until(4));
    EXPECT_EQ(a.object(a.back_door).state, kLvl3DoorClosing);
    EXPECT_EQ(b.targetable, 0);
    ASSERT_TRUE(a.until(5));
    EXPECT_EQ(b.targetable, 1);
    a.hit(50);  // nor while turning
    a.tick();
    EXPECT_EQ(b.clip, 21);  // the hero straight ahead counts as on its left
    EXPECT_FLOAT_EQ(a.health(), 375.0f);

    // Facing him within 50 squared, it sweeps at once, hitting him once per sweep.
    ASSERT_TRUE(a.until(9, 40));
    const std::uint32_t full = a.world.health;
    a.tick(3);
    EXPECT_EQ(a.world.health, full - 2);  // no enemy table: 2 points
    EXPECT_NE(b.words[kMungoFlags] & 1u, 0u);
    a.world.invulnerable_time = 0.0f;
    a.tick(5);
    EXPECT_EQ(a.world.health, full - 2);

    // Then the wind-up; hits count now.
    ASSERT_TRUE(a.until(8, 40));
    EXPECT_EQ(b.clip, 3);
    a.hit(100);
    a.tick();
    EXPECT_FLOAT_EQ(a.health(), 275.0f);
    EXPECT_EQ(b.word_i32(kMungoPhase), 1);
    a.hit(1000);
    a.tick();
    EXPECT_FLOAT_EQ(a.health(), 0.0f);
    EXPECT_EQ(b.word_i32(kMungoPhase), 4);
    EXPECT_EQ(b.state, 36);
    EXPECT_EQ(b.solid, 0);
    EXPECT_EQ(b.targetable, 0);
    EXPECT_EQ(b.clip, 7);

    // The end bridge and armour rise back in 0.667 s; the start bridge stays.
    a.tick(10);
    EXPECT_GT(a.piece_drop(a.end_bridge), 0.5f);
    EXPECT_LT(a.piece_drop(a.end_bridge), 9.5f);
    a.tick(12);
    EXPECT_FLOAT_EQ(a.piece_drop(a.end_bridge), 0.0f);
    EXPECT_FLOAT_EQ(a.piece_drop(a.armor), 0.0f);
    EXPECT_FLOAT_EQ(a.piece_drop(a.start_bridge), 0.0f);  // back at its spawn height
    a.object(a.back_door).state = 0;
    ASSERT_TRUE(a.until(38, 20));
    EXPECT_EQ(a.object(a.back_door).state, kLvl3DoorOpening);
    a.hero_in_front();
    a.world.health = 0;
    a.tick(30);
    EXPECT_EQ(b.state, 38);
}

TEST(MungoFight, EachHeroDeathResetsTheFightAndTheNextAttemptIsSlowerAndWeaker) {
    Arena a;
    a.tick();
    LevelObject& b = a.mungo();
    const float expected_health[] = {375, 375, 375, 337.5f, 337.5f, 300, 300, 262.5f, 262.5f};
    const float expected_speed[] = {1, 1, 1, 0.9f, 0.9f, 0.8f, 0.8f, 0.7f, 0.7f};
    for (int attempt = 0; attempt < 9; ++attempt) {
        a.world.health = a.world.max_health;
        a.hero_in_front();
        a.tick();
        ASSERT_EQ(b.state, 2) << attempt;
        EXPECT_FLOAT_EQ(a.max_health(), expected_health[attempt]) << attempt;
        EXPECT_FLOAT_EQ(a.health(), expected_health[attempt]) << attempt;
        EXPECT_FLOAT_EQ(kMungoSpeeds[a.speed_level()], expected_speed[attempt]) << attempt;

        // The wind-up plays at that speed.
        ASSERT_TRUE(a.until(8, 400)) << attempt;
        const float t0 = b.clip_time;
        a.tick();
        if (b.state == 8) {
            EXPECT_NEAR(b.clip_time - t0, expected_speed[attempt] * kMungoStep, 1e-5f) << attempt;
        }

        // The hero dies: everything back as it was, the boss at its spawn point.
        a.hit(10);
        a.tick();
        b.matrix[12] = 3.0f;
        a.object(a.back_door).state = 0;
        a.world.health = 0;
        a.tick();
        EXPECT_EQ(b.state, 1);
        EXPECT_FLOAT_EQ(a.health(), a.max_health());
        EXPECT_EQ(b.targetable, 0);
        EXPECT_FLOAT_EQ(b.matrix[12], 0.5f);
        EXPECT_FLOAT_EQ(a.piece_drop(a.start_bridge), 0.0f);
        EXPECT_FLOAT_EQ(a.piece_drop(a.end_bridge), 10.0f);
        EXPECT_EQ(a.object(a.back_door).state, kLvl3DoorOpening);
        a.tick(3);
        EXPECT_EQ(b.state, 1);  // a dead hero does not start it
    }
}

TEST(MungoFight, PushesTheHeroOutTo275AndSideStepsOnlyOntoFloor) {
    Arena a;
    a.tick();
    // Pushed out during its wait too, but not from 4 above.
    a.put_hero({0.5f, 16.2f, 1.5f});
    a.tick();
    EXPECT_NEAR(a.world.position[2] - 0.5f, 2.75f, 1e-4f);
    a.put_hero({0.5f, 20.3f, 1.5f});
    a.tick();
    EXPECT_FLOAT_EQ(a.world.position[2], 1.5f);

    for (const bool floor : {false, true}) {
        Arena s;
        if (floor) s.add_floor(16.2f);
        s.tick();
        s.put_hero({0.5f, 16.2f, 5.5f});
        LevelObject& b = s.mungo();
        Mungo::set_phase(b, 8);
        b.set_word_f32(kMungoRepos, 6.5f);
        s.tick();
        if (floor) {
            EXPECT_EQ(b.state, 35);
            // Bit 1 was clear: the first try is 5 to the hero's left (-5 side).
            EXPECT_FLOAT_EQ(b.word_f32(kMungoDodge), 0.5f - 5.0f);
            EXPECT_FLOAT_EQ(b.word_f32(kMungoDodge + 1), 5.5f);
            EXPECT_FLOAT_EQ(b.word_f32(kMungoRepos), 0.0f);
            ASSERT_TRUE(s.until(8, 60));
            EXPECT_NEAR(b.matrix[12], -4.5f, 0.35f);
        } else {
            EXPECT_EQ(b.state, 8);  // no floor either side: the wind-up goes on
            EXPECT_EQ(b.words[kMungoFlags] & 2u, 0u);  // flipped twice
        }
    }
}

TEST(MungoFight, ShortOrMissingClipsAndBonesStillGiveAWholeFight) {
    struct Case {
        const char* what;
        std::size_t clips;
        float length;
        bool bones;
        std::uint8_t hand_id;
        bool hurts;  // without a skeleton the hand is the boss's own position, out of reach
    };
    const Case cases[] = {
        {"short clips", 23, 0.2f, true, 31, true},
        {"clips shorter than a tick", 23, 0.01f, true, 31, true},
        {"too few clips", 4, 1.0f, true, 31, true},
        {"no clips, no bones", 0, 0.0f, false, 31, false},
        {"no hand bone", 23, 0.4f, true, 5, true},
    };
    for (const Case& c : cases) {
        Arena a(boss_model(c.clips, c.length, c.bones, c.hand_id));
        a.tick();
        a.hero_in_front();
        a.tick();
        ASSERT_TRUE(a.until(9, 600)) << c.what;
        // It sweeps again and again; hits end it.
        int sweeps = 0;
        std::uint8_t last = a.mungo().state;
        for (int i = 0; i < 900; ++i) {
            a.world.invulnerable_time = 0.0f;
            a.world.health = a.world.max_health;
            a.tick();
            if (a.mungo().state == 9 && last != 9) ++sweeps;
            last = a.mungo().state;
        }
        EXPECT_GE(sweeps, 3) << c.what;
        EXPECT_EQ(a.world.damage_taken > 0, c.hurts) << c.what;
        for (int i = 0; i < 200 && a.mungo().state != 38; ++i) {
            if (a.mungo().state >= 6 && a.mungo().state <= 35) a.hit(400);
            a.tick();
        }
        EXPECT_EQ(a.mungo().state, 38) << c.what;
    }
}

TEST(MungoParts, HandPointTurningAndSweepDamage) {
    SyntheticLevel f;
    f.catalog.models.push_back(boss_model(1, 1.0f));
    f.catalog.models.push_back(boss_model(1, 1.0f, true, 9));
    f.catalog.models.push_back(boss_model(1, 1.0f, false));
    f.objects.catalog = &f.catalog;
    LevelObject boss;
    boss.spawn_matrix = identity_mat4();
    for (int i : {0, 5, 10}) boss.spawn_matrix[static_cast<std::size_t>(i)] = 2.0f;
    boss.matrix = boss.spawn_matrix;
    boss.matrix[12] = 1, boss.matrix[13] = 16.2f, boss.matrix[14] = 1;
    boss.clip = 0;
    boss.loop = 0;

    // The hand bone (id 31), through the scaled boss matrix.
    boss.model = 0;
    Float3 k = mungo_hand_position(f.objects, boss);
    EXPECT_FLOAT_EQ(k[0], 1.0f);
    EXPECT_FLOAT_EQ(k[1], 18.2f);
    EXPECT_FLOAT_EQ(k[2], 6.0f);
    // No bone with id 31: the last of the three bones stands in.
    boss.model = 1;
    k = mungo_hand_position(f.objects, boss);
    EXPECT_FLOAT_EQ(k[2], 6.0f);
    // No skeleton or no model: the boss position.
    for (const std::int32_t model : {2, -1}) {
        boss.model = model;
        k = mungo_hand_position(f.objects, boss);
        EXPECT_FLOAT_EQ(k[1], 16.2f);
        EXPECT_FLOAT_EQ(k[2], 1.0f);
    }
    boss.model = 0;
    EXPECT_FLOAT_EQ(clip_duration(f.objects, boss), 1.0f);
    boss.clip = 5;
    EXPECT_FLOAT_EQ(clip_duration(f.objects, boss), 0.0f);

    // Yaw keeps the spawn scale.
    set_yaw_keep_scale(boss, 1.5707964f);
    EXPECT_NEAR(boss.matrix[8], 2.0f, 1e-5f);
    EXPECT_NEAR(boss.matrix[10], 0.0f, 1e-5f);
    EXPECT_NEAR(boss.matrix[2], -2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(boss.matrix[5], 2.0f);
    EXPECT_FLOAT_EQ(boss.matrix[12], 1.0f);

    // Sweep damage: 2 without a table; row n - 1's first value, rounded, at least 1.
    ObjectCatalog cat;
    EXPECT_EQ(mungo_sweep_damage(nullptr), 2u);
    EXPECT_EQ(mungo_sweep_damage(&cat), 2u);
    cat.enemy_table_found = 1;
    cat.enemy_table.rows[0][0] = 1.4f;
    cat.enemy_table.rows[2][0] = 2.5f;
    cat.enemy_table.rows[9][0] = NAN;
    struct Case {
        std::uint32_t level;
        std::uint32_t damage;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{12, 1}, Case{5, 1}}) {
        cat.level_number = c.level;
        EXPECT_EQ(mungo_sweep_damage(&cat), c.damage) << c.level;
    }
    cat.enemy_table.rows[4][0] = 1e20f;
    cat.level_number = 5;
    EXPECT_EQ(mungo_sweep_damage(&cat), 0xFFFFFFFFu);
}

TEST(MungoParts, TurnsTheShorterWayAtItsRate) {
    struct Case {
        float from;
        float target_yaw;
        float expect;
    };
    // From yaw 3 toward yaw -3 the shorter way is up through pi.
    const Case cases[] = {{3.0f, -3.0f, 3.0f + 4.0f * kMungoStep}, {0.0f, 1.0f, 4.0f * kMungoStep}, {0.0f, 0.05f, 0.05f}};
    for (const Case& c : cases) {
        Arena a;
        a.tick();
        LevelObject& b = a.mungo();
        set_yaw_keep_scale(b, c.from);
        a.put_hero({b.matrix[12] + 20.0f * std::sin(c.target_yaw), 40.0f, b.matrix[14] + 20.0f * std::cos(c.target_yaw)});
        Mungo::set_phase(b, 7);  // walking toward him turns at 4 rad/s
        a.tick();
        const float yaw = std::atan2(b.matrix[8], b.matrix[10]);
        EXPECT_NEAR(std::remainder(yaw - c.expect, 6.2831855f), 0.0f, 1e-4f) << c.from << " " << c.target_yaw;
    }
}

}  // namespace

namespace {

using namespace pel;
using namespace pel::test;

TEST(MungoParts, TracesTheHandWhileSweepingWhenAskedTo) {
    Arena a;
    a.tick();
    a.put_hero({0.5f, 30.0f, 3.3f});  // out of reach, so the trace runs every tick of the window
    Mungo::set_phase(a.mungo(), 9);
    testing::internal::CaptureStdout();
    a.tick();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    a.world.debug.boss = true;
    testing::internal::CaptureStdout();
    a.tick();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "MungoHand: t=0.07 hand=0.50,17.20,3.00 reach=2.50\n");
}

TEST(KillHero, TakesAllHealthThroughInvulnerabilityAndShield) {
    World w;
    w.health = 7;
    w.invulnerable_time = 1.0f;
    w.shield_time = 5.0f;
    w.kill_hero();
    EXPECT_EQ(w.health, 0u);
    EXPECT_EQ(w.damage_taken, 7u);
}

}  // namespace
