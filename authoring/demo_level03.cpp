/*
 * Builds demo level 03 as a series of groups, each of which sets up its classes, places its
 * objects, areas and paths, and then links them through callbacks. The callbacks resolve handles
 * through the layout: uid for objects, area for triggers and path for curves. The groups are
 * mostly independent, but the grind rail lock is returned by add_lock and passed to the arena,
 * whose hooks and exit door refer to it. One cube model serves the props, and the shaft is added
 * last, before the level is moved to the disc.
 */
#include "authoring/demo_level03.h"

#include <functional>

#include "authoring/demo_extra_level.h"
#include "authoring/demo_shaft.h"

namespace pel::authoring {
namespace {

constexpr std::uint32_t kBoltCrankClass = 0x8eff9fa6u;  // the mechanism set's crank

// Unpacks a stored position for place_at. The variant stays 0 except for the hut door, which
// passes 1.
DemoPlacement place3(DemoExtraLevel& level, const char* cls, const std::array<float, 3>& p, std::uint32_t variant = 0) {
    return level.place_at(cls, p[0], p[1], p[2], variant);
}

// Property names here must match the strings used in the link callbacks, and the link kinds decide
// how a value is looked up: TriggerLink takes an area, MobyLink an object's uid and CurveLink a
// path. An array size is an upper limit; the groups below fill only the first slots of theirs.
void declare_classes(DemoExtraLevel& level) {
    level.declare("GrindrailLock", "TriggerLink promptArea; TriggerLink endArea; MobyLink matrixMoby;");
    level.declare("GrindrailController",
                  "CurveLink path; f32 grindrailSp; f32 bombDamageFrac; f32 gateDamageFrac; u32 spare[2];"
                  " CurveLink rails[19];");
    level.declare("GrindrailSwitch", "MobyLink gate; u32 gateMember; Toggle toggleOnOff;");
    level.declare("GrindrailGate", "");
    level.declare("GrindrailBomb", "");
    level.declare("matrixMoby", "");
    level.declare("Lvl3MagnaRoom", "MobyLink deathTrigger; TriggerLink doorway1; TriggerLink doorway2; TriggerLink updateArea;");
    level.declare("Lvl3Showcase", "TriggerLink breakTrigger; MobyLink enemyWave;");
    level.declare("Lvl3Hooks",
                  "TriggerLink activate; MobyLink frontDoor; MobyLink backDoor; TriggerLink doorTrigger; MobyLink grindLock;"
                  " MobyLink wave1[6]; MobyLink wave2[2]; MobyLink wave3[6]; MobyLink wave4[3];");
    level.declare("Lvl3SinkingPlatform", "");
    level.declare("Lvl3BoltCranker", "MobyLink bolt; MobyLink platforms[10];");
    level.declare("Lvl3Door",
                  "CurveLink path; f32 moveTime; MobyLink grindLock; TriggerLink activate; Toggle lockWhenClosed;"
                  " MobyLink noLockMoby; MobyLink controller;");
    level.declare("HutDoor", "MobyLink openers[10]; TriggerLink trigger; TriggerLink playerTrigger;");
    level.declare("ConveyerItem", "MobyLink pConveyer; Toggle treadOnMe;");
    level.declare("ConveyerJunkController",
                  "MobyLink movePlayerHack; TriggerLink updateArea; TriggerLink stopArea; TriggerLink destroyArea;"
                  " f32 conveyerSpeed; CurveLink junkPath; f32 distBetweenPause; f32 pauseTime;");
    level.declare("Lvl3DeadlyFluid", "TriggerLink activeArea;");
    level.declare("Lvl3StaticPlatform", "");
    level.declare("Hookshot", "f32 ropeLength; f32 range; Toggle swing;");
    level.declare("MovePlayerHack", "TriggerLink area; f32 speed;");
    level.declare("DeathTrigger", "MobyLink ignoreAreas; f32 minYHeight; MobyLink killAreas; Toggle killHeroInTriggers;");
    level.declare("AreaList", "TriggerLink areas[14];");
}

// The Dozar Ured: the lock by the arena's exit and its network of two rails.
DemoPlacement add_lock(DemoExtraLevel& level, std::uint32_t cube) {
    // Only these four classes get the cube. The rail controller and the matrixMoby marker are
    // given no model here, as they just hold links and a position.
    for (const char* cls : {"GrindrailLock", "GrindrailSwitch", "GrindrailGate", "GrindrailBomb"})
        level.class_named(cls, {{cube, 0, 0, 0}});
    const DemoPlacement lock = level.place_at("GrindrailLock", -5, 0, 21.5f);
    // Stands exactly at the first point of the main rail.
    const DemoPlacement controller = place3(level, "GrindrailController", {-15, 3, 10});
    const DemoPlacement marker = place3(level, "matrixMoby", kDemo3RideStart);
    const DemoPlacement one_way = place3(level, "GrindrailSwitch", kDemo3OneWaySwitch);
    const DemoPlacement toggle = place3(level, "GrindrailSwitch", kDemo3ToggleSwitch);
    const DemoPlacement gate = place3(level, "GrindrailGate", kDemo3RailGate);
    // The bomb's handle is dropped because no other object refers to it.
    place3(level, "GrindrailBomb", kDemo3RailBomb);
    const std::size_t prompt = level.area(kDemo3LockPrompt);
    const std::size_t end = level.area(kDemo3RideEnd);
    // A straight run of 30 units along +z at height 3.
    const std::size_t main_rail = level.path("dozar_rail_main", {{-15, 3, 10}, {-15, 3, 40}});
    // The side rail runs beside the main one and bends back into the end area, so a
    // leaning jump from the start of the ride lands on it and still ends the ride.
    const std::size_t side_rail = level.path("dozar_rail_side", {kDemo3SideRail.begin(), kDemo3SideRail.end()});
    level.link(lock, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("promptArea", l.area(prompt));
        p.u32("endArea", l.area(end));
        p.u32("matrixMoby", l.uid(marker));
    });
    // The main rail goes into "path" and the side rail into slot 0 of "rails", which has room for
    // 18 more.
    level.link(controller, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("path", l.path(main_rail));
        p.f32("grindrailSp", 0.3f);
        p.f32("bombDamageFrac", 0.2f);
        p.f32("gateDamageFrac", 0.5f);
        p.u32("rails", l.path(side_rail), 0);
    });
    // Both switches act on the same gate, but each has its own member number, 0 here and 1 for the
    // other. Only the second one sets toggleOnOff, which is what sets the two kinds of switch
    // apart.
    level.link(one_way, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("gate", l.uid(gate));
        p.u32("gateMember", 0);
    });
    level.link(toggle, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("gate", l.uid(gate));
        p.u32("gateMember", 1);
        p.u32("toggleOnOff", 1);
    });
    return lock;
}

