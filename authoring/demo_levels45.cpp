/*
 * Builds the demo disc's levels 4 and 5 in code. A DemoExtraLevel gathers terrain, models,
 * property declarations, classes, placements and trigger areas, and add_demo_extra_level then
 * takes the whole object for the disc. Uids and area records are not known while pieces are being
 * placed, so the properties that need them are written by callbacks given to link, which receive
 * the layout. Those callbacks hold their handles by value, as the locals they come from do not
 * outlive the function. The order of placements matters too, because uids follow from it.
 */
#include "authoring/demo_levels45.h"

#include <cmath>
#include <string>
#include <utility>

#include "authoring/anim_bank_writer.h"
#include "authoring/bink_writer.h"
#include "authoring/col_writer.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_extra_level.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_level.h"
#include "formats/name_hash.h"

namespace pel::authoring {
namespace {

using Point = std::array<float, 3>;

constexpr float kHalfPi = 1.57079632679f;

// A bank of clips, each a short move of the hips.
std::vector<std::uint8_t> clip_bank(const std::vector<std::pair<const char*, float>>& clips) {
    AnimBank bank;
    for (const auto& [name, seconds] : clips) {
        AnimClip clip;
        clip.name = name;
        clip.duration = seconds;
        AnimTrack hips;
        hips.bone = 0;
        hips.channels = kChannelTranslation;
        // Only bone 0 moves: its y goes from 0.5 at the first key to 0.6 at the second, whose time
        // is the clip's duration. A 2.0 second IDLE therefore rises by 0.1 over its full two
        // seconds.
        hips.keys.resize(2);
        hips.keys[0].translation[1] = 0.5f;
        hips.keys[1].time = seconds;
        hips.keys[1].translation[1] = 0.6f;
        clip.tracks = {hips};
        bank.push_back(clip);
    }
    return write_anim_bank(bank);
}

// Horizontal quads (x0, z0, x1, z1, y) with their upward faces, as one COL.
std::vector<std::uint8_t> flat_col(const std::vector<std::array<float, 5>>& quads) {
    std::vector<std::array<float, 3>> v;
    std::vector<ColTriangle> t;
    for (const auto& q : quads) {
        // Indices are 16-bit and a quad adds four vertices, so one COL holds at most 16384 quads
        // before base wraps round to 0.
        const auto base = static_cast<std::uint16_t>(v.size());
        v.push_back({q[0], q[4], q[1]});
        v.push_back({q[0], q[4], q[3]});
        v.push_back({q[2], q[4], q[1]});
        v.push_back({q[2], q[4], q[3]});
        // The windings 0, 1, 2 and 2, 1, 3 face up only when x0 < x1 and z0 < z1. For a quad from
        // (0, 0) to (1, 1) the first triangle's edges run along +z and then +x, and their cross
        // product is +y; swapping one pair of bounds would turn both faces down.
        t.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 1});
        t.push_back({static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1),
                     static_cast<std::uint16_t>(base + 3), 1});
    }
    return write_col(make_col_model(v, t));
}

void add_movie(DemoDisc& disc, int level, char letter) {
    // Pads the level to two digits, so level 4 with letter 'B' gives /VID/L04/04B.BIK.
    const std::string n = (level < 10 ? "0" : "") + std::to_string(level);
    disc.add("/VID/L" + n + "/" + n + letter + ".BIK", write_bink(demo_movie()));
}

