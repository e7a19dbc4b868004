/*
 * Drives the mechanism set through levels built in memory and checks cranks, lifts, elevators,
 * ziplines, the cutscene trigger, the walker and drawing. A level builder adds classes,
 * placements, paths and areas; `setup` turns them into records, and input and update steps then
 * move those records and the hero in a `World`. Input is handled before the update within a tick,
 * so a mechanism must have been found near the hero by an earlier update before a button can take
 * it. The fixtures therefore build the level first, set it up next and place the hero last. Raw
 * property bytes carry the links between objects, and the byte offsets used here must match those
 * the set reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "formats/name_hash.h"
#include "mechanisms/mechanism_set.h"
#include "scene/draw_list.h"
#include "tests/scene/skin_test_models.h"
#include "world/world.h"

namespace pel {
namespace {

// An unrotated placement. The translation sits in elements 12 to 14, so `current[13]` in the tests
// below is a height and `current[14]` a position along z.
Mat4 at(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Stores the word low byte first, so 0x1d97b38f becomes 8f b3 97 1d. The buffer grows if it is too
// short, so a test of short properties must write inside the size it asked for, or that size is
// lost.
void put_word(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t word) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = std::uint8_t(word >> (8 * i));
}
void put_float(std::vector<std::uint8_t>& bytes, std::size_t offset, float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    put_word(bytes, offset, word);
}
// Gives the bit pattern of the float, not its rounded value, for path data that is held as words.
std::uint32_t float_word(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// A level built in memory: classes by id, placements, paths and sphere areas.
struct LevelBuilder {
    LevelData level;
    // Placements, paths and areas draw from this one counter, so no two share an id. It starts
    // above 0, which leaves 0 free to mean no link.
    std::uint32_t next_uid = 0x100;

    // Finds the class or adds it, so placing the same class again reuses its entry.
    std::uint32_t class_index(std::uint32_t class_id) {
        for (std::size_t i = 0; i < level.content.classes.size(); ++i)
            if (level.content.classes[i].class_id == class_id) return static_cast<std::uint32_t>(i);
        LevelClass c;
        c.class_id = class_id;
        level.content.classes.push_back(c);
        return static_cast<std::uint32_t>(level.content.classes.size() - 1);
    }
    // The reference leads into a vector and may dangle after the next `place`. Fill in the
    // properties first, and copy the uid if it is needed later.
    LevelInstance& place(std::uint32_t class_id, const Mat4& matrix, std::size_t property_size,
                         std::uint32_t model_id = 0) {
        LevelInstance instance;
        instance.class_index = class_index(class_id);
        instance.uid = next_uid;
        next_uid += 0x10;
        instance.transform = matrix;
        instance.model_id = model_id;
        instance.properties.assign(property_size, 0);
        level.content.instances.push_back(std::move(instance));
        return level.content.instances.back();
    }
    std::uint32_t path(std::vector<Float3> points, std::vector<std::uint32_t> data = {}) {
        LevelPath p;
        p.id = next_uid;
        next_uid += 0x10;
        p.points = std::move(points);
        p.point_data = std::move(data);
        // Gives each point a data word: missing ones become 0 and surplus ones are dropped.
        p.point_data.resize(p.points.size(), 0);
        level.content.paths.push_back(p);
        return p.id;
    }
    std::uint32_t sphere(const Float3& c, float r) {
        LevelArea a;
        a.id = next_uid;
        next_uid += 0x10;
        a.shape = kAreaSphere;
        // The matrix takes a unit sphere to radius r around c, and the inverse takes a world point
        // back. For c = (10, 0, 0) and r = 2, x = 10 maps to 10 / 2 - 5 = 0, the centre, and x =
        // 12 maps to 1, the surface. The radius must not be 0.
        a.matrix = {r, 0, 0, 0, 0, r, 0, 0, 0, 0, r, 0, c[0], c[1], c[2], 1};
        a.inverse = {1 / r, 0, 0, 0, 0, 1 / r, 0, 0, 0, 0, 1 / r, 0, -c[0] / r, -c[1] / r, -c[2] / r, 1};
        level.content.areas.push_back(a);
        return a.id;
    }
};

// Runs whole ticks of input then update, as the level loop does.
void run_ticks(MechanismSet& set, World& world, int ticks, std::uint32_t held = 0, std::uint32_t pressed_first = 0) {
    for (int i = 0; i < ticks; ++i) {
        PadEdges pad;
        // `held` is down on each tick, while `pressed_first` is down, and counted as newly
        // pressed, on the first tick alone.
        pad.pad.buttons = held | (i == 0 ? pressed_first : 0);
        pad.pressed = i == 0 ? pressed_first : 0;
        set.handle_input(pad, world);
        set.update(world, 1.0f / 30.0f);
    }
}

TEST(MechanismSetup, BuildsRecordsAndDropsUnusablePlacements) {
    LevelBuilder b;
    LevelInstance& crank = b.place(kClassBoltCrank, at(0, 0, 0), 0);
    // Copied now because the next placement may move the vector that `crank` refers to.
    const std::uint32_t crank_uid = crank.uid;
    LevelInstance& lift = b.place(kClassCrankLift, at(5, 1, 0), 4);
    lift.type_word = 0x1d97b38f;
    put_word(lift.properties, 0, crank_uid);
    b.place(kClassCrankLift, at(5, 1, 0), 4).type_word = 0x12345678;  // not in the table
    b.place(kClassCrankLift, at(5, 1, 0), 2).type_word = 0x1d97b38f;  // properties too short
    const std::uint32_t two = b.path({{0, 0, 0}, {0, 10, 0}});
    const std::uint32_t three = b.path({{0, 0, 0}, {0, 5, 0}, {0, 10, 0}});
    // Just one of the six elevators placed here survives: a duration must be positive and finite,
    // and the three-point path below is refused although its duration is fine.
    for (float duration : {2.0f, 0.0f, -1.0f, INFINITY, NAN}) {
        LevelInstance& e = b.place(kClassElevator, at(9, 9, 9), 48);
        put_word(e.properties, 0, two);
        put_float(e.properties, 4, duration);
    }
    LevelInstance& e3 = b.place(kClassElevator, at(0, 0, 0), 48);
    put_word(e3.properties, 0, three);
    put_float(e3.properties, 4, 2.0f);
    b.place(kClassPlanetTerminal, at(1, 2, 3), 0);
    // Ziplines: a usable one, a short one, one naming no path, one with short properties.
    const std::uint32_t long_path = b.path({{0, 5, 0}, {3, 5, 0}, {20, 0, 0}});
    const std::uint32_t short_path = b.path({{0, 5, 0}, {2, 5, 0}});
    // The usable path is 20 long in x, the short one 2, and the third id belongs to no path. One
    // zipline remains.
    for (std::uint32_t path : {long_path, short_path, 0xdeadu}) put_word(b.place(kClassZipline, at(0, 0, 0), 56).properties, 32, path);
    // The path word at bytes 32 to 35 fits in 40 bytes, yet the placement is dropped because its
    // properties are shorter than the 56 used above.
    put_word(b.place(kClassZipline, at(0, 0, 0), 40).properties, 32, long_path);
    // A walker whose stop path names nothing is left out.
    put_word(b.place(kClassWalker, at(0, 0, 0), 200).properties, 144, 0xbeef);
    LevelInstance& trigger = b.place(kClassCutsceneTrigger, at(0, 0, 0), 96);
    // No area has id 7 or 8. `setup` still takes the ids over as they are.
    put_word(trigger.properties, 84, 7);
    put_word(trigger.properties, 88, 8);
    // A crank listed by an Lvl3Platform is never a mechanism.
    LevelInstance& member = b.place(kClassBoltCrank, at(0, 0, 0), 0);
    const std::uint32_t member_uid = member.uid;
    put_word(b.place(hash_name("Lvl3Platform"), at(0, 0, 0), 316).properties, 240, member_uid);

    ActorAssets assets;
    MechanismSet set;
    // A leftover value that `setup` must reset to -1, since it could point past the new list.
    set.nearest_mechanism = 3;
    std::string error = "stale";
    // Dropped placements do not make `setup` fail; it returns true and clears the old error text.
    ASSERT_TRUE(set.setup(b.level, assets, &error));
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(set.mechanisms.size(), 4u);  // crank, lift, one elevator, terminal
    EXPECT_EQ(set.mechanisms[0].kind, kMechBoltCrank);
    // The crank was placed at height 0 and is raised by 0.25 during setup.
    EXPECT_FLOAT_EQ(set.mechanisms[0].current[13], 0.25f);
    EXPECT_FLOAT_EQ(set.mechanisms[0].duration, 16.667f);
    EXPECT_EQ(set.mechanisms[1].kind, kMechCrankLift);
    EXPECT_FLOAT_EQ(set.mechanisms[1].height, 21.0f);
    EXPECT_EQ(set.mechanisms[1].driver_uid, crank_uid);
    EXPECT_EQ(set.mechanisms[2].kind, kMechElevator);
    EXPECT_EQ(set.mechanisms[2].reverse, 1);
    // The height comes from the path's first point, not from the 9 of the placement.
    EXPECT_FLOAT_EQ(set.mechanisms[2].current[13], 0.0f);
    EXPECT_EQ(set.mechanisms[3].kind, kMechPlanetTerminal);
    ASSERT_EQ(set.ziplines.size(), 1u);
    // The length is the straight line between the end points, 20 across and 5 down, about 20.62.
    // Going by way of the middle point would give about 20.72.
    EXPECT_FLOAT_EQ(set.ziplines[0].length, std::sqrt(400.0f + 25.0f));
    EXPECT_EQ(set.trigger_area_a, 7u);
    EXPECT_EQ(set.trigger_area_b, 8u);
    EXPECT_EQ(set.nearest_mechanism, -1);
    // The set keeps the address of the level and not a copy, so the level must outlive it.
    EXPECT_EQ(set.level, &b.level);
}

// Mechanism 0 is the crank, 1 the lift it drives and 2 a lift with no driver. The set points into
// `b`, so do not copy or move a fixture. The hero stands 1.5 from the crank, within reach.
struct CrankFixture {
    LevelBuilder b;
    ActorAssets assets;
    MechanismSet set;
    World world;
    std::uint32_t crank_uid = 0;

    CrankFixture() {
        crank_uid = b.place(kClassBoltCrank, at(0, 0, 0), 0).uid;
        LevelInstance& lift = b.place(kClassCrankLift, at(10, 2, 0), 4);
        lift.type_word = 0xf3261183;  // rises 3
        put_word(lift.properties, 0, crank_uid);
        // Its driver word stays 0, a uid that the builder does not hand out.
        b.place(kClassCrankLift, at(20, 2, 0), 4).type_word = 0xf3261183;  // driven by nothing
        set.setup(b.level, assets, nullptr);
        world.position = {1.5f, 0, 0};
    }
};

TEST(MechanismCrank, TurningRaisesTheLiftAtTheCrankRate) {
    CrankFixture f;
    // One tick without buttons lets the update find the nearest mechanism; a press on the first
    // tick would come before that.
    run_ticks(f.set, f.world, 1);
    ASSERT_EQ(f.set.nearest_mechanism, 0);
    EXPECT_EQ(f.set.prompt_text(false), "F  Use bolt crank");
    // The jump button does not take the crank.
    run_ticks(f.set, f.world, 1, 0, 0x4000);
    EXPECT_EQ(f.set.crank_in_use, -1);
    run_ticks(f.set, f.world, 1, 0, 0x8000);
    ASSERT_EQ(f.set.crank_in_use, 0);
    EXPECT_EQ(f.world.move_state, kMoveScriptedUse);
    EXPECT_EQ(f.world.scripted_clip, 21u);
    // No stick and no wrench: clip 23, no progress.
    run_ticks(f.set, f.world, 30);
    EXPECT_EQ(f.world.scripted_clip, 23u);
    EXPECT_FLOAT_EQ(f.set.mechanisms[0].progress, 0.0f);
    // Full input: 1/16.667 of the way per second.
    run_ticks(f.set, f.world, 60, 0x8000);
    EXPECT_EQ(f.world.scripted_clip, 22u);
    const float progress = f.set.mechanisms[0].progress;
    EXPECT_NEAR(progress, 2.0f / 16.667f, 2e-3f);
    EXPECT_NEAR(f.set.mechanisms[1].current[13], 2.0f + progress * 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(f.set.mechanisms[2].current[13], 2.0f);
    // The hero is held at the handle, 1.24 from the crank.
    const float dx = f.world.position[0], dz = f.world.position[2];
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1.24f, 0.02f);
    // Turn to the end: the crank is done and sinks, the lift is at the top.
    run_ticks(f.set, f.world, 30 * 16, 0x8000);
    EXPECT_EQ(f.set.mechanisms[0].done, 1);
    EXPECT_EQ(f.set.crank_in_use, -1);
    EXPECT_EQ(f.world.move_state, kMoveFall);
    EXPECT_FLOAT_EQ(f.set.mechanisms[0].current[13], -0.25f);
    EXPECT_EQ(f.set.mechanisms[1].done, 1);
    EXPECT_FLOAT_EQ(f.set.mechanisms[1].current[13], 5.0f);
    EXPECT_EQ(f.set.nearest_mechanism, -1);
}

TEST(MechanismCrank, ReleaseButtonsEndTheTurn) {
    for (std::uint32_t button : {0x1000u, 0x2000u, 0x4000u}) {
        CrankFixture f;
        run_ticks(f.set, f.world, 1);
        // This button both takes the crank and, on a later press, lets go of it, so the first
        // round of the loop tests the same button twice.
        run_ticks(f.set, f.world, 1, 0, 0x1000);
        ASSERT_EQ(f.set.crank_in_use, 0);
        run_ticks(f.set, f.world, 1, 0, button);
        EXPECT_EQ(f.set.crank_in_use, -1) << button;
        EXPECT_EQ(f.world.move_state, kMoveFall);
    }
}

TEST(MechanismSet, BadStepsChangeNothing) {
    CrankFixture f;
    f.set.zipline_cooldown = 0.5f;
    // Zero, negative and NaN steps are refused, and so is 0.06, though the normal step of about
    // 0.033 is accepted. The hero stands within reach of the crank, so a step that did run would
    // set `nearest_mechanism`.
    for (float dt : {0.0f, 0.06f, NAN, -0.01f}) {
        f.set.update(f.world, dt);
        EXPECT_EQ(f.set.nearest_mechanism, -1);
        EXPECT_FLOAT_EQ(f.set.zipline_cooldown, 0.5f);
    }
}

TEST(MechanismSet, NearestCandidates) {
    LevelBuilder b;
    // From the origin the cranks are 2 and 1 away and the terminal 7.5, so all compete and the
    // second crank wins. From z = 6 the terminal is 1.5 away and the cranks more than 6.
    b.place(kClassBoltCrank, at(2.0f, 0, 0), 0);
    b.place(kClassBoltCrank, at(-1.0f, 0, 0), 0);
    b.place(kClassPlanetTerminal, at(0, 0, 7.5f), 0);
    ActorAssets assets;
    MechanismSet set;
    set.setup(b.level, assets, nullptr);
    World world;
    world.position = {0, 0, 0};
    set.update(world, 1.0f / 30.0f);
    EXPECT_EQ(set.nearest_mechanism, 1);  // the nearer crank
    world.position = {0, 0, 6.0f};
    set.update(world, 1.0f / 30.0f);
    EXPECT_EQ(set.nearest_mechanism, 2);  // terminal reach is 8
    EXPECT_EQ(set.prompt_text(true), "Y  Planet select");
    PadEdges pad;
    // Only the press edge is set, not the held buttons. The button that takes a crank does nothing
    // at a terminal.
    pad.pressed = 0x8000;
    set.handle_input(pad, world);
    EXPECT_EQ(set.planet_select_requested, 0);
    pad.pressed = 0x1000;
    set.handle_input(pad, world);
    EXPECT_EQ(set.planet_select_requested, 1);
    // The request lasts for one call: the next call without a press sets it back to 0.
    pad.pressed = 0;
    set.handle_input(pad, world);
    EXPECT_EQ(set.planet_select_requested, 0);
}

// The cable runs from z = 0 to z = 20 at height 5, and the hero stands near its start, 1.5 below
// it. The update at the end is needed to fill in `nearest_zipline` before the first press.
struct ZiplineFixture {
    LevelBuilder b;
    ActorAssets assets;
    MechanismSet set;
    World world;
    ZiplineFixture() {
        const std::uint32_t path = b.path({{0, 5, 0}, {0, 5, 20}});
        put_word(b.place(kClassZipline, at(0, 0, 0), 56).properties, 32, path);
        set.setup(b.level, assets, nullptr);
        world.position = {0, 3.5f, 1.0f};
        set.update(world, 1.0f / 30.0f);
    }
};

TEST(MechanismZipline, CarriesTheHeroFromEndToEnd) {
    ZiplineFixture f;
    ASSERT_EQ(f.set.nearest_zipline, 0);
    EXPECT_EQ(f.set.prompt_text(false), "Space  Grab wrench zipline");
    run_ticks(f.set, f.world, 1, 0, 0x4000);
    ASSERT_EQ(f.set.zipline_ridden, 0);
    EXPECT_EQ(f.world.move_state, kMoveScripted);
    EXPECT_EQ(f.world.scripted_clip, 32u);
    // The grab takes time. Within these ticks the hero is drawn back from z = 1 to the cable's
    // start and hangs at 5 - 1.5 = 3.5.
    run_ticks(f.set, f.world, 14);
    EXPECT_NEAR(f.world.position[2], 0.0f, 0.01f);  // hung on at the start
    EXPECT_NEAR(f.world.position[1], 3.5f, 0.01f);
    int ticks = 0;
    // The cap keeps a ride that does not finish from hanging the test.
    while (f.set.zipline_ridden >= 0 && ticks < 600) {
        run_ticks(f.set, f.world, 1);
        ++ticks;
    }
    EXPECT_EQ(f.set.zipline_ridden, -1);
    // The ride ends at 18, which is 2 short of the cable's 20. The hero keeps his speed of 9 along
    // the cable and starts to fall with no upward speed.
    EXPECT_NEAR(f.world.position[2], 18.0f, 1e-3f);
    EXPECT_EQ(f.world.move_state, kMoveFall);
    EXPECT_FLOAT_EQ(f.world.velocity[1], 0.0f);
    EXPECT_NEAR(f.world.velocity[2], 9.0f, 1e-3f);
    EXPECT_FLOAT_EQ(f.set.zipline_cooldown, 1.0f);
}

TEST(MechanismZipline, JumpOffAndCooldown) {
    ZiplineFixture f;
    run_ticks(f.set, f.world, 1, 0, 0x4000);
    run_ticks(f.set, f.world, 20);
    // A second press while riding lets go with an upward speed of 6, unlike the ride's own end,
    // which gives 0.
    run_ticks(f.set, f.world, 1, 0, 0x4000);
    EXPECT_EQ(f.set.zipline_ridden, -1);
    EXPECT_FLOAT_EQ(f.world.velocity[1], 6.0f);
    // Back at the start: a grab within the cooldown is ignored.
    f.world.position = {0, 3.5f, 1.0f};
    f.world.move_state = kMoveIdle;
    // The hero was moved by hand, so an update must find the zipline again. The ignored grab that
    // follows is then due to the cooldown.
    f.set.update(f.world, 1.0f / 30.0f);
    run_ticks(f.set, f.world, 1, 0, 0x4000);
    EXPECT_EQ(f.set.zipline_ridden, -1);
    // 30 ticks are the 1 second of cooldown, so from here it is swimming alone that blocks the
    // grab. Clearing the flag makes the same press work.
    run_ticks(f.set, f.world, 30);
    f.world.swimming = 1;
    run_ticks(f.set, f.world, 1, 0, 0x4000);
    EXPECT_EQ(f.set.zipline_ridden, -1);
    f.world.swimming = 0;
    run_ticks(f.set, f.world, 1, 0, 0x4000);
    EXPECT_EQ(f.set.zipline_ridden, 0);
}

TEST(MechanismElevator, TravelsBetweenItsPoints) {
    LevelBuilder b;
    const std::uint32_t path = b.path({{0, 0, 0}, {0, 10, 0}});
    LevelInstance& e = b.place(kClassElevator, at(0, 0, 0), 48);
    put_word(e.properties, 0, path);
    put_float(e.properties, 4, 2.0f);
    // Byte 37 chooses the direction of the first trip, which is why the lift heads for height 10.
    e.properties[37] = 1;  // first trip from A to B
    ActorAssets assets;
    MechanismSet set;
    set.setup(b.level, assets, nullptr);
    World world;
    // The hero is far off, so the trip cannot be due to a rider.
    world.position = {50, 0, 0};
    // No collision faces and byte 38 = 0: it runs by itself.
    run_ticks(set, world, 30);
    EXPECT_NEAR(set.mechanisms[0].current[13], 5.0f, 1e-4f);  // half the trip: half the height
    // The trip takes 2 seconds, or 60 ticks. 30 are spent, so a cap of 40 more leaves room for
    // rounding while still failing if the lift does not arrive.
    for (int i = 0; i < 40 && !set.mechanisms[0].done; ++i) run_ticks(set, world, 1);
    EXPECT_FLOAT_EQ(set.mechanisms[0].current[13], 10.0f);
    EXPECT_EQ(set.mechanisms[0].moving, 0);
    // On arrival the direction flips at once, before the next trip starts.
    EXPECT_EQ(set.mechanisms[0].reverse, 1);
    run_ticks(set, world, 1);  // starts back at once
    EXPECT_EQ(set.mechanisms[0].moving, 1);
    for (int i = 0; i < 70 && set.mechanisms[0].moving; ++i) run_ticks(set, world, 1);
    EXPECT_FLOAT_EQ(set.mechanisms[0].current[13], 0.0f);
    EXPECT_EQ(set.mechanisms[0].reverse, 0);
}

TEST(MechanismElevator, StartsUnderTheHeroAndCarriesHim) {
    LevelBuilder b;
    const std::uint32_t path = b.path({{0, 0, 0}, {0, 6, 0}});
    // The last argument is the model id, which ties the placement to the collision model made
    // below.
    LevelInstance& e = b.place(kClassElevator, at(0, 0, 0), 48, 40);
    put_word(e.properties, 0, path);
    put_float(e.properties, 4, 1.0f);
    e.properties[37] = 1;
    e.properties[38] = 1;  // waits for a rider
    ActorAssets assets;
    auto model = std::make_shared<MechanismModel>();
    model->model_id = 40;
    // A flat platform of 4 by 4. The corner order 0, 2, 1 and 0, 3, 2 makes both triangles face
    // upward; 0, 1, 2 would face down.
    model->collision.vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    ColFace f1, f2;
    f1.indices[0] = 0, f1.indices[1] = 2, f1.indices[2] = 1;
    f2.indices[0] = 0, f2.indices[1] = 3, f2.indices[2] = 2;
    model->collision.faces = {f1, f2};
    assets.mechanism_models.push_back(model);
    MechanismSet set;
    set.setup(b.level, assets, nullptr);
    World world;
    world.position = {5, 0, 0};
    run_ticks(set, world, 10);
    EXPECT_EQ(set.mechanisms[0].moving, 0);  // nobody on it
    // Half a unit from the middle is well inside the platform's -2 to 2. One tick is enough both
    // to notice the rider and to start.
    world.position = {0.5f, 0, 0};
    run_ticks(set, world, 1);
    EXPECT_EQ(set.mechanisms[0].hero_on, 1);
    EXPECT_EQ(set.mechanisms[0].moving, 1);
    for (int i = 0; i < 40 && set.mechanisms[0].moving; ++i) run_ticks(set, world, 1);
    EXPECT_FLOAT_EQ(set.mechanisms[0].current[13], 6.0f);
    EXPECT_NEAR(world.position[1], 6.0f, 1e-4f);  // carried up with it
    // Its collision went to the World's mesh.
    const RayHit hit = world.collision.ray_cast({0, 7, 0}, {0, 5, 0});
    EXPECT_TRUE(hit.hit);
}

TEST(MechanismCutscene, FiresOnceAfterAreaAThenB) {
    LevelBuilder b;
    const std::uint32_t a = b.sphere({0, 0, 0}, 2);
    const std::uint32_t area_b = b.sphere({10, 0, 0}, 2);
    LevelInstance& t = b.place(kClassCutsceneTrigger, at(0, 0, 0), 96);
    put_word(t.properties, 84, a);
    put_word(t.properties, 88, area_b);
    ActorAssets assets;
    MechanismSet set;
    set.setup(b.level, assets, nullptr);
    World world;
    // The hero starts in the second area, 10 from the first, so the spheres of radius 2 do not
    // overlap.
    world.position = {10, 0, 0};
    set.update(world, 1.0f / 30.0f);
    EXPECT_TRUE(set.pending_movie.empty());  // B before A counts nothing
    world.position = {0, 0, 0};
    set.update(world, 1.0f / 30.0f);
    world.position = {10, 0, 0};
    set.update(world, 1.0f / 30.0f);
    EXPECT_EQ(set.pending_movie, "/VID/L01/01B.BIK");
    EXPECT_EQ(set.movie_triggered, 1);
    // Emptied by hand, so that a second firing would show up as a new path when the same route is
    // walked again.
    set.pending_movie.clear();
    world.position = {0, 0, 0};
    set.update(world, 1.0f / 30.0f);
    world.position = {10, 0, 0};
    set.update(world, 1.0f / 30.0f);
    EXPECT_TRUE(set.pending_movie.empty());
}

// A walker on a straight walkway along +z: stops at z = 0, 10, 20, ... 110.
struct WalkerFixture {
    LevelBuilder b;
    ActorAssets assets;
    MechanismSet set;
    World world;
    std::vector<std::uint32_t> areas;
    std::uint32_t action_uid = 0;
    std::uint32_t crank_uid = 0;

    explicit WalkerFixture(bool jump = false, bool mismatched = false) {
        std::vector<Float3> left, right, stops;
        std::vector<std::uint32_t> heights;
        // 23 points, 5 apart, reach z = 110. Stops are 10 apart, so stop k lies beside point 2k.
        for (int i = 0; i <= 22; ++i) {
            left.push_back({-1, 0, 5.0f * i});
            right.push_back({1, 0, 5.0f * i});
            // The word 2.0 at point 1 marks a jump at z = 5, between stops 0 and 1. Only the left
            // side carries it.
            heights.push_back(jump && i == 1 ? float_word(2.0f) : 0);
        }
        // Leaves 22 points on the right against 23 on the left.
        if (mismatched) right.pop_back();
        for (int k = 0; k < 12; ++k) stops.push_back({0, 0, 10.0f * k});
        const std::uint32_t p1 = b.path(left, heights);
        const std::uint32_t p2 = b.path(right);
        const std::uint32_t stop_path = b.path(stops);
        // The areas lie at x = 30, away from the walkway, so the hero enters one only when a test
        // puts him there. There are 11, one for each stop but the last.
        for (int k = 0; k < 11; ++k) areas.push_back(b.sphere({30, 0, 10.0f * k}, 1));
        const std::uint32_t action_area = b.sphere({-30, 0, 0}, 1);
        LevelInstance& action = b.place(kClassActionObject, at(0, 0, 0), 4);
        put_word(action.properties, 0, action_area);
        action_uid = action.uid;
        // Placed far from the hero's positions so that he does not come near it. It is the first
        // mechanism in the list.
        crank_uid = b.place(kClassBoltCrank, at(100, 0, 100), 0).uid;
        LevelInstance& w = b.place(kClassWalker, at(0, 0, 0), 200);
        put_word(w.properties, 24, p1);
        put_word(w.properties, 28, p2);
        put_word(w.properties, 144, stop_path);
        for (int k = 0; k < 11; ++k) put_word(w.properties, 56 + 4 * k, areas[k]);
        // The gate table starts at byte 152 with one word per stop; words left at 0 mean no gate.
        put_word(w.properties, 152 + 4 * 1, action_uid);  // stop 1: action gate
        put_word(w.properties, 152 + 4 * 3, crank_uid);   // stop 3: crank gate
        set.setup(b.level, assets, nullptr);
        world.position = {0, 0, 0};
    }
    // Relies on the walker being the last mechanism to be built. Running `setup` again rebuilds
    // the list, so fetch the reference anew afterwards.
    Mechanism& walker() { return set.mechanisms.back(); }
    // Updates without any input, since the walker reacts to the hero's position and not to
    // buttons.
    void tick(int n) {
        for (int i = 0; i < n; ++i) set.update(world, 1.0f / 30.0f);
    }
};

TEST(MechanismWalker, WaitsForTheHeroAndPlaysItsActionOnce) {
    WalkerFixture f;
    ASSERT_EQ(f.walker().kind, kMechWalker);
    f.tick(2);
    EXPECT_EQ(f.walker().moving, 0);  // stop 0 is where it stands
    EXPECT_EQ(f.walker().anim_state, 4);
    // A full second with the hero outside the areas must not send the walker on.
    f.tick(30);
    EXPECT_EQ(f.walker().stop_index, 0u);
    // Area 1 before area 0 counts nothing.
    f.world.position = {30, 0, 10};
    f.tick(1);
    EXPECT_EQ(f.walker().areas_entered, 0u);
    f.world.position = {30, 0, 0};
    f.tick(1);
    EXPECT_EQ(f.walker().areas_entered, 1u);
    EXPECT_EQ(f.walker().stop_index, 1u);
    f.world.position = {0, 0, 0};
    // The walk takes 10 / 4.5 = 2.2 seconds, about 67 ticks, so 90 are enough for it to arrive and
    // settle.
    f.tick(90);  // 10 units at 4.5 per second
    EXPECT_EQ(f.walker().moving, 0);
    EXPECT_NEAR(f.walker().current[14], 10.0f, 0.2f);
    EXPECT_EQ(f.walker().anim_state, 4);
    // The hero in the action object's area starts the sequence 2 -> 0 -> 1 -> 4.
    f.world.position = {-30, 0, 0};
    f.tick(1);
    EXPECT_EQ(f.walker().anim_state, 2);
    f.tick(62);
    EXPECT_EQ(f.walker().anim_state, 0);
    // Emptied so that the one event found afterwards must come from the step from state 0 to state
    // 1.
    f.world.audio_events.clear();
    f.tick(21);
    EXPECT_EQ(f.walker().anim_state, 1);
    ASSERT_EQ(f.world.audio_events.size(), 1u);
    EXPECT_EQ(f.world.audio_events[0].sound_id, 0x4681b921u);
    f.tick(56);
    EXPECT_EQ(f.walker().anim_state, 4);
    // The gate's uid is remembered in the set, which is what stops the action from playing again.
    EXPECT_EQ(f.set.used_gates.count(f.action_uid), 1u);
    f.world.audio_events.clear();
    f.tick(30);
    EXPECT_EQ(f.walker().anim_state, 4);  // never replayed
    EXPECT_TRUE(f.world.audio_events.empty());
}

TEST(MechanismWalker, StopsWhenTheHeroIsFarAndAtAClosedCrankGate) {
    WalkerFixture f;
    // Marks the gate of stop 1 as already used, so the walker passes it without the action
    // sequence.
    f.set.used_gates.insert(f.action_uid);
    Mechanism& w = f.walker();
    f.tick(2);
    // The areas count only in order, so the hero visits 0, 1, 2 and 3 with an update at each.
    for (int k = 0; k < 4; ++k) {
        f.world.position = {30, 0, 10.0f * k};
        f.tick(1);
    }
    EXPECT_EQ(w.areas_entered, 4u);
    f.world.position = {0, 0, 0};
    f.tick(1);
    // Hero 30 away: the walker stands.
    f.world.position = {0, 0, -40};
    const float z = w.current[14];
    f.tick(10);
    EXPECT_FLOAT_EQ(w.current[14], z);
    EXPECT_EQ(w.anim_state, 4);
    f.world.position = {0, 0, 20};
    // 300 ticks at 4.5 per second would cover 45 units, so a walker that stands at 30 was held
    // there by the gate. Four areas are entered, so they are not what stops it.
    f.tick(300);
    EXPECT_EQ(w.stop_index, 3u);  // the crank gate of stop 3 is closed
    EXPECT_EQ(w.moving, 0);
    EXPECT_NEAR(w.current[14], 30.0f, 0.2f);
    // Mechanism 0 is the fixture's crank. Setting `done` by hand stands for a full turn and opens
    // the gate on the next tick.
    f.set.mechanisms[0].done = 1;
    f.tick(1);
    EXPECT_EQ(w.stop_index, 4u);
}

TEST(MechanismWalker, JumpsItsGap) {
    WalkerFixture f(true);
    f.set.used_gates.insert(f.action_uid);
    Mechanism& w = f.walker();
    f.tick(2);
    f.world.position = {30, 0, 0};
    f.tick(1);
    f.world.position = {0, 0, 0};
    bool jumped = false;
    float top = 0.0f;
    // Walking the 10 units would take about 67 ticks, so 120 leave time for the jump and the rest
    // of the way.
    for (int i = 0; i < 120; ++i) {
        f.tick(1);
        // A negative `jump_time` means that no jump is under way.
        if (w.jump_time >= 0.0f) jumped = true;
        // The height is sampled once a tick, so the highest sample can fall a little short of the
        // true peak; hence the tolerance of 0.1.
        top = std::max(top, w.current[13]);
    }
    EXPECT_TRUE(jumped);
    EXPECT_NEAR(top, 2.0f, 0.1f);  // peaks H above the higher end
    EXPECT_EQ(w.stop_index, 1u);
    EXPECT_FLOAT_EQ(w.current[13], 0.0f);
}

TEST(MechanismWalker, MismatchedWalkwayNeverMovesAndCutsceneFreezesIt) {
    WalkerFixture f(false, true);
    Mechanism& w = f.walker();
    f.world.position = {30, 0, 0};
    f.tick(10);
    // The walker still exists with uneven sides, but it does not move even though its first area
    // was entered.
    EXPECT_FLOAT_EQ(w.current[14], 0.0f);
    f.set.movie_triggered = 1;
    const std::uint32_t entered = w.areas_entered;
    // Position of area 1, which would be next in order. With the movie flag set the count must not
    // change.
    f.world.position = {30, 0, 10};
    f.tick(5);
    EXPECT_EQ(w.areas_entered, entered);
    f.set.after_movie();
    EXPECT_EQ(w.done, 1);
}

// Clip moving the root from y = from to y = to over one second.
AnimClip rise(float from, float to) {
    AnimClip c;
    c.duration = 1.0f;
    AnimTrack t;
    t.channels = kChannelTranslation;
    t.keys.resize(2);
    t.keys[0].translation[1] = from;
    t.keys[1].time = 1.0f;
    t.keys[1].translation[1] = to;
    c.tracks.push_back(t);
    return c;
}

TEST(MechanismDraw, WalkerCarriesItsPropOnBone61) {
    WalkerFixture f;
    const std::uint32_t walker_id = 7, prop_id = 8;
    f.b.level.content.instances.back().model_id = walker_id;  // the walker is the last placement
    f.b.place(kClassCarriedProp, at(0, 0, 0), 0, prop_id);
    auto walker = std::make_shared<MechanismModel>();
    walker->model_id = walker_id;
    // A chain of 62 bones is numbered 0 to 61, the shortest one that has a bone 61. The walker
    // uses texture 1 and the prop 9, so the two can be told apart in the draw list.
    walker->skinned = testing::chain_model(62, {1});  // bone 61 sits 61 above the root
    walker->clips.resize(13);
    auto prop = std::make_shared<MechanismModel>();
    prop->model_id = prop_id;
    prop->skinned = testing::chain_model(1, {9});
    prop->clips = {rise(100, 100), rise(200, 300)};
    f.assets.mechanism_models = {walker, prop};
    // A second `setup` is needed because the first ran before the prop was placed and before the
    // models existed.
    f.set.setup(f.b.level, f.assets, nullptr);
    ASSERT_EQ(f.set.carried_model_id, prop_id);
    Mechanism& w = f.walker();
    // Both poses are raised, so the blend between ticks cannot lower the walker.
    w.current[13] = w.previous[13] = 2.0f;

    // The prop's first vertex height and its mesh count in the list, per walker state.
    auto drawn = [&](std::int32_t state, float timer) {
        w.anim_state = state;
        w.timer = timer;
        DrawList list;
        f.set.draw(1.0f, list);
        float y = NAN;
        for (const DrawCommand& c : list.commands)
            if (c.texture == 9) y = list.vertices[list.indices[c.first_index]].position[1];
        return y;
    };
    // The height is the sum of walker, bone and clip. Here that is 2 + 61 + 300 = 363, although
    // the walker's timer is only at 0.2.
    EXPECT_NEAR(drawn(0, 0.2f), 2 + 61 + 300, 1e-3f);   // state 0: the end of clip 1
    EXPECT_NEAR(drawn(1, 0.5f), 2 + 61 + 100, 1e-3f);   // state 1: clip 0
    EXPECT_NEAR(drawn(2, 0.25f), 2 + 61 + 225, 1e-3f);  // state 2: clip 1 at the walker's time
    EXPECT_TRUE(std::isnan(drawn(4, 0.5f)));            // standing: not carried
    // Bones now end at 60. The set shares the model through its pointer, so the change takes
    // effect without another `setup`.
    walker->skinned = testing::chain_model(61, {1});    // too few bones to carry it
    EXPECT_TRUE(std::isnan(drawn(1, 0.5f)));
}

TEST(MechanismAssets, FailuresLeaveAssetsUnchanged) {
    IsoImage iso;  // holds no archive
    LevelData level;
    level.wad_path = "/LEVELS/L01.WAD";
    ActorAssets assets;
    auto kept = std::make_shared<MechanismModel>();
    kept->model_id = 77;
    assets.mechanism_models.push_back(kept);
    std::vector<NamedImage> textures(2);
    std::string error;
    EXPECT_FALSE(MechanismSet::load_assets(iso, level, assets, textures, &error));
    EXPECT_EQ(error, "Mechanism asset WAD checksum/decompression failure (in /LEVELS/L01.WAD)");
    ASSERT_EQ(assets.mechanism_models.size(), 1u);
    // Compares the pointers, so an equal copy would not pass.
    EXPECT_EQ(assets.mechanism_models[0], kept);
    EXPECT_EQ(textures.size(), 2u);
}

TEST(MechanismDraw, RigidModelsAreAppendedUnlit) {
    GdeModel model;
    GdeMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.uvs = {0, 0, 1, 0, 0, 1};
    mesh.colors = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    mesh.indices = {0, 1, 2};
    mesh.texture_index = 4;
    mesh.alpha_ref = 0.5f;
    model.meshes = {mesh, mesh};
    DrawList list;
    append_unlit_model(model, at(10, 0, 0), list);
    ASSERT_EQ(list.vertices.size(), 6u);
    ASSERT_EQ(list.commands.size(), 2u);
    // Vertex 4 is the second vertex of the second mesh: x is 1 in the model and 11 after the move
    // by 10.
    EXPECT_FLOAT_EQ(list.vertices[4].position[0], 11.0f);
    // The second mesh's indices are shifted by the 3 vertices before it, so its 0 becomes 3.
    EXPECT_EQ(list.indices[3], 3u);
    EXPECT_EQ(list.commands[1].first_index, 3u);
    EXPECT_EQ(list.commands[1].texture, 4);
    EXPECT_FLOAT_EQ(list.commands[1].alpha_clip, 0.5f);
    // The centre is the mean of the three corners, (0 + 1 + 0) / 3, moved by 10. The middle of the
    // bounds would give 10.5.
    EXPECT_FLOAT_EQ(list.commands[1].centre[0], 10.0f + 1.0f / 3.0f);

    // The set draws a crank between ticks at the interpolated position.
    LevelBuilder b;
    b.place(kClassBoltCrank, at(0, 0, 0), 0, 5);
    ActorAssets assets;
    auto m = std::make_shared<MechanismModel>();
    m->model_id = 5;
    m->rigid = model;
    assets.mechanism_models.push_back(m);
    MechanismSet set;
    set.setup(b.level, assets, nullptr);
    // The previous x is -2 and the current one 0, so drawing at 0.5 gives -1. The height is 0.25
    // in both poses and stays there.
    set.mechanisms[0].previous[12] = -2.0f;
    DrawList drawn;
    set.draw(0.5f, drawn);
    ASSERT_EQ(drawn.vertices.size(), 6u);
    EXPECT_FLOAT_EQ(drawn.vertices[0].position[0], -1.0f);
    EXPECT_FLOAT_EQ(drawn.vertices[0].position[1], 0.25f);
}

}  // namespace
}  // namespace pel