// A door that rises on its two-point path in a second; more properties from the extra step.
DemoPlacement add_door(DemoExtraLevel& level, const std::array<float, 3>& at, float rise,
                       std::function<void(DemoProperties&, const DemoExtraLayout&)> extra = {}) {
    // Each door gets a path of its own, though they all pass the same name; the returned handle
    // tells them apart. A door at height 0 with a rise of 3 moves between y = 0 and y = 3.
    const DemoPlacement door = place3(level, "Lvl3Door", at);
    const std::size_t route = level.path("lvl3_door", {at, {at[0], at[1] + rise, at[2]}});
    level.link(door, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("path", l.path(route));
        p.f32("moveTime", 1.0f);
        // The default is an empty std::function, and calling one throws, so it is tested first.
        // The callback holds a copy of it, which keeps the caller's lambda alive after add_door
        // returns. It runs after the path and time are set.
        if (extra) extra(p, l);
    });
    return door;
}

// The arena before the Dozar Ured: a front and a back door, and a door that waits for the lock.
void add_lock_arena(DemoExtraLevel& level, DemoPlacement lock) {
    // The hooks object is placed first but linked last, because its properties need the handles of
    // both doors and the areas made below.
    const DemoPlacement hooks = level.place_at("Lvl3Hooks", 1, 0, 4);
    const DemoPlacement front = add_door(level, kDemo3FrontDoor, 3.0f);
    const DemoPlacement back = add_door(level, kDemo3BackDoor, 3.0f);
    const std::size_t activate = level.area(kDemo3ArenaActivate);
    const std::size_t exit = level.area(kDemo3ArenaExit);
    const std::size_t lock_door_area = level.area(kDemo3LockDoorArea);
    // This door is tied to the lock and its area by its own properties. The front and back doors
    // carry neither; the hooks object refers to them instead.
    add_door(level, kDemo3LockDoor, 3.0f, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("grindLock", l.uid(lock));
        p.u32("activate", l.area(lock_door_area));
    });
    // The lock is referred to twice, here and by the lock door above. The four enemy waves of the
    // record stay unset.
    level.link(hooks, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("activate", l.area(activate));
        p.u32("frontDoor", l.uid(front));
        p.u32("backDoor", l.uid(back));
        p.u32("doorTrigger", l.area(exit));
        p.u32("grindLock", l.uid(lock));
    });
}