// The crate's bolts buy the cheapest weapon on sale; the bolt templates give the pickups their model.
void add_vendor_corner(DemoExtraLevel& level, std::uint32_t cube) {
    level.declare("BoltController", "u32 boltAmnt;");
    level.class_named("Crate", {{cube, 0, 0, 0}});
    // Three variants, to match the loop below that places one template of each; change the two
    // counts together.
    level.class_named("Bolt", {{cube, 0, 0, 0}, {cube, 0, 0, 0}, {cube, 0, 0, 0}});
    level.place_at("Crate", kDemo5Crate[0], kDemo5Crate[1], kDemo5Crate[2]);
    for (std::uint32_t v = 0; v < 3; ++v) level.place_at("Bolt", 0, 0, 0, v);
    const DemoPlacement bolts = level.place_at("BoltController", 1, 0, 1);
    level.link(bolts, [](DemoProperties& p, const DemoExtraLayout&) { p.u32("boltAmnt", kDemo5BoltAmount); });
    // These properties are constants with no links, so the raw block goes in with the placement
    // and needs no callback.
    std::vector<std::uint8_t> vendor(16, 0);
    vendor[8] = 1;  // interactive
    level.place("Vendor", translation_matrix(kDemo5Vendor[0], kDemo5Vendor[1], kDemo5Vendor[2]), 0, vendor);

    // Slots 1 to 6 of level 5 are taken in add_demo_level05. A slot used twice would give two
    // assets the same id.
    const std::uint32_t junk_model = demo_extra_asset_id(5, 7), junk_bank = demo_extra_asset_id(5, 8);
    level.shared_model(junk_model, "junkbot.mb.ps2.gde", demo_character_model());
    level.shared_model(junk_bank, "junkbot.mb.anim",
                       clip_bank({{"IDLE", 2.0f}, {"ATTACK", 1.6f}, {"HIT", 0.4f}, {"DEATH", 0.6f}}));
    level.declare_enemy("JunkBot", "MobyLink junkController;");
    level.class_named("JunkBot", {{junk_model, junk_bank, 0, 0}});
    level.place_at("JunkBot", kDemo5Junk[0], kDemo5Junk[1], kDemo5Junk[2]);
}

// The west corner's stacked crates, tethershot points and the junk enemy in the berry's path.
void add_mechanics_corner(DemoExtraLevel& level) {
    const auto& c = kDemo5CrateStack;
    level.place_at("Crate", c[0], c[1], c[2]);
    // The upper crate stands on the same spot, 2 higher than the lower one.
    level.place_at("Crate", c[0], c[1] + 2.0f, c[2]);
    for (const auto& [at, swing] : {std::pair{kDemo5PullPoint, 0u}, std::pair{kDemo5SwingPoint, 1u}}) {
        const DemoPlacement hook = level.place_at("Hookshot", at[0], at[1], at[2]);
        // The value is copied into the callback because the loop's bindings end with each turn.
        // Both hooks get the same range and rope length; only swing differs, 0 for the pull point
        // and 1 for the swing point.
        level.link(hook, [swing = swing](DemoProperties& p, const DemoExtraLayout&) {
            p.f32("range", kDemo5HookRange);
            p.f32("ropeLength", kDemo5SwingRope);
            p.u32("swing", swing);
        });
    }
    level.place_at("JunkBot", kDemo5BerryJunk[0], kDemo5BerryJunk[1], kDemo5BerryJunk[2]);
}

}  // namespace

void add_sprout_models(DemoExtraLevel& level, const std::string& prefix, const SproutModelIds& ids) {
    // Sprout and plant use the same character model and differ in their clip banks. The caller
    // supplies the ids and a prefix for the asset names, so that the set can go into another level
    // under its own ids.
    level.shared_model(ids.sprout_model, prefix + "sprout.mb.ps2.gde", demo_character_model());
    level.shared_model(ids.sprout_bank, prefix + "sprout.mb.anim",
                       clip_bank({{"DEATH", 0.6f}, {"IDLE", 2.0f}, {"IDlE_EXT", 0.8f}, {"IDlE_EX2", 0.8f},
                                  {"GROUND", 1.0f}, {"GROUND_T", 0.5f}, {"PLANT1", 0.6f}, {"PLANT2", 0.6f},
                                  {"RUN", 0.5f}, {"WALK", 0.8f}, {"BURY_TO_", 0.4f}}));
    level.shared_model(ids.plant_model, prefix + "plant.mb.ps2.gde", demo_character_model());
    level.shared_model(ids.plant_bank, prefix + "plant.mb.anim",
                       clip_bank({{"GROW", 1.0f}, {"IDLE", 2.0f}, {"DIE", 0.6f}, {"TOSS", 1.2f}, {"HIT_L", 0.4f},
                                  {"HIT_R", 0.4f}, {"GROW_BER", 0.6f}, {"WITHER", 0.6f}}));
}

