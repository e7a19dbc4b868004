/*
 * Runs the buttons, column, door, bridge, statue and breakable wall of level 2 on the demo disc's
 * own data, with a fresh Temple for each test or case. The mechanisms are joined by trigger
 * counters: a pressed button or a locked column raises the door's count, and a test can also write
 * a count directly to work one mechanism alone. Nothing moves until tick(), which drops the sounds
 * of the tick before, so heard() speaks for the last tick only. Robots have to be released after a
 * first tick, since their init hides them.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/objects/level02_fixture.h"
#include "world/sound_ids.h"

namespace pel::test {
namespace {

namespace au = authoring;

// The count lives in the receiving object, not in the senders: a button that springs back has to
// take away the 1 it added.
float counter(const LevelObject& o) { return o.word_f32(kWordTriggerCounter); }
// Overwrites whatever the senders have put there, and no button or column has to move for it.
void set_counter(LevelObject& o, float v) { o.set_word_f32(kWordTriggerCounter, v); }

// Property bytes of our own for an object, laid out by its class record.
struct OwnProperties {
    // All zero, so a number read through the class record comes out as 0. The record itself stays
    // the object's own.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(64, 0);
    // The object only points at these bytes, so this struct has to outlive every later update of
    // the object.
    void attach(LevelObject& o) {
        o.properties.data = bytes.data();
        o.properties.size = bytes.size();
    }
};

TEST(Level02Button, ContainsPointsOnItsFaceWhetherFlatOrInAWall) {
    LevelObject flat;
    flat.matrix = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};  // forward row up
    LevelObject wall;  // forward row +z
    // Its forward row is (0, 0, 1), so clearing element 10 below leaves a row of zero length. Such
    // a button has no face and must contain nothing, not even its own origin.
    LevelObject broken;
    broken.matrix[10] = 0.0f;
    struct Case {
        const LevelObject* button;
        Float3 point;
        bool inside;
    };
    // On the flat button x 0.59 is inside and 0.7 outside, while 1.1 along its forward row is too
    // far off the face. The wall button is tested with the same rule turned upright, where the
    // forward distance is z.
    const Case cases[] = {
        {&flat, {0, 0.5f, 0.5f}, true},      {&flat, {0.59f, -0.9f, 0}, true}, {&flat, {0.7f, 0, 0}, false},
        {&flat, {0, 1.1f, 0}, false},        {&wall, {0, -0.4f, 0.5f}, true},  {&wall, {0.6f, 0.4f, 0.3f}, true},
        {&wall, {0.7f, 0.5f, 0.1f}, false},  {&wall, {1.0f, -0.4f, 0.2f}, false},
        {&broken, {0, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(button_contains(*c.button, c.point), c.inside)
            << c.point[0] << " " << c.point[1] << " " << c.point[2];
}

// States run 0 at rest, 1 sinking, 3 down, 2 rising. Sinking covers 0.12 in 20 ticks, or 0.006 a
// tick, and the count comes only on the tick after the bottom is reached.
TEST(Level02Button, SinksUnderTheHeroCountsWhenFullyDownAndSpringsBack) {
    Temple t;
    LevelObject& button = t.nth("Level02Button", 0);  // springs back
    LevelObject& door = t.nth("Level02TriggeredDoor");
    t.tick();
    t.put_hero(au::kL02ButtonA[0], au::kL02Floor, au::kL02ButtonA[2]);
    t.tick();
    EXPECT_EQ(button.state, 1);
    t.tick(20);
    EXPECT_EQ(button.state, 1);
    EXPECT_FLOAT_EQ(counter(door), 0.0f);
    EXPECT_NEAR(button.position()[1], au::kL02Floor - 0.12f, 1e-4f);  // fully sunk
    t.tick();
    EXPECT_EQ(button.state, 3);
    EXPECT_FLOAT_EQ(counter(door), 1.0f);
    // Staying on a button that is down must not count again on each tick.
    t.tick(5);
    EXPECT_FLOAT_EQ(counter(door), 1.0f);
    t.put_hero(0, au::kL02Floor, 0);
    t.tick();
    // The count is taken back as soon as the hero steps off, not when the button is up again.
    EXPECT_EQ(button.state, 2);
    EXPECT_FLOAT_EQ(counter(door), 0.0f);
    // 20 ticks of rising and one more to come to rest.
    t.tick(21);
    EXPECT_EQ(button.state, 0);
    EXPECT_FLOAT_EQ(button.position()[1], au::kL02Floor);
    EXPECT_FLOAT_EQ(counter(door), 0.0f);
}

TEST(Level02Button, ReleasedHalfwayItRisesAsLongAsItSankWithoutCounting) {
    Temple t;
    LevelObject& button = t.nth("Level02Button", 0);
    LevelObject& door = t.nth("Level02TriggeredDoor");
    t.put_hero(au::kL02ButtonA[0], au::kL02Floor, au::kL02ButtonA[2]);
    t.tick();
    t.tick(8);
    // Eight of 20 ticks, so 0.4 of the way.
    EXPECT_NEAR(au::kL02Floor - button.position()[1], 0.12f * 0.4f, 1e-4f);
    // The tick it is let go still counts as going down: nine ticks down, nine up.
    t.put_hero(0, au::kL02Floor, 0);
    t.tick();
    EXPECT_EQ(button.state, 2);
    EXPECT_NEAR(au::kL02Floor - button.position()[1], 0.12f * 0.45f, 1e-4f);
    t.tick(8);
    EXPECT_GT(au::kL02Floor - button.position()[1], 0.001f);
    // The ninth tick brings it level, but the state stays 2 until the tick after, just as going
    // down has one tick between arriving and counting.
    t.tick();
    EXPECT_NEAR(button.position()[1], au::kL02Floor, 1e-4f);
    EXPECT_EQ(button.state, 2);
    t.tick();
    EXPECT_EQ(button.state, 0);
    EXPECT_FLOAT_EQ(counter(door), 0.0f);
}

TEST(Level02Button, APermanentOneStaysDownAndRobotsPressButtonsToo) {
    Temple t;
    LevelObject& springy = t.nth("Level02Button", 0);
    LevelObject& permanent = t.nth("Level02Button", 1);
    LevelObject& door = t.nth("Level02TriggeredDoor");
    t.put_hero(0, au::kL02Floor, 0);
    t.tick();  // the robots' init hides them
    LevelObject& on_springy = t.bot(1);
    LevelObject& flying = t.bot(2);
    t.release(on_springy, au::kL02ButtonA[0], au::kL02ButtonA[2], kBotWaiting);
    t.release(flying, au::kL02ButtonB[0], au::kL02ButtonB[2], kBotLoaded);  // in a flinger: not a rider
    // The exact length of a press: one tick to start, 20 to sink and one to count.
    t.tick(22);
    EXPECT_EQ(springy.state, 3);
    EXPECT_EQ(permanent.state, 0);
    EXPECT_FLOAT_EQ(counter(door), 1.0f);
    t.put_hero(au::kL02ButtonB[0], au::kL02Floor, au::kL02ButtonB[2]);
    // The robot still holds the first button down, so the second press brings the door to 2.
    t.tick(22);
    EXPECT_EQ(permanent.state, 3);
    EXPECT_FLOAT_EQ(counter(door), 2.0f);
    t.put_hero(0, au::kL02Floor, 0);
    on_springy.visible = 0;  // a hidden robot weighs nothing
    // Longer than the 22 ticks that letting go and rising take, so a permanent button that did
    // spring back would be seen.
    t.tick(30);
    EXPECT_EQ(permanent.state, 3);
    EXPECT_EQ(springy.state, 0);
    EXPECT_FLOAT_EQ(counter(door), 1.0f);
}

// A robot on the column, with the hero or without him, weighs more than it needs: it
// locks down for good. (The hero alone, carried down and up again, is the level02_column
// gameplay script.)
TEST(Level02Column, LocksUnderMoreThanItsWeight) {
    // The hero's presence must change nothing in the outcome: the same speed, the same lock and a
    // count of 1, not one per rider.
    for (const bool hero : {false, true}) {
        Temple t;
        LevelObject& column = t.nth("Level02Column");
        LevelObject& door = t.nth("Level02TriggeredDoor");
        LevelObject& b = t.bot(1);
        // Riders stand 0.725 above the column's position, which is also how far it travels, so at
        // the bottom its top is where its position was at the start.
        const float top = au::kL02Column[1] + 0.725f;
        t.tick();
        t.put_hero(hero ? au::kL02Column[0] : 0.0f, hero ? top : au::kL02Floor, hero ? au::kL02Column[2] : 0.0f);
        t.release(b, au::kL02Column[0] + 0.3f, au::kL02Column[2], kBotWaiting);
        t.tick();
        // Two sub-steps per tick at the speed limit.
        EXPECT_NEAR(column.position()[1], au::kL02Column[1] - 2 * 0.024166668f, 1e-5f) << hero;
        // Even at the speed limit, about 0.048 a tick, the 0.725 takes 15 ticks, so 120 in all
        // leave plenty of time to settle.
        t.tick(119);
        const float bottom = au::kL02Column[1] - 0.725f;
        // The tolerance is wide because the column may lock slightly short of the exact bottom.
        // The riders are checked against where it really is, to 1e-4.
        EXPECT_NEAR(column.position()[1], bottom, 0.011f);
        EXPECT_EQ(column.state, 2) << hero;
        EXPECT_FLOAT_EQ(counter(door), 1.0f);
        // Its riders went down with it.
        if (hero) {
            EXPECT_NEAR(t.world.position[1], column.position()[1] + 0.725f, 1e-4f);
        }
        EXPECT_NEAR(b.position()[1], column.position()[1] + 0.725f, 1e-4f);
        // Left alone, a locked column stays.
        t.put_hero(0, au::kL02Floor, 0);
        t.put(b, 0, au::kL02Floor, 2);
        // An unlocked column would rise again once its riders are gone; this one keeps both its
        // place and its count.
        t.tick(120);
        EXPECT_NEAR(column.position()[1], bottom, 0.011f);
        EXPECT_FLOAT_EQ(counter(door), 1.0f);
    }
}

TEST(Level02TriggeredDoor, OpensAtItsCountClosesBelowAndWaitsForTheDoorway) {
    Temple t;
    LevelObject& door = t.nth("Level02TriggeredDoor");
    t.put_hero(0, au::kL02Floor, 0);
    t.tick();
    // The door needs 3, one each from the two buttons and the column. A surplus has to be cut
    // back, or one button let go would leave 3 and the door would stay open.
    set_counter(door, 4.0f);  // one more than it needs
    t.tick();
    EXPECT_EQ(door.state, 1);
    EXPECT_FLOAT_EQ(counter(door), 3.0f);  // cut back to its progress
    t.tick(20);
    EXPECT_EQ(door.state, 3);
    EXPECT_NEAR(door.position()[1], au::kL02Door[1] - 3.46f, 1e-4f);
    set_counter(door, 2.0f);  // one button let go
    t.tick();
    EXPECT_EQ(door.state, 2);
    // Half of the 20 ticks that the full 3.46 takes, so the door is halfway.
    t.tick(10);
    EXPECT_NEAR(door.position()[1], au::kL02Door[1] - 3.46f * 0.5f, 1e-3f);
    // Eight units along z from the door itself: what reverses the closing is how near he is to the
    // doorway's plane, not to the door's centre.
    t.put_hero(au::kL02Door[0] + 0.3f, au::kL02Floor, au::kL02Door[2] + 8.0f);  // in the doorway's plane
    t.tick();
    EXPECT_EQ(door.state, 1);
    // The count is still 2, so the door keeps wanting to close while the hero keeps it open. It
    // may dip by a single tick's travel, 0.05 of 3.46, which is the tolerance below.
    for (int i = 0; i < 30; ++i) {  // it never closes on him
        t.tick();
        EXPECT_NE(door.state, 0);
        EXPECT_LT(door.position()[1], au::kL02Door[1] - 3.46f * 0.5f);
    }
    EXPECT_NEAR(door.position()[1], au::kL02Door[1] - 3.46f, 3.46f * 0.05f + 1e-4f);
    t.put_hero(0, au::kL02Floor, 0);
    t.tick(22);
    EXPECT_EQ(door.state, 0);
    EXPECT_NEAR(door.position()[1], au::kL02Door[1], 1e-4f);

    OwnProperties none;  // progress 0: it opens at once
    // The same door as before, now closed and reading zeros for its properties. It needs no count
    // at all, so the first tick starts it opening.
    LevelObject& open = t.nth("Level02TriggeredDoor");
    none.attach(open);
    t.tick();
    EXPECT_EQ(open.state, 1);
}

TEST(Level02ExpandableBridge, ExtendsItsLengthThenSettlesOntoTheLedge) {
    Temple t;
    LevelObject& bridge = t.nth("Level02ExpandableBridge");
    t.tick(5);
    EXPECT_EQ(bridge.state, 0);
    // A count of 1 is enough. The first tick only changes the state, and the extension starts to
    // grow on the one after.
    set_counter(bridge, 1.0f);
    t.tick();
    EXPECT_EQ(bridge.state, 1);
    t.tick();
    EXPECT_GT(bridge.word_f32(0), 0.0f);
    int ticks = 0;
    // The limit turns a bridge that never arrives into a failed assertion instead of an endless
    // loop.
    while (bridge.state != 4 && ticks < 2000) {
        t.tick();
        ++ticks;
    }
    ASSERT_EQ(bridge.state, 4);
    EXPECT_FLOAT_EQ(bridge.word_f32(0), au::kL02BridgeLength);  // the status line's word 0
    EXPECT_NEAR(bridge.position()[0], au::kL02Bridge[0] + au::kL02BridgeLength, 1e-4f);
    EXPECT_NEAR(bridge.position()[1], au::kL02Floor, 1e-4f);
    EXPECT_NEAR(bridge.position()[2], au::kL02Bridge[2], 1e-4f);
    // Compared exactly, without a tolerance: in state 4 the bridge must not creep at all.
    const Float3 rest = bridge.position();
    t.tick(10);
    EXPECT_EQ(bridge.position(), rest);
}

TEST(Level02ExpandableBridge, ANaNLengthKeepsItExtending) {
    Temple t;
    LevelObject& bridge = t.nth("Level02ExpandableBridge");
    ASSERT_NE(bridge.properties.class_record, nullptr);
    const ClassProperty* length = bridge.properties.class_record->find_property("maxBridgeLength");
    ASSERT_NE(length, nullptr);
    // Patched in a copy because the loaded level is shared by all tests, and a length changed in
    // place would spoil the other bridge test.
    std::vector<std::uint8_t> bytes(bridge.properties.data, bridge.properties.data + bridge.properties.size);
    ASSERT_LE(length->offset + 4u, bytes.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(bytes.data() + length->offset, &nan, 4);
    bridge.properties.data = bytes.data();
    // Shows that the patch is what the bridge will read; without this the loop below could pass on
    // the real length.
    ASSERT_TRUE(std::isnan(bridge.properties.get_float("maxBridgeLength")));

    set_counter(bridge, 1.0f);
    t.tick();
    EXPECT_EQ(bridge.state, 1);
    float extension = 0.0f;
    // Every comparison with NaN is false, so the end is never reached. What must not happen is the
    // NaN getting into the extension, and from there into the matrix.
    for (int i = 0; i < 60; ++i) {
        t.tick();
        ASSERT_EQ(bridge.state, 1) << i;
        ASSERT_TRUE(std::isfinite(bridge.word_f32(0))) << i;
        EXPECT_GE(bridge.word_f32(0), extension) << i;
        extension = bridge.word_f32(0);
    }
    EXPECT_GT(extension, 0.0f);
    for (float m : bridge.matrix) EXPECT_TRUE(std::isfinite(m));
}

TEST(Level02Statue, ItsHalvesSlideApartOnceItsCountIsReached) {
    Temple t;
    LevelObject& statue = t.nth("Level02Statue");
    LevelObject& left = t.nth("Level02StatueHalf", 0);
    LevelObject& right = t.nth("Level02StatueHalf", 1);
    t.tick();
    set_counter(statue, 1.0f);
    t.tick();
    EXPECT_EQ(statue.state, 1);
    EXPECT_EQ(t.heard(kSoundStatueOpens), 1u);
    // The halves move 0.011 a tick, so 100 ticks give 1.1. The whole 2.168 takes 198, which the
    // next 100 cover, and the slide must stop at exactly that width.
    t.tick(100);
    EXPECT_NEAR(statue.word_f32(1), 100 * 0.011f, 1e-4f);  // the status line's word 1
    t.tick(100);
    EXPECT_EQ(statue.state, 3);
    EXPECT_FLOAT_EQ(statue.word_f32(1), 2.168f);
    EXPECT_NEAR(left.position()[0], au::kL02StatueLeft[0] - 2.168f, 1e-4f);
    EXPECT_NEAR(right.position()[0], au::kL02StatueRight[0] + 2.168f, 1e-4f);
    // The sound belongs to the tick on which the statue starts to open and is not repeated on
    // arrival.
    EXPECT_EQ(t.heard(kSoundStatueOpens), 0u);
}

TEST(Level02WallPiece, ABerryBlastNearbyBreaksItWithItsNeighbours) {
    struct Case {
        const char* source;
        float distance;  // from the first piece's centre; the blast's radius is 0.5
        bool breaks;
    };
    // Reach is the blast's 0.5 plus roughly the piece's own size: 1.45 from the centre breaks it
    // and 1.6 does not. The crate's blast is far closer and still does nothing, because the source
    // is checked as well as the distance.
    for (const Case& c : {Case{"ExplodeBerry", 1.45f, true}, Case{"ExplodeBerry", 1.6f, false},
                          Case{"CrateExplosive", 0.5f, false}}) {
        Temple t;
        t.tick();
        LevelObject* pieces[3] = {&t.nth("Level02WallPiece", 0), &t.nth("Level02WallPiece", 1),
                                  &t.nth("Level02WallPiece", 2)};
        EXPECT_EQ(pieces[0]->solid, 1);
        const Float3 centre = t.objects.object_centre(*pieces[0]);
        // Queued before the tick, since the next update is what hands these blasts to the objects.
        t.objects.next_blasts.push_back(
            {centre[0], centre[1], centre[2] + c.distance, 0.5f, hash_name(c.source)});
        t.tick();
        for (LevelObject* p : pieces) {
            EXPECT_EQ(p->state, c.breaks ? 1 : 0) << c.source << c.distance;
            EXPECT_EQ(p->solid, c.breaks ? 0 : 1);
        }
        // One sound for the wall, although three pieces break.
        EXPECT_EQ(t.heard(kSoundBreak), c.breaks ? 1u : 0u);
        if (!c.breaks) continue;
        // Thrown away from the blast and up, then gone after 1.6 s.
        EXPECT_LT(pieces[0]->word_f32(2), -3.9f);
        t.tick();
        EXPECT_GT(pieces[0]->position()[1], centre[1]);
        // 1.6 s is 48 ticks: the tick above and these 47 leave the pieces still there, and the one
        // that follows removes them.
        t.tick(47);
        EXPECT_EQ(pieces[0]->active, 1);
        t.tick();
        for (LevelObject* p : pieces) EXPECT_EQ(p->active, 0);
    }
}

TEST(Level02WallCutscene, OnePieceBrokenBreaksAllItsShrapnel) {
    Temple t;
    t.tick();
    LevelObject& first = t.nth("Level02WallPiece", 0);
    LevelObject& last = t.nth("Level02WallPiece", 2);
    // Set by hand in place of a blast, so the neighbours are intact and only the cutscene can
    // break them.
    first.state = 1;
    first.set_word_f32(1, 7.0f);  // its own flight, left as it is
    t.tick();
    EXPECT_EQ(t.nth("Level02WallCutscene").state, 2);
    EXPECT_EQ(last.state, 1);
    EXPECT_EQ(last.solid, 0);
    // Thrown from the cutscene's own position (6, 30, -18).
    EXPECT_GT(last.word_f32(0), 0.0f);
    // One tick of falling takes a little off the 7. A piece thrown a second time would have had
    // this speed replaced.
    EXPECT_GT(first.word_f32(1), 6.0f);
}

// The whole level: the robots fill both ports (one by the flinger's ledge), the
// statue opens and the bridge comes out; the hero on one button with robots on
// the other and on the column opens the door.
TEST(Level02, RobotsAndTheHeroOpenTheWay) {
    Temple t;
    t.wake();
    LevelObject& door = t.nth("Level02TriggeredDoor");
    // The door's three counts come from the hero on button B, robot 1 on button A and robot 2 on
    // the column.
    t.put_hero(au::kL02ButtonB[0], au::kL02Floor, au::kL02ButtonB[2]);
    t.release(t.bot(1), au::kL02ButtonA[0], au::kL02ButtonA[2], kBotWaiting);
    t.release(t.bot(2), au::kL02Column[0], au::kL02Column[2], kBotWaiting);
    t.command(0x40);  // they wait where they stand
    // Long enough for the slowest part, the column, to lock and for the door to open fully after
    // it.
    t.tick(120);
    EXPECT_EQ(t.nth("Level02Column").state, 2);
    EXPECT_FLOAT_EQ(counter(door), 3.0f);
    EXPECT_EQ(door.state, 3);

    // Two robots land on the ledge by port B and walk in.
    for (std::size_t i : {0u, 3u}) {
        LevelObject& b = t.bot(i);
        t.release(b, 0, 0, kBotFlying);
        gorbubot_pick_target(t.objects, t.world, b, {au::kL02PortB[0] - 2.0f, au::kL02Floor, 0.5f * i});
    }
    // Three seconds for the flight and the walk. The filled port sets the bridge going, and it is
    // still extending when checked.
    t.tick(90);
    EXPECT_EQ(t.nth("GorbuBotPort", 1).state, 1);
    EXPECT_EQ(t.nth("Level02ExpandableBridge").state, 1);
}

}  // namespace
}  // namespace pel::test