// The belt: four junk items along a path, a hut door that opens for them and a hack on the belt.
void add_belt(DemoExtraLevel& level, std::uint32_t cube) {
    level.class_named("ConveyerItem", {{cube, 0, 0, 0}});
    level.class_named("HutDoor", {{cube, 0, 0, 0}});
    const DemoPlacement belt = level.place_at("ConveyerJunkController", 5, 0, -8);
    const DemoPlacement hack = level.place_at("MovePlayerHack", 5, 0, -9);
    std::vector<DemoPlacement> items;
    // The items start parked away from the belt, in a row at x = -25 with z at -28, -26.5, -25 and
    // -23.5. The belt's path runs at z = -10.
    for (int i = 0; i < 4; ++i) items.push_back(level.place_at("ConveyerItem", -25, 0.5f, -28.0f + 1.5f * i));
    const DemoPlacement hut = place3(level, "HutDoor", kDemo3HutDoor, 1);
    const std::size_t update = level.area(kDemo3BeltArea);
    const std::size_t stop = level.area(kDemo3BeltStop);
    // Lies around the path's end at x = 12, so that items reach it when they have travelled the
    // whole belt.
    const std::size_t destroy = level.area({12, -1, -10, 1.5f, 1, 1.5f});
    // Centred on the middle of the path, x = 6, so it covers the belt's length for whoever stands
    // on it.
    const std::size_t on_belt = level.area({6, 1, -10, 6, 1, 1});
    const std::size_t hut_trigger = level.area({10, 1, -10, 2, 1, 1.5f});
    const std::size_t hut_player = level.area({12, 1, -13.5f, 1.5f, 1.5f, 1});
    // A straight path of 12 units along +x, at the same height of 0.5 as the parked items.
    const std::size_t route = level.path("junk_path", {{0, 0.5f, -10}, {12, 0.5f, -10}});
    // Belt and items refer to each other only one way: each item names the belt, and the belt
    // names no item.
    level.link(belt, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("movePlayerHack", l.uid(hack));
        p.u32("updateArea", l.area(update));
        p.u32("stopArea", l.area(stop));
        p.u32("destroyArea", l.area(destroy));
        p.f32("conveyerSpeed", kDemo3BeltSpeed);
        p.u32("junkPath", l.path(route));
        p.f32("distBetweenPause", kDemo3BeltPauseEvery);
        p.f32("pauseTime", kDemo3BeltPause);
    });
    level.link(hack, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("area", l.area(on_belt));
        // The same constant as the belt's own speed, so the hero and the junk are given one speed.
        // Changing just one of the two would make them drift apart.
        p.f32("speed", kDemo3BeltSpeed);
    });
    // Each item gets its own callback, which captures that item's belt link by copy.
    for (const DemoPlacement item : items)
        level.link(item, [=](DemoProperties& p, const DemoExtraLayout& l) {
            p.u32("pConveyer", l.uid(belt));
            p.u32("treadOnMe", 1);
        });
    level.link(hut, [=](DemoProperties& p, const DemoExtraLayout& l) {
        // The slot is the item's index, so the junk items open the door. The record holds ten
        // openers, which limits the number of items. The hero has a separate area on the door's
        // far side.
        for (std::uint32_t i = 0; i < items.size(); ++i) p.u32("openers", l.uid(items[i]), i);
        p.u32("trigger", l.area(hut_trigger));
        p.u32("playerTrigger", l.area(hut_player));
    });
}

// The magnetic room: its death trigger counts only inside, for a hero who came through a doorway.
void add_room(DemoExtraLevel& level) {
    // The links form a chain: the room names the death trigger, the trigger names the area list,
    // and the list names the area. The extra step is needed because killAreas takes an object's
    // uid, not an area, so the area can't be given to the trigger directly.
    const DemoPlacement room = level.place_at("Lvl3MagnaRoom", 20, 0, -20);
    const DemoPlacement trigger = level.place_at("DeathTrigger", 20, 0, -21);
    const DemoPlacement list = level.place_at("AreaList", 20, 0, -22);
    const std::size_t inside = level.area({20, 1, -20, 4.5f, 2, 4.5f});
    const std::size_t update = level.area(kDemo3RoomArea);
    const std::size_t doorway = level.area(kDemo3RoomDoorway);
    level.link(list, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("areas", l.area(inside), 0); });
    level.link(trigger, [=](DemoProperties& p, const DemoExtraLayout& l) {
        // Far below the room, which is placed at y = 0, so in practice the area list is what
        // counts here.
        p.f32("minYHeight", -1000.0f);
        p.u32("killAreas", l.uid(list));
        p.u32("killHeroInTriggers", 1);
    });
    level.link(room, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("deathTrigger", l.uid(trigger));
        // The room has one way in, so doorway2 stays unset.
        p.u32("doorway1", l.area(doorway));
        p.u32("updateArea", l.area(update));
    });
}