void add_demo_level04(DemoDisc& disc) {
    DemoExtraLevel level(4);
    level.hero_start = kDemo4HeroStart;
    // The start object looks for the hero's placement by this spelling.
    for (std::string& text : level.bog.texts)
        if (text == "Vandrel") text = "vandrel";
    const float deck = kDemo4DeckHeight;
    // The ship's deck and the arena's stand share one height, which the crane's platform uses
    // again below.
    level.terrain.push_back(demo_floor_quad(18.6f, -4, 29, 12, deck));     // the ship's deck
    level.terrain.push_back(demo_floor_quad(-29, -4, -18.2f, 12, deck));   // the arena's stand

    const std::uint32_t cube = demo_extra_asset_id(4, 1);
    const std::uint32_t crane_col = demo_extra_asset_id(4, 2);
    // The arm points 0.069 radians from +z towards +x, which puts the platform's centre at about x
    // 1.87, z 27.04. With 1.5 to every side it covers x 0.37 to 3.37 and z 25.54 to 28.54.
    level.shared_model(cube, "l04_prop.mb.gde");
    // The hook's platform, 27.1 out along the arm and 1.81 up, in the crane's own space.
    const float hx = 27.1f * std::sin(0.069f), hz = 27.1f * std::cos(0.069f);
    // The height is in the crane's own space, so the platform is level with the deck and the stand
    // only while the crane's origin is at y 0.
    level.shared_model(crane_col, "l04_crane.col", flat_col({{hx - 1.5f, hz - 1.5f, hx + 1.5f, hz + 1.5f, deck}}));

    level.declare("Level04StartMoby", "MobyLink gorbuPlayer;");
    level.declare("GiantGorbuGrowthPad", "u32 growMovie; u32 giantGorbuLevel; u32 padGroup; u32 padFlags;");
    level.declare("Level04Crane", "TriggerLink shipArea; TriggerLink arenaArea;");
    level.class_named("GiantGorbuGrowthPad", {{cube, 0, 0, 0}});
    // The third entry is the collision: the crane has the prop's model, but its collision is the
    // hook's platform alone.
    level.class_named("Level04Crane", {{cube, 0, crane_col, 0}});

    // Uses place instead of place_at because the marker needs a yaw as well as a position.
    const DemoPlacement marker = level.place(
        "GorbuStartMarker", scale_yaw_translate(1, 1, 1, kDemo4GorbuYaw, kDemo4GorbuMarker[0], kDemo4GorbuMarker[1],
                                                kDemo4GorbuMarker[2]));
    const DemoPlacement start = level.place_at("Level04StartMoby", 0, 0, -12);
    const DemoPlacement armed = level.place_at("GiantGorbuGrowthPad", kDemo4ArmedPad[0], 0, kDemo4ArmedPad[2]);
    const DemoPlacement marked = level.place_at("GiantGorbuGrowthPad", kDemo4MarkedPad[0], 0, kDemo4MarkedPad[2]);
    const DemoPlacement crane = level.place_at("Level04Crane", kDemo4Crane[0], kDemo4Crane[1], kDemo4Crane[2]);
    const std::size_t ship = level.area(kDemo4ShipArea);
    const std::size_t arena = level.area(kDemo4ArenaArea);

    // The marker is only a handle here; the layout turns it into the uid that the start object
    // stores.
    level.link(start, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("gorbuPlayer", l.uid(marker)); });
    level.link(armed, [](DemoProperties& p, const DemoExtraLayout&) {
        p.u32("growMovie", kDemo4ArmedPadMovie);
        p.u32("giantGorbuLevel", kDemo4GiantLevel);
    });
    level.link(marked, [](DemoProperties& p, const DemoExtraLayout&) {
        p.u32("growMovie", kDemo4MarkedPadMovie);
        p.u32("giantGorbuLevel", kDemo4GiantLevel);
        // Apart from the movie number, this is the only property that sets the marked pad apart
        // from the armed one, which leaves padFlags unwritten.
        p.u32("padFlags", 0xFFFF0000u);
    });
    level.link(crane, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("shipArea", l.area(ship));
        p.u32("arenaArea", l.area(arena));
    });
    // The level is moved away here, so all its links must be registered before this call. The
    // movies go straight to the disc and can follow.
    add_demo_extra_level(disc, std::move(level));
    add_movie(disc, 4, 'B');  // the opening
    // Pad movie numbers count from 'A': 0 gives 'A' and 2 gives 'C'. The same constants fill
    // growMovie above, so the file names follow the properties. A number of 1 would give the
    // opening's path again.
    add_movie(disc, 4, static_cast<char>('A' + kDemo4ArmedPadMovie));
    add_movie(disc, 4, static_cast<char>('A' + kDemo4MarkedPadMovie));
}

