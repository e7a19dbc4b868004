// Level 3's doors, hut doors and the arena controller's waves.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/handlers/grindrail.h"
#include "objects/handlers/level03.h"
#include "objects/handlers/level03_common.h"
#include "tests/objects/synthetic_level.h"

namespace {

using namespace pel;
using namespace pel::test;

// DoorLevel and ArenaLevel share this text, so both declare the same door. The names given to
// set() have to match the ones spelled here.
constexpr const char* kDoorDecl =
    "CurveLink path; f32 moveTime; MobyLink grindLock; TriggerLink activate; u8 lockWhenClosed; MobyLink noLockMoby;"
    " MobyLink controller;";

// A door from (0, 0, 10) up to (0, 3, 10) in one second, opened from an area at (0, 0, 5).
struct DoorLevel : SyntheticLevel {
    // Both are ids, not pointers. D() looks the object up again at each use.
    std::uint32_t door = 0, area_id = 0;
    // Tests pass a start state or another path here. The remaining links have to be set before
    // populate(), which is why the constructor leaves that call to each test.
    DoorLevel(std::uint8_t start_state = 0, std::vector<std::array<float, 3>> points = {{0, 0, 10}, {0, 3, 10}}) : SyntheticLevel(3) {
        world.grounded = 1;
        declare_text("Lvl3Door", kDoorDecl);
        declare_text("GrindrailLock", "");
        area_id = add_area({0, 0, 5}, {2, 2, 2});
        // The start state sits in bits 8 to 15 of the variant word, so state 5 is stored as 0x500.
        door = place_variant("Lvl3Door", {0, 0, 10}, std::uint32_t{start_state} << 8);
        set(door, "path", add_path(points));
        set(door, "moveTime", 1.0f);
        set(door, "activate", area_id);
        // The hero starts 20 units off to the side, outside the area, so nothing opens until a
        // test moves him in.
        put_hero({20, 0, 0});
    }
    LevelObject& D() { return object(door); }
    // Elements 12 to 14 of the matrix hold the position, so 13 is the height and 14 the z that
    // other tests check.
    float y() { return D().matrix[13]; }
};

// State 1 covers both opening and standing open, 2 is closing and 0 is closed. One second is 30
// ticks, so 10 ticks into the move the door must be below half of its 3 units, and 25 more bring
// it to the end.
TEST(Lvl3Door, OpensInItsAreaClosesWhenLeftAndTurnsBackMidway) {
    DoorLevel l;
    l.populate();
    l.tick();
    EXPECT_EQ(l.D().state, 0);
    l.put_hero({0, 0, 5});
    l.tick();
    EXPECT_EQ(l.D().state, 1);
    l.tick(10);
    const float part = l.y();
    EXPECT_GT(part, 0.0f);
    EXPECT_LT(part, 1.5f);
    l.tick(25);
    EXPECT_EQ(l.D().state, 1);  // stays open while the hero is inside
    EXPECT_FLOAT_EQ(l.y(), 3.0f);  // the end point, not one step short
    l.put_hero({20, 0, 0});
    l.tick();
    EXPECT_EQ(l.D().state, 2);
    l.tick(10);
    const float closing = l.y();
    EXPECT_LT(closing, 3.0f);
    // The hero comes back while the door is still closing, which has to turn it round without
    // waiting for it to shut.
    l.put_hero({0, 0, 5});
    l.tick();
    EXPECT_EQ(l.D().state, 1);  // reverses from where it stands
    l.tick();
    // At an even rate the door covers 3 / 30 = 0.1 a tick, so this leaves room for a few steps but
    // not for a jump back to the closed height.
    EXPECT_NEAR(l.y(), closing, 0.35f);
    l.put_hero({20, 0, 0});
    // Sixty ticks are twice the full move time, enough from any height.
    l.tick(60);
    EXPECT_EQ(l.D().state, 0);
    EXPECT_FLOAT_EQ(l.y(), 0.0f);
}

TEST(Lvl3Door, WithoutATwoPointPathItNeverMoves) {
    // One point is too few and three are too many: the door needs exactly two, and it goes inert
    // in both cases.
    for (const auto& points : std::vector<std::vector<std::array<float, 3>>>{{{0, 0, 10}}, {{0, 0, 10}, {0, 3, 10}, {0, 6, 10}}}) {
        DoorLevel l(0, points);
        l.populate();
        l.put_hero({0, 0, 5});
        l.tick(40);
        EXPECT_EQ(l.D().state, kLvl3DoorInert);
        EXPECT_FLOAT_EQ(l.y(), 0.0f);
        command_lvl3_door(l.objects, l.door, kLvl3DoorOpening);  // a hook leaves it alone
        l.tick(40);
        EXPECT_EQ(l.D().state, kLvl3DoorInert);
        // The closed height is 0, the same as the origin's, so y alone would not show a door
        // thrown to the origin. Its z of 10 does.
        EXPECT_FLOAT_EQ(l.D().matrix[14], 10.0f);
    }
}

// Start state 5 stands open at the path's end. Entering the area closes such a door instead of
// opening it, and lockWhenClosed then takes it to state 3 rather than 0.
TEST(Lvl3Door, AHeldOpenDoorClosesOnceThenLocksUntilItsKeyIsGone) {
    DoorLevel l(5);
    l.set(l.door, "lockWhenClosed", std::uint8_t{1});
    // The door's key is an enemy, named by uid. The lock holds for as long as that enemy lives.
    l.set(l.door, "noLockMoby", 0x9000u);
    l.add_enemy(0x9000, {30, 0, 30});
    l.populate();
    l.tick();
    EXPECT_FLOAT_EQ(l.y(), 3.0f);  // starts at B
    l.put_hero({0, 0, 5});
    l.tick();
    EXPECT_EQ(l.D().state, 2);
    EXPECT_EQ(l.D().words[kDoorAreaIgnored], 1u);
    // Forty ticks cover the 30 of the closing move with some to spare.
    l.tick(40);
    EXPECT_EQ(l.D().state, 3);
    EXPECT_FLOAT_EQ(l.y(), 0.0f);
    l.tick(30);
    EXPECT_EQ(l.D().state, 3);  // its key is alive
    l.world.enemies[0].state = EnemyState::dead;
    l.tick();
    EXPECT_EQ(l.D().words[kDoorUnlocked], 1u);
    EXPECT_NE(l.D().state, 3);
    // The hero still stands in the area here. If the door heeded it again it would end in state 1,
    // so reaching 0 shows that kDoorAreaIgnored outlasts the unlocking.
    l.tick(40);
    EXPECT_EQ(l.D().state, 0);  // the area is ignored for good
}

TEST(Lvl3Door, WaitsForItsDozarUredAndForItsController) {
    DoorLevel l;
    const std::uint32_t lock = l.place_at("GrindrailLock", {50, 0, 50});
    l.set(l.door, "grindLock", lock);
    l.populate();
    l.tick();
    // The test writes the lock word itself, since no grindrail controller is placed in this level.
    l.object(lock).words[kLockLocked] = 1;
    l.put_hero({0, 0, 5});
    l.tick(5);
    EXPECT_EQ(l.D().state, 0);
    // The hero is already inside, so clearing the lock is enough to open the door on the next
    // tick. He need not step out and in again.
    l.object(lock).words[kLockLocked] = 0;
    l.tick();
    EXPECT_EQ(l.D().state, 1);

    // Start state 4 waits for the controller. The hero stays outside the area throughout, so only
    // the enemy's death can account for the opening.
    DoorLevel c(4);
    c.set(c.door, "controller", 0x9000u);
    c.add_enemy(0x9000, {30, 0, 30});
    c.populate();
    c.tick(5);
    EXPECT_EQ(c.D().state, 4);
    c.world.enemies[0].state = EnemyState::dead;
    c.tick();
    EXPECT_EQ(c.D().state, 1);
}

// The arena controller: four waves, each enemy placed 2.5 s after the last.
struct ArenaLevel : SyntheticLevel {
    std::uint32_t hooks, front, back, lock, activate, door_trigger;
    // The sizes match the wave arrays in the declaration below. Entries start at 0, and the
    // constructor fills in the uids.
    std::vector<std::vector<std::uint32_t>> waves{std::vector<std::uint32_t>(6), std::vector<std::uint32_t>(2),
                                                  std::vector<std::uint32_t>(6), std::vector<std::uint32_t>(3)};
    ArenaLevel(bool inert_back_door = false) : SyntheticLevel(3) {
        world.grounded = 1;
        declare_text("Lvl3Hooks",
                "TriggerLink activate; MobyLink frontDoor; MobyLink backDoor; TriggerLink doorTrigger; MobyLink grindLock;"
                " MobyLink wave1[6]; MobyLink wave2[2]; MobyLink wave3[6]; MobyLink wave4[3];");
        declare_text("Lvl3Door", kDoorDecl);
        declare_text("GrindrailLock", "");
        activate = add_area({0, 0, 0}, {2, 2, 2});
        door_trigger = add_area({0, 0, 40}, {2, 2, 2});
        hooks = place_at("Lvl3Hooks", {1, 0, 1});
        front = place_at("Lvl3Door", {0, 0, 10});
        set(front, "path", add_path({{0, 0, 10}, {0, 3, 10}}));
        set(front, "moveTime", 1.0f);
        back = place_at("Lvl3Door", {0, 0, 30});
        // A single point makes the back door inert, which lets a test check that the controller
        // copes with a door it cannot move.
        if (inert_back_door)
            set(back, "path", add_path({{0, 0, 30}}));
        else
            set(back, "path", add_path({{0, 0, 30}, {0, 3, 30}}));
        set(back, "moveTime", 1.0f);
        lock = place_at("GrindrailLock", {5, 0, 5});
        set(hooks, "activate", activate);
        set(hooks, "frontDoor", front);
        set(hooks, "backDoor", back);
        set(hooks, "doorTrigger", door_trigger);
        set(hooks, "grindLock", lock);
        const char* names[4] = {"wave1", "wave2", "wave3", "wave4"};
        // Uids go up by 0x10 and an empty entry uses none, so the 6 + 1 + 6 + 3 = 16 enemies run
        // from 0x9000 to 0x90F0.
        std::uint32_t uid = 0x9000;
        for (std::size_t w = 0; w < 4; ++w)
            for (std::size_t i = 0; i < waves[w].size(); ++i) {
                if (w == 1 && i == 1) continue;  // an empty entry counts as gone
                waves[w][i] = uid;
                set(hooks, names[w], uid, static_cast<std::uint32_t>(i));
                // All enemies start at the same far spot, so a changed position shows that the
                // controller has placed one.
                add_enemy(uid, {60, 0, 60});
                uid += 0x10;
            }
        populate();
        put_hero({20, 0, 20});
        // After this first tick the enemies are held back and the lock is blocked, which the tests
        // take as their starting point.
        tick();
    }
    LevelObject& H() { return object(hooks); }
    Enemy* enemy(std::uint32_t uid) { return objects.find_enemy(world, uid); }
    // The empty entry in wave 2 has uid 0 and finds no enemy, hence the null check.
    void kill_wave(std::size_t w) {
        for (std::uint32_t uid : waves[w])
            if (Enemy* e = enemy(uid)) e->state = EnemyState::dead;
    }
};

// The controller's state goes from 0 through 1 and 2 to 5, where it waits for a wave to die, and
// ends at 7 after the fourth. words[1] is the index of the current wave and words[2] the number of
// its enemies placed so far.
TEST(Lvl3Hooks, PlacesEachWaveOneEnemyAtATimeAndOpensTheWayAfterTheFourth) {
    ArenaLevel l;
    EXPECT_EQ(l.enemy(l.waves[0][0])->held_back, 1);
    EXPECT_EQ(l.object(l.lock).words[kLockBlocked], 1u);
    l.put_hero({0, 0, 0});
    l.tick();
    EXPECT_EQ(l.H().state, 1);
    l.tick();
    EXPECT_EQ(l.H().state, 2);
    EXPECT_EQ(l.object(l.front).state, 1);
    EXPECT_EQ(l.object(l.front).words[kDoorHoldOpen], 1u);
    l.tick();
    Enemy* first = l.enemy(l.waves[0][0]);
    // Six enemies share a width of 15, so each slot is 2.5 wide. The first stands in the middle of
    // its slot: 1.25 - 5 = -3.75.
    EXPECT_FLOAT_EQ(first->position[0], 0.5f * 15.0f / 6.0f - 5.0f);
    EXPECT_FLOAT_EQ(first->position[1], 4.03f);
    EXPECT_FLOAT_EQ(first->position[2], -25.0f);  // even: -23.5 - 1.5
    EXPECT_FLOAT_EQ(first->home[2], -25.0f);
    EXPECT_EQ(first->held_back, 0);
    EXPECT_EQ(l.enemy(l.waves[0][1])->held_back, 1);  // not yet: one at a time
    int ticks = 0;
    // The loop ends when the second enemy is placed. The cap keeps a stuck controller from hanging
    // the test.
    while (l.H().words[2] == 1 && ticks < 200) {
        l.tick();
        ++ticks;
    }
    EXPECT_NEAR(ticks, 75, 1);  // 2.5 s later
    EXPECT_FLOAT_EQ(l.enemy(l.waves[0][1])->position[2], -22.0f);  // odd: -23.5 + 1.5
    // Four enemies remain at 75 ticks each, 300 in all, so 380 ticks see the whole wave placed.
    l.tick(5 * 76);
    EXPECT_EQ(l.H().state, 5);
    l.tick(10);
    EXPECT_EQ(l.H().state, 5);  // waits for the wave to be gone
    for (std::size_t w = 0; w < 4; ++w) {
        l.kill_wave(w);
        l.tick(2);
        if (w < 3) {
            EXPECT_EQ(l.H().words[1], w + 1);
            EXPECT_EQ(l.object(l.lock).words[kLockBlocked], 1u);
            // The largest wave needs about 6 * 75 = 450 ticks, so 608 suit every wave.
            l.tick(8 * 76);
            EXPECT_EQ(l.H().state, 5);
        }
    }
    EXPECT_EQ(l.H().state, 7);
    EXPECT_EQ(l.object(l.lock).words[kLockBlocked], 0u);
    EXPECT_EQ(l.object(l.back).words[kDoorHoldOpen], 1u);
    EXPECT_EQ(l.object(l.front).words[kDoorHoldOpen], 0u);
    // The setup gives the front door no area of its own. The controller hands it doorTrigger once
    // the fight is over and the hold is released.
    EXPECT_EQ(l.object(l.front).link, l.door_trigger);
}

TEST(Lvl3Hooks, AnInertDoorIsNotMovedToTheOrigin) {
    ArenaLevel l(true);
    l.put_hero({0, 0, 0});
    l.tick(3);
    for (std::size_t w = 0; w < 4; ++w) {
        l.tick(8 * 76);
        l.kill_wave(w);
        l.tick(2);
    }
    EXPECT_EQ(l.H().state, 7);
    EXPECT_EQ(l.object(l.back).state, kLvl3DoorInert);
    l.tick(40);
    // The origin would give z 0, so 30 shows that the door stayed in its place.
    EXPECT_FLOAT_EQ(l.object(l.back).matrix[14], 30.0f);
}

// Hut doors: a kind-1 door slides down 1.6 for an enemy in its trigger.
struct HutLevel : SyntheticLevel {
    std::uint32_t door, trigger, player_trigger;
    // The kind goes in as the variant word and selects how far and which way the door slides. All
    // doors rest at y 5.
    explicit HutLevel(std::uint32_t kind) : SyntheticLevel(3) {
        world.grounded = 1;
        declare_text("HutDoor", "MobyLink openers[10]; TriggerLink trigger; TriggerLink playerTrigger;");
        trigger = add_area({0, 0, 0}, {2, 2, 2});
        player_trigger = add_area({10, 0, 0}, {2, 2, 2});
        // The opener goes into entry 3 and entries 0 to 2 stay empty, so the door has to look past
        // empty ones to find it.
        door = place_variant("HutDoor", {0, 5, 0}, kind);
        set(door, "openers", 0x9000u, 3);
        set(door, "trigger", trigger);
        set(door, "playerTrigger", player_trigger);
        add_enemy(0x9000, {30, 0, 30});
        populate();
        put_hero({50, 0, 50});
        tick();
    }
    LevelObject& D() { return object(door); }
};

// The states are numbered unlike those of Lvl3Door: 0 is closed, 3 opening, 2 open and 1 closing.
TEST(HutDoor, SlidesByItsKindsTravelAndTurnsBackWhenTheOpenerLeaves) {
    // Kind 1 goes down 1.6 to 3.4, while kind 0 rises 2.5 to 7.5 and kind 7 rises 2.2 to 7.2.
    const struct {
        std::uint32_t kind;
        float y;
    } cases[] = {{1, 5.0f - 1.6f}, {0, 7.5f}, {7, 7.2f}};
    for (const auto& c : cases) {
        HutLevel l(c.kind);
        l.world.enemies[0].position = {0, 0, 0};
        l.tick(120);
        EXPECT_EQ(l.D().state, 2) << c.kind;
        EXPECT_FLOAT_EQ(l.D().matrix[13], c.y) << c.kind;
    }
    HutLevel l(1);
    l.world.enemies[0].position = {0, 0, 0};
    l.tick(8);
    EXPECT_EQ(l.D().state, 3);
    const float mid = l.D().matrix[13];
    EXPECT_LT(mid, 5.0f);
    EXPECT_GT(mid, 3.4f);
    l.world.enemies[0].position = {30, 0, 30};
    l.tick();
    EXPECT_EQ(l.D().state, 1);
    EXPECT_NEAR(l.D().matrix[13], mid, 0.3f);  // from where it stands
    l.tick(200);
    EXPECT_EQ(l.D().state, 0);
    EXPECT_FLOAT_EQ(l.D().matrix[13], 5.0f);
}

TEST(HutDoor, AHeldOrDeadEnemyDoesNotOpenItButTheHeroInHisTriggerDoes) {
    HutLevel l(0);
    l.world.enemies[0].position = {0, 0, 0};
    l.objects.set_uid_flag(0x9000, 1, 1);
    l.tick(20);
    EXPECT_EQ(l.D().state, 0);
    // The flag is cleared before the enemy is marked dead, so that death alone keeps the door shut
    // in the second half.
    l.objects.set_uid_flag(0x9000, 1, 0);
    l.world.enemies[0].state = EnemyState::dead;
    l.tick(20);
    EXPECT_EQ(l.D().state, 0);
    // The hero enters playerTrigger, a different area from the one the enemies use.
    l.put_hero({10, 0, 0});
    l.tick();
    EXPECT_EQ(l.D().state, 3);
}

}  // namespace

namespace {

using namespace pel;
using namespace pel::test;

TEST(Lvl3Door, AMoveTimeThatIsNoNumberStillGivesAFiniteRate) {
    // Comparisons such as t < 0.01 are false for NaN, so a lower limit written that way would let
    // it through to the division. Negative and zero times need the limit too.
    for (const float t : {std::nanf(""), -1.0f, 0.0f}) {
        DoorLevel l;
        l.set(l.door, "moveTime", t);
        l.populate();
        l.put_hero({0, 0, 5});
        l.tick(5);
        EXPECT_TRUE(std::isfinite(l.y())) << t;
        EXPECT_FLOAT_EQ(l.y(), 3.0f) << t;  // 0.01 s: open at once, and fully
    }
}

TEST(HutDoor, AStepThatIsNoNumberMovesNothing) {
    HutLevel l(0);
    // With a live opener in the trigger the door has reason to move when the odd steps arrive.
    l.world.enemies[0].position = {0, 0, 0};
    l.objects.update(l.world, std::nanf(""));
    // This step is finite but huge, so a check for NaN alone would not stop it.
    l.objects.update(l.world, 1e30f);
    EXPECT_TRUE(std::isfinite(l.D().matrix[13]));
}

}  // namespace