void add_platforms(DemoExtraLevel& level, std::uint32_t cube) {
    for (const char* cls : {"Lvl3SinkingPlatform", "Lvl3StaticPlatform", "Lvl3Showcase", "Lvl3DeadlyFluid"})
        level.class_named(cls, {{cube, 0, 0, 0}});
    place3(level, "Lvl3SinkingPlatform", kDemo3SinkingPlatform);
    // A second platform, 4 units further along -z, next to the first.
    place3(level, "Lvl3SinkingPlatform", {kDemo3SinkingPlatform[0], kDemo3SinkingPlatform[1], kDemo3SinkingPlatform[2] - 4});

    // The crank is the mechanism set's, found by its class id; its rigid model is in the level's archive.
    level.level_model(cube, "l03_prop.mb.gde");
    // The class is known here only by its id, so its record is added to the BOG data directly
    // instead of through class_named and place_at.
    level.bog.classes.push_back({kBoltCrankClass, 0, 0, {{cube, 0, 0, 0}}, {}});
    level.bog.classes.back().instances.push_back({translation_matrix(20, 0, 8), 0, {}});
    // A placement is a class index and an instance index. It is taken right after the push, while
    // the crank's class is still the last one; the placements that follow may add classes, and
    // size() - 1 would then point at a different one.
    const DemoPlacement crank{level.bog.classes.size() - 1, 0};
    const DemoPlacement cranker = level.place_at("Lvl3BoltCranker", 21, 0, 8);
    const DemoPlacement first = place3(level, "Lvl3StaticPlatform", kDemo3CrankPlatform);
    const DemoPlacement second = level.place_at("Lvl3StaticPlatform", 25, -1, 12);
    const DemoPlacement hook = level.place_at("Hookshot", 24, 1, 14);
    // The cranker's list mixes kinds: slots 0 and 1 hold static platforms and slot 2 the hookshot.
    // They are plain uids, so the list doesn't depend on the class, and seven slots stay free.
    level.link(cranker, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("bolt", l.uid(crank));
        p.u32("platforms", l.uid(first), 0);
        p.u32("platforms", l.uid(second), 1);
        p.u32("platforms", l.uid(hook), 2);
    });
    level.link(hook, [](DemoProperties& p, const DemoExtraLayout&) {
        p.f32("ropeLength", 6.0f);
        p.f32("range", 12.0f);
    });

    const DemoPlacement fluid = place3(level, "Lvl3DeadlyFluid", kDemo3Fluid);
    const std::size_t fluid_area = level.area(kDemo3FluidArea);
    level.link(fluid, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("activeArea", l.area(fluid_area)); });

    const DemoPlacement showcase = place3(level, "Lvl3Showcase", kDemo3Showcase);
    const std::size_t crack = level.area(kDemo3ShowcaseBreak);
    // Only the break area is linked; the showcase's enemy wave stays unset.
    level.link(showcase, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("breakTrigger", l.area(crack)); });
}

}  // namespace

// The order follows the dependencies: the cube is registered and the classes declared before the
// groups use them, the door class gets its model before the arena places doors, and the lock must
// exist before the arena links to it.
void add_demo_level03(DemoDisc& disc) {
    DemoExtraLevel level(3);
    level.hero_start = {0, 1, 0};
    const std::uint32_t cube = demo_extra_asset_id(3, 1);
    level.shared_model(cube, "l03_prop.mb.gde");
    declare_classes(level);
    const DemoPlacement lock = add_lock(level, cube);
    level.class_named("Lvl3Door", {{cube, 0, 0, 0}});
    add_lock_arena(level, lock);
    add_belt(level, cube);
    add_room(level);
    add_platforms(level, cube);
    add_demo_shaft(level);  // the shaft and its boss
    // The level is moved from, so nothing may be added to it after this call.
    add_demo_extra_level(disc, std::move(level));
}

}  // namespace pel::authoring
