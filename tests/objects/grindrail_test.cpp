// The Dozar Ured: entry, the ride's switches, gates and bombs, and the return.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "objects/handlers/grindrail.h"
#include "tests/objects/synthetic_level.h"

namespace {

using namespace pel;
using namespace pel::test;

// The lock's message is compared with this text whole, so a change of wording on either side fails
// the notice test.
constexpr const char* kNotice =
    "You'll need the Zezozu Duz to get through this door. Come back when you've acquired one.";

// A lock at the origin's prompt area leading to a network of two rails along z at x = 100
// and 102, with two switches of one gate, a gate and a bomb on the main rail. A first,
// far controller has other damage fractions.
struct LockLevel : SyntheticLevel {
    // Numbers rather than references: set() stores them as link properties and object() turns them
    // back into the live object whenever a test asks.
    std::uint32_t lock, far_controller, controller, marker, one_way, toggle, gate, bomb, stray_bomb;
    std::uint32_t prompt_area, end_area;

    LockLevel() : SyntheticLevel(3) {
        world.grounded = 1;
        declare_text("GrindrailLock", "TriggerLink promptArea; TriggerLink endArea; MobyLink matrixMoby;");
        // The ride's first rail comes from path; rails holds up to 19 further ones, and an entry
        // that gives no usable rail is skipped.
        declare_text("GrindrailController",
                "CurveLink path; f32 grindrailSp; f32 bombDamageFrac; f32 gateDamageFrac; u32 pad[2]; CurveLink rails[19];");
        declare_text("GrindrailSwitch", "MobyLink gate; int gateMember; u8 toggleOnOff;");
        declare_text("GrindrailGate", "");
        declare_text("GrindrailBomb", "");
        declare_text("matrixMoby", "");
        prompt_area = add_area({0, 0, 0}, {2, 2, 2});
        end_area = add_area({100, 0, 38}, {2, 2, 2});
        lock = place_at("GrindrailLock", {1, 0, 1});
        set(lock, "promptArea", prompt_area);
        set(lock, "endArea", end_area);
        // Placed before the real controller, so a lookup that took the first one instead of the
        // nearest would show: its 0.9 bomb fraction would take 9 of 10 health where the ride
        // expects 3.
        far_controller = place_at("GrindrailController", {-50, 0, -50});
        set(far_controller, "path", add_path({{-50, 0, -50}, {-50, 0, -40}}));
        set(far_controller, "grindrailSp", 0.5f);
        set(far_controller, "bombDamageFrac", 0.9f);
        set(far_controller, "gateDamageFrac", 0.9f);
        controller = place_at("GrindrailController", {100, 0, 1});
        set(controller, "path", add_path({{100, 0, 0}, {100, 0, 40}}));
        set(controller, "grindrailSp", 0.3f);
        set(controller, "bombDamageFrac", 0.25f);
        set(controller, "gateDamageFrac", 0.5f);
        set(controller, "rails", add_path({{102, 0, 0}, {102, 0, 40}}), 0);
        set(controller, "rails", 0xdeadu, 1);  // names no path
        set(controller, "rails", add_path({{104, 0, 0}}), 2);  // one point: not a rail
        // Stands exactly where the second controller does, which makes that controller the nearest
        // one to the point the ride is set up from.
        marker = place_at("matrixMoby", {100, 0, 1});
        set(lock, "matrixMoby", marker);
        gate = place_at("GrindrailGate", {100, 0, 20});
        // The member number is reduced to a bit of one 32-bit word, so 32 wraps round to bit 0 and
        // the gate's kGateMembers reads 1 once this switch is on.
        one_way = place_at("GrindrailSwitch", {100, 0, 10});
        set(one_way, "gate", gate);
        set(one_way, "gateMember", 32);  // bit 0
        toggle = place_at("GrindrailSwitch", {100, 0, 12});
        set(toggle, "gate", gate);
        set(toggle, "gateMember", 3);
        set(toggle, "toggleOnOff", std::uint8_t{1});
        bomb = place_at("GrindrailBomb", {100, 0, 15});
        // A hundred units from the rails along x, to show that a ride gathers members by place and
        // not simply by class.
        stray_bomb = place_at("GrindrailBomb", {200, 0, 0});
        // Makes live objects of all that was placed and set above. A test that changes a property
        // afterwards has to call populate() again before it enters.
        populate();
    }

    LevelObject& L() { return object(lock); }