void add_demo_level05(DemoDisc& disc) {
    DemoExtraLevel level(5);
    level.hero_start = kDemo5HeroStart;
    const auto& plate = kDemo5MagnetPlate;
    level.terrain.push_back(demo_floor_quad(plate[0], plate[1], plate[2], plate[3], plate[4], kDemoWallSurface));

    const std::uint32_t cube = demo_extra_asset_id(5, 1);
    const std::uint32_t sprout_model = demo_extra_asset_id(5, 2), sprout_bank = demo_extra_asset_id(5, 3);
    const std::uint32_t plant_model = demo_extra_asset_id(5, 4), plant_bank = demo_extra_asset_id(5, 5);
    // Collision for the ladder plant only. With the ladder's origin 3 above the soil, the rungs at
    // y -2, -1 and 0 lie 1, 2 and 3 above it.
    const std::uint32_t rungs = demo_extra_asset_id(5, 6);
    level.shared_model(cube, "l05_prop.mb.gde");
    add_sprout_models(level, "", {sprout_model, sprout_bank, plant_model, plant_bank});
    // The ladder stands 3 above its soil: rungs 1 apart from the floor up, within its footprint.
    level.shared_model(rungs, "ladder.col",
                       flat_col({{-0.75f, -0.8f, 0.75f, 0.0f, -2.0f},
                                 {-0.75f, -0.8f, 0.75f, 0.0f, -1.0f},
                                 {-0.75f, -0.8f, 0.75f, 0.0f, 0.0f}}));

    // Portals.
    level.declare("Lvl05Portal", "MobyLink newPos; MobyLink respawner; u8 levelChanger;");
    // Declared here for the hook that the first portal points to, and used again by the hooks of
    // add_mechanics_corner.
    level.declare("Hookshot", "f32 range; f32 ropeLength; u8 swing;");
    level.class_named("Lvl05Portal", {{cube, 0, 0, 0}});
    // The three portals share a class and differ in their links. The first points at the exit and
    // the hook, the hidden one sets levelChanger, and the second has no callback, so none of its
    // fields is written here.
    const DemoPlacement to_point = level.place_at("Lvl05Portal", kDemo5PointPortal[0], 0, kDemo5PointPortal[2]);
    const DemoPlacement to_level = level.place_at("Lvl05Portal", kDemo5LevelPortal[0], 0, kDemo5LevelPortal[2]);
    const DemoPlacement hidden = level.place_at("Lvl05Portal", kDemo5HiddenPortal[0], 0, kDemo5HiddenPortal[2]);
    // Gets no model here; it is placed so that newPos has something to point to.
    const DemoPlacement exit = level.place_at("Lvl05PortalExit", kDemo5PortalExit[0], 0, kDemo5PortalExit[2]);
    const DemoPlacement hook = level.place_at("Hookshot", kDemo5Hookshot[0], kDemo5Hookshot[1], kDemo5Hookshot[2]);
    level.link(to_point, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("newPos", l.uid(exit));
        p.u32("respawner", l.uid(hook));
    });
    (void)to_level;
    level.link(hidden, [](DemoProperties& p, const DemoExtraLayout&) { p.u32("levelChanger", 1); });
    level.link(hook, [](DemoProperties& p, const DemoExtraLayout&) {
        p.f32("range", 12.0f);
        p.f32("ropeLength", 6.0f);
    });

    // The garden.
    level.declare("GrowcasterPickup", "TriggerLink trigger;");
    level.declare("Sprout", "CurveLink path; MobyLink endPathSoil; TriggerLink followArea; TriggerLink setTargetArea;");
    level.declare("Electrosoil", "TriggerLink bound; f32 throwSpeedXZ; f32 throwSpeedY; MobyLink target[2]; f32 angle;");
    level.class_named("GrowcasterPickup", {{cube, 0, 0, 0}});
    const char* plants[3] = {"LadderSprout", "CannonSprout", "ExplodeSprout"};
    // The order of plants sets the variant numbers: 0 ladder, 1 cannon, 2 explode. The fourth
    // entry is the hash of the plant's class name and ties the sprout variant to that class.
    std::vector<BogVariant> sprout_variants;
    for (const char* plant : plants) sprout_variants.push_back({sprout_model, sprout_bank, 0, hash_name(plant)});
    level.class_named("Sprout", sprout_variants);
    level.class_named("Electrosoil", {{cube, 0, 0, 0}});
    // The three plants share a model and a bank, but only the ladder has collision, the rungs made
    // above.
    level.class_named("LadderSprout", {{plant_model, plant_bank, rungs, 0}});
    level.class_named("CannonSprout", {{plant_model, plant_bank, 0, 0}});
    level.class_named("ExplodeSprout", {{plant_model, plant_bank, 0, 0}});
    level.class_named("ExplodeBerry", {{cube, 0, 0, 0}});

    const DemoPlacement pickup = level.place_at("GrowcasterPickup", kDemo5Pickup[0], 0, kDemo5Pickup[2]);
    const std::size_t pickup_area = level.area(kDemo5PickupArea);
    level.link(pickup, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("trigger", l.area(pickup_area)); });
    const std::size_t garden = level.area(kDemo5GardenArea);
    const DemoPlacement target = level.place_at("BerryTarget", kDemo5BerryTarget[0], 0, kDemo5BerryTarget[2]);
    // Set by the loop when i is 1 and copied by the walker's callback afterwards. A callback
    // created before the loop would keep the empty handle.
    DemoPlacement middle_soil{};
    // One index picks the sprout's variant, its position and its soil, so the arrays must keep the
    // order of plants.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Point& s = kDemo5Sprouts[i];
        const DemoPlacement sprout = level.place_at("Sprout", s[0], s[1], s[2], i);
        level.link(sprout, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("setTargetArea", l.area(garden)); });
        const Point& o = kDemo5Soils[i];
        // The bush turns a quarter from its soil: this soil makes it face the garden (-z).
        const float yaw = i == 2 ? -kHalfPi : 0.0f;
        const DemoPlacement soil = level.place("Electrosoil", scale_yaw_translate(1, 1, 1, yaw, o[0], o[1], o[2]));
        if (i == 1) middle_soil = soil;
        // Centred on the floor: the gadget's marker may land a hair below it.
        const std::size_t bound = level.area({o[0], 0, o[2], kDemo5SoilBound, 1, kDemo5SoilBound});
        // Copies i, bound and target as they are on this turn, so that each soil keeps its own
        // box. All three soils get a bound; only the cannon's gets throw speeds, and only the
        // bush's gets a target and an angle.
        level.link(soil, [=](DemoProperties& p, const DemoExtraLayout& l) {
            p.u32("bound", l.area(bound));
            if (i == 1) {
                p.f32("throwSpeedXZ", kDemo5ThrowXZ);
                p.f32("throwSpeedY", kDemo5ThrowY);
            }
            if (i == 2) {
                // The last argument picks element 0 of target[2]; element 1 is not written.
                p.u32("target", l.uid(target), 0);
                p.f32("angle", kDemo5BerryAngle);
            }
        });
    }
    // Dormant templates that the sprouts and the bush wake.
    for (const char* plant : plants) level.place_at(plant, 0, 0, 0);
    for (std::uint32_t i = 0; i < kDemo5BerryTemplates; ++i) level.place_at("ExplodeBerry", 0, 0, 0);
    // Sets up the Crate and JunkBot classes that the mechanics corner places more of.
    add_vendor_corner(level, cube);
    add_mechanics_corner(level);
    // Placed last so the others keep their uids.
    const DemoPlacement walker =
        level.place_at("Sprout", kDemo5PathSprout[0], kDemo5PathSprout[1], kDemo5PathSprout[2], 1);
    // The path has two points and begins exactly where the walker is placed.
    const std::size_t walk = level.path("garden_walk", {kDemo5PathSprout, kDemo5SproutPath});
    // The walker is variant 1, the cannon, and its endPathSoil is the middle soil, the one given
    // the throw speeds. It shares the garden area with the three standing sprouts.
    level.link(walker, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("path", l.path(walk));
        p.u32("endPathSoil", l.uid(middle_soil));
        p.u32("setTargetArea", l.area(garden));
    });
    add_demo_extra_level(disc, std::move(level));
}

}  // namespace pel::authoring