    // Enters with the Zezozu Duz and waits out the entry delay.
    void enter() {
        // The order matters: the first tick finds the hero in the prompt area, the second takes
        // the action press and starts the delay, and the last of the 20 more ends it. The state is
        // not checked here, because one test expects the entry to fail.
        world.weapon_owned[kZezozuDuzSlot] = 1;
        world.grounded = 1;
        put_hero({0, 0, 0});
        tick();
        press_action();
        tick();
        tick(20);
    }
    // The hero rides at p this tick, having moved by step.
    void ride_at(const Float3& p, const Float3& step = {0, 0, 0.3f}) {
        world.position = p;
        world.grind.step = step;
        tick();
    }
    // The serial is what tells attacks apart. The same serial with more ticks is one attack still
    // going on, and a switch answers it once; a new serial may toggle the switch again.
    void swing(std::uint32_t serial, float ticks = 6.0f) {
        world.grind.sub_state = GrindMove::attack;
        world.grind.attack_ticks = ticks;
        world.grind.attacks = serial;
    }
    // Undoes what a hit leaves behind. A hero still in bomb_hit or gate_hit, or with a cooldown
    // running, takes no bomb damage, so tests call this before they expect the next hit. It also
    // ends a swing.
    void vulnerable() {
        world.grind.sub_state = GrindMove::ride;
        world.grind.hit_cooldown = 0.0f;
    }
};

TEST(GrindrailLock, WithoutTheZezozuDuzTheNoticeComesOncePerVisit) {
    LockLevel l;
    l.put_hero({0, 0, 0});
    l.tick();
    EXPECT_EQ(l.objects.message, kNotice);
    EXPECT_TRUE(l.objects.prompt.empty());
    // Emptied by hand so that a message written again in the next three ticks would be seen. Only
    // leaving the area and coming back brings the notice a second time.
    l.objects.message.clear();
    l.tick(3);
    EXPECT_TRUE(l.objects.message.empty());
    l.put_hero({10, 0, 0});
    l.tick();
    l.put_hero({0, 0, 0});
    l.tick();
    EXPECT_EQ(l.objects.message, kNotice);
    l.press_action();
    l.tick();
    EXPECT_EQ(l.L().state, 0);
}

// Each case first lets the lock see a hero who meets every condition, then spoils one just before
// the press. The lock must therefore judge the conditions anew on the tick of the press, and
// withdraw its prompt on that same tick.
TEST(GrindrailLock, IsOfferedOnlyToALivingGroundedHeroWhileUnblocked) {
    struct Case {
        const char* what;
        void (*setup)(LockLevel&);
    };
    const Case cases[] = {
        {"blocked", [](LockLevel& l) { l.L().words[kLockBlocked] = 1; }},
        {"airborne", [](LockLevel& l) { l.world.grounded = 0; }},
        {"dead", [](LockLevel& l) { l.world.health = 0; }},
        {"scripted", [](LockLevel& l) { l.world.move_state = kMoveScripted; }},
        {"scripted use", [](LockLevel& l) { l.world.move_state = kMoveScriptedUse; }},
    };
    for (const Case& c : cases) {
        LockLevel l;
        l.world.weapon_owned[kZezozuDuzSlot] = 1;
        l.put_hero({0, 0, 0});
        l.tick();
        c.setup(l);
        l.press_action();
        l.tick();
        EXPECT_EQ(l.L().state, 0) << c.what;
        EXPECT_TRUE(l.objects.prompt.empty()) << c.what;
    }
}

// One long ride whose steps build on each other: health goes 10, 7, 2, 0, and the gate's opening
// carries over from one block to the next, so adding or removing a tick shifts the later figures.
TEST(GrindrailLock, TheRideFromEntryToSpent) {
    LockLevel l;
    l.world.weapon_owned[kZezozuDuzSlot] = 1;
    l.world.heading = 0.7f;
    l.put_hero({0.5f, 0, 0});
    l.tick();
    EXPECT_EQ(l.objects.prompt, "Enter the Dozar Ured");
    l.press_action();
    l.tick();
    EXPECT_EQ(l.L().state, 1);
    EXPECT_TRUE(l.heard(kSoundLockEnter));
    EXPECT_EQ(l.L().words[kLockTries], 1u);
    // 19 ticks and then one more pin the entry delay from both sides.
    l.tick(19);
    EXPECT_EQ(l.L().state, 1);
    l.tick();
    ASSERT_EQ(l.L().state, 2);  // after 20 ticks
    EXPECT_EQ(l.world.move_state, kMoveGrind);
    EXPECT_FLOAT_EQ(l.world.position[0], 100.0f);
    EXPECT_FLOAT_EQ(l.world.grind.speed, 0.3f);
    ASSERT_EQ(l.world.grind.rails.size(), 2u);  // main rail and the one further rail that is one
    EXPECT_FLOAT_EQ(l.world.grind.rails[1][0][0], 102.0f);
    // The gate was placed before the two switches, yet they come first here: the expected order is
    // that in which the classes were declared, not that of placement.
    const std::vector<std::uint32_t> members{l.one_way, l.toggle, l.gate, l.bomb};
    EXPECT_EQ(l.L().members, members);  // in object order, the stray bomb outside the box left out

    // A bomb on the rail: a quarter of maximum health, rounded up, from the ridden network.
    l.vulnerable();
    l.ride_at({100, 0, 15});
    // 10 x 0.25 is 2.5, which rounds up to 3 and leaves 7.
    EXPECT_EQ(l.world.health, 7u);
    EXPECT_TRUE(l.heard(kSoundBombBlast));
    EXPECT_EQ(l.objects.explosions, 1u);
    EXPECT_EQ(l.object(l.bomb).active, 0);
    EXPECT_EQ(l.world.grind.sub_state, GrindMove::bomb_hit);

    // The one-way switch goes on once; the gate waits for its second switch.
    l.world.heading = 0.0f;
    l.vulnerable();
    l.swing(1);
    // The one-way switch at z 10 is 1.5 ahead and the toggling one at z 12 is 3.5 ahead, so this
    // swing reaches the first alone and the gate's member word becomes 1.
    l.ride_at({100, 0, 8.5f});
    EXPECT_EQ(l.object(l.one_way).state, 1);
    EXPECT_TRUE(l.heard(kSoundSwitchToggle));
    EXPECT_EQ(l.object(l.gate).words[kGateMembers], 1u);
    EXPECT_EQ(l.object(l.gate).state, 0);
    // A new serial, so it is the switch being spent, and not the once-per-attack rule, that keeps
    // it from changing.
    l.swing(2);
    l.ride_at({100, 0, 8.5f});
    EXPECT_EQ(l.object(l.one_way).state, 1);  // spent: stays on
    EXPECT_FALSE(l.heard(kSoundSwitchToggle));

    // The toggling switch opens the gate; one attack toggles it once however long it lasts.
    l.swing(3);
    l.ride_at({100, 0, 11.5f});
    EXPECT_EQ(l.object(l.toggle).state, 1);
    EXPECT_EQ(l.object(l.gate).state, 1);
    EXPECT_TRUE(l.heard(kSoundGateOpen));
    // Seven more ticks of attack 3, from 7 to 13 attack ticks. The switch would flip back if it
    // looked at the swing instead of the serial.
    for (float t = 7.0f; t <= 13.0f; t += 1.0f) {
        l.swing(3, t);
        l.ride_at({100, 0, 11.5f});
        EXPECT_EQ(l.object(l.toggle).state, 1);
    }
    l.vulnerable();
    // One tick at the opening, seven in the loop and these seven make 15, which at 30 ticks a
    // second is an opening of 0.5.
    l.tick(7);  // 15 ticks since it opened
    EXPECT_NEAR(l.object(l.gate).word_f32(kGateOpening), 0.5f, 1e-4f);
    EXPECT_NEAR(l.object(l.gate).matrix[13], -0.5f, 1e-4f);  // lowered by 2 r x opening, r 0.5
    EXPECT_EQ(l.object(l.gate).solid, 0);

    // A second attack turns it off and the gate closes again at 1 per second.
    l.swing(4);
    // Clears the toggling switch's bit alone: the spent one-way switch keeps bit 0, so the member
    // word goes back to 1 and not to 0.
    l.ride_at({100, 0, 11.5f});
    EXPECT_EQ(l.object(l.toggle).state, 0);
    EXPECT_EQ(l.object(l.gate).state, 0);
    EXPECT_EQ(l.object(l.gate).words[kGateMembers], 1u);
    l.vulnerable();
    // With the tick of the swing that is 13 ticks of closing, so 0.5 - 13/30 leaves about 0.07.
    // Three more pass zero, where the opening must stop exactly and not go negative.
    l.tick(12);
    EXPECT_GT(l.object(l.gate).word_f32(kGateOpening), 0.0f);
    l.tick(3);
    EXPECT_EQ(l.object(l.gate).word_f32(kGateOpening), 0.0f);
    EXPECT_FLOAT_EQ(l.object(l.gate).matrix[13], 0.0f);

    // A closed gate: half of maximum health, then not again for 60 ticks.
    l.ride_at({100, -0.75f, 19.8f});
    // Half of 10 is 5, taken from the 7 that the bomb left.
    EXPECT_EQ(l.world.health, 2u);
    l.vulnerable();
    // vulnerable() has just cleared the hero's own cooldown, so what holds the damage back for
    // these 59 ticks is the gate's wait. The 60th pass hurts again, and 2 - 5 must stop at 0
    // because health is unsigned.
    for (int i = 0; i < 59; ++i) l.ride_at({100, -0.75f, 19.8f});
    EXPECT_EQ(l.world.health, 2u);
    l.ride_at({100, -0.75f, 19.8f});
    EXPECT_EQ(l.world.health, 0u);  // ceil(5) more
}

TEST(GrindrailLock, TheEndAreaReturnsTheHeroAndSpendsTheLock) {
    LockLevel l;
    l.world.heading = 0.7f;
    l.enter();
    ASSERT_EQ(l.L().state, 2);
    // Turned during the ride so that the 0.7 found at the end can only be the heading saved on
    // entry.
    l.world.heading = 2.0f;
    l.ride_at({100, 0, 38});
    EXPECT_EQ(l.L().state, 3);
    EXPECT_EQ(l.objects.camera_turn, 1);
    // Leaving takes 30 ticks: state 3 still holds after 29, and the next one puts the hero back
    // and returns the lock to idle.
    l.tick(29);
    EXPECT_EQ(l.L().state, 3);
    l.tick();
    EXPECT_EQ(l.L().state, 0);
    EXPECT_NE(l.world.move_state, kMoveGrind);
    EXPECT_FLOAT_EQ(l.world.position[0], 0.0f);
    EXPECT_FLOAT_EQ(l.world.heading, 0.7f);
    EXPECT_TRUE(l.heard(kSoundLockReturn));
    EXPECT_EQ(l.L().word_i32(kLockLocked), 0);
    EXPECT_EQ(l.L().words[kLockCompletions], 1u);
    EXPECT_TRUE(l.L().members.empty());
    l.tick();
    EXPECT_TRUE(l.objects.prompt.empty());  // spent
}

TEST(GrindrailLock, DyingWhileLeavingNeitherReturnsNorSpends) {
    LockLevel l;
    l.enter();
    l.ride_at({100, 0, 38});
    ASSERT_EQ(l.L().state, 3);
    // Five of the 30 leaving ticks, so death comes before the return is due. The hero stays by the
    // rails at x 100, and the lock stays locked with no completion counted.
    l.tick(5);
    l.world.health = 0;
    l.tick();
    EXPECT_EQ(l.L().state, 0);
    EXPECT_FLOAT_EQ(l.world.position[0], 100.0f);
    EXPECT_EQ(l.L().word_i32(kLockLocked), 1);
    EXPECT_EQ(l.L().words[kLockCompletions], 0u);
}

TEST(GrindrailLock, FallingOffKillsAndLeavingTheRailEndsTheRide) {
    LockLevel l;
    l.enter();
    ASSERT_EQ(l.L().state, 2);
    l.world.grind.fell_off = 1;
    // The fall takes all health on this tick; the lock notices that the ride is over on the next,
    // lets its members go and stays locked, so it can be tried again.
    l.tick();
    EXPECT_EQ(l.world.health, 0u);
    l.tick();
    EXPECT_EQ(l.L().state, 0);
    EXPECT_TRUE(l.L().members.empty());
    EXPECT_EQ(l.L().word_i32(kLockLocked), 1);

    // Entering again resets every member of the ride.
    l.world.health = 10;
    l.world.move_state = kMoveIdle;
    // Leftovers of a first ride, a bomb used up and a switch on, which the second entry has to put
    // right.
    l.object(l.bomb).active = 0;
    l.object(l.toggle).state = 1;
    l.enter();
    EXPECT_EQ(l.L().state, 2);
    EXPECT_EQ(l.object(l.bomb).active, 1);
    EXPECT_EQ(l.object(l.toggle).state, 0);
    EXPECT_EQ(l.L().words[kLockTries], 2u);
}

// Riding and attacking heroes are hurt; flying off, either kind of hit, or a cooldown of 1 spares
// them. Only whether health fell is compared, not by how much.
TEST(GrindrailLock, BombsSpareAHeroBetweenRailsOrRecentlyHit) {
    const struct {
        GrindMove sub_state;
        float cooldown;
        bool hurt;
    } cases[] = {{GrindMove::ride, 0, true},     {GrindMove::fly_off, 0, false}, {GrindMove::bomb_hit, 0, false},
                 {GrindMove::gate_hit, 0, false}, {GrindMove::ride, 1, false},    {GrindMove::attack, 0, true}};
    for (const auto& c : cases) {
        LockLevel l;
        l.enter();
        // Set after enter(), because starting the ride comes first and the case must describe the
        // hero on the tick that meets the bomb.
        l.world.grind.sub_state = c.sub_state;
        l.world.grind.hit_cooldown = c.cooldown;
        l.ride_at({100, 0, 14.8f}, {0, 0, 0.3f});  // passes the bomb this tick
        EXPECT_EQ(l.world.health < 10, c.hurt) << static_cast<int>(c.sub_state) << " " << c.cooldown;
    }
}

// The marker link is made to name nothing. The entry delay still runs its full length, and only
// then does the lock fall back to state 0 without putting the hero on a rail.
TEST(GrindrailLock, WithoutMarkerOrRailTheLockReturnsToIdle) {
    LockLevel l;
    l.set(l.lock, "matrixMoby", 0x7777u);
    l.populate();
    l.enter();
    EXPECT_EQ(l.L().state, 0);
    EXPECT_NE(l.world.move_state, kMoveGrind);
}

TEST(GrindrailPaths, TheNearestControllerWinsAndBringsItsRails) {
    LockLevel l;
    l.tick();
    // A made-up rail, there to show that a successful search replaces the list instead of adding
    // to it, and that a search finding no controller leaves it alone.
    std::vector<Rail> rails{{{1, 2, 3}}};
    EXPECT_EQ(nearest_grindrail_path(l.objects, {-49, 0, -45}, rails), &l.object(l.far_controller));
    ASSERT_EQ(rails.size(), 1u);
    EXPECT_FLOAT_EQ(rails[0][1][2], -40.0f);
    EXPECT_EQ(nearest_grindrail_path(l.objects, {90, 0, 20}, rails), &l.object(l.controller));
    EXPECT_EQ(rails.size(), 2u);
    ObjectWorld empty;
    rails = {{{1, 2, 3}}};
    EXPECT_EQ(nearest_grindrail_path(empty, {0, 0, 0}, rails), nullptr);
    EXPECT_EQ(rails.size(), 1u);  // untouched
}

TEST(GrindrailGeometry, SegmentDistanceAndBoundingRadius) {
    // The nearest point is held to the segment's ends: z 5 lies beside it at distance 1, z -2 is 2
    // before the start and z 13 is 3 past the end, giving squares 1, 4 and 9. A segment of no
    // length must not divide by zero.
    EXPECT_FLOAT_EQ(segment_distance_sq({0, 1, 5}, {0, 0, 0}, {0, 0, 10}), 1.0f);
    EXPECT_FLOAT_EQ(segment_distance_sq({0, 0, -2}, {0, 0, 0}, {0, 0, 10}), 4.0f);
    EXPECT_FLOAT_EQ(segment_distance_sq({0, 0, 13}, {0, 0, 0}, {0, 0, 10}), 9.0f);
    EXPECT_FLOAT_EQ(segment_distance_sq({3, 4, 0}, {0, 0, 0}, {0, 0, 0}), 25.0f);  // a point segment
    ObjectWorld w;
    LevelObject o;
    o.matrix[12] = 4.0f;
    Float3 c;
    // The fallback radius of 0.5 is also what the gate's lowering in the ride test rests on. The
    // centre comes back through the second argument.
    EXPECT_FLOAT_EQ(w.bounding_radius(o, c), 0.5f);  // no model
    EXPECT_FLOAT_EQ(c[0], 4.0f);
}

}  // namespace

namespace {

using namespace pel;
using namespace pel::test;

// A fraction that is not a number or is negative does no harm, and a huge or infinite one kills
// without overflowing the conversion to whole health. For 0.05 the 0.5 rounds up to 1. For 0.2 the
// product has to be taken in float: in double, 0.2f x 10 is slightly over 2 and would round up to
// 3, leaving 7.
TEST(GrindrailLock, DamageFractionsFromTheDiscStayInRange) {
    const struct {
        float frac;
        std::uint32_t health_after;
    } cases[] = {{std::nanf(""), 10}, {-0.5f, 10}, {1e30f, 0}, {std::numeric_limits<float>::infinity(), 0}, {0.05f, 9}, {0.2f, 8}};  // 10 x 0.2f is 2 in float
    for (const auto& c : cases) {
        LockLevel l;
        l.set(l.controller, "bombDamageFrac", c.frac);
        l.populate();
        l.enter();
        ASSERT_EQ(l.L().state, 2);
        l.vulnerable();
        l.ride_at({100, 0, 15});
        EXPECT_EQ(l.world.health, c.health_after) << c.frac;
    }
}

}  // namespace
