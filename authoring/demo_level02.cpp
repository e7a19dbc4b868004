/*
 * Builds demo level 02 in two steps: it places objects and areas, keeping the handles it gets
 * back, and then links the objects by filling in their properties. A link callback turns handles
 * into final values through the layout it is given: uid for an object, area for a trigger. Class
 * records come first, then models, the squad and the mechanisms, followed by the player switches
 * and the berry bush. Placement order matters because it affects the uids, so late additions go at
 * the end. The finished level is moved to the disc, while the two movies are added to the disc
 * directly.
 */
#include "authoring/demo_level02.h"

#include <cmath>
#include <string_view>

#include "authoring/bink_writer.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_extra_level.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_level.h"
#include "authoring/demo_levels45.h"
#include "formats/name_hash.h"

namespace pel::authoring {
namespace {

using Point = std::array<float, 3>;

constexpr float kFacingX = 1.5707964f;  // a yaw whose forward row is +x

// Class records with every property the squad and the mechanisms read.
constexpr std::pair<const char*, const char*> kRecords[] = {
    {"GorbuBotController", "TriggerLink initTrigger; u8 validRespawnPoints; u8 reserved[283]; f32 respawnPoints[20];"},
    {"GorbuBot", "MobyLink botController;"},
    {"GorbuBotHouse", "MobyLink bot;"},
    {"GorbuBotPort", "u8 botsNeeded; MobyLink triggered;"},
    {"BotFlinger", "f32 forceMax; f32 flingStrength; f32 upScale;"},
    {"GBEnterCutscene", "TriggerLink bound; MobyLink botPort;"},
    {"GBSadPlace", "TriggerLink landingArea;"},
    {"Level02TriggeredDoor", "u8 progress;"},
    {"Level02Button", "u8 permanent; MobyLink triggered;"},
    {"Level02Column", "f32 reqWeight; MobyLink triggered;"},
    {"Level02ExpandableBridge", "f32 reqProgress; f32 maxBridgeLength;"},
    {"Level02Statue", "f32 progress; MobyLink leftPart; MobyLink rightPart;"},
    {"Level02StatueHalf", ""},
    {"Level02WallPiece", "MobyLink neighbors[3];"},
    {"Level02WallCutscene", "MobyLink shrapnel[6];"},
    {"PlayerChange", "TriggerLink switchTrigger; TriggerLink revertTrigger; MobyLink switchStartMatrix; "
                     "MobyLink revertStartMatrix;"},
    {"MoviePlayerChange", "TriggerLink trigger; MobyLink switchPlayer;"},
    {"MovieButtonTriggered", ""},
    {"GrowcasterPickup", "TriggerLink trigger;"},
    {"Sprout", "CurveLink path; MobyLink endPathSoil; TriggerLink followArea; TriggerLink setTargetArea;"},
    {"Electrosoil", "TriggerLink bound; f32 throwSpeedXZ; f32 throwSpeedY; MobyLink target[2]; f32 angle;"},
};

// Classes drawn with the demo cube.
constexpr const char* kCubeClasses[] = {"GorbuBotHouse", "GorbuBotPort", "BotFlinger", "Level02TriggeredDoor",
                                        "Level02Button", "Level02Column", "Level02ExpandableBridge",
                                        "Level02StatueHalf", "Level02WallPiece"};

// The main floor, the ledge and the pit below the gap; past the floor's west edge, the
// column's shaft, lined with walls from the floor down to where the column's top
// stops when it is fully down.
std::vector<DemoQuad> temple_terrain() {
    // The shaft is 2 x 2 around the column's centre: x from -22 to -20 and z from 3 to 5. Its
    // walls reach down to 29.275, the column's centre height, because the column sinks by its half
    // height of 0.725 and its top then stops exactly there.
    const float x0 = kL02Column[0] - 1, x1 = kL02Column[0] + 1, z0 = kL02Column[2] - 1, z1 = kL02Column[2] + 1;
    const float low = kL02Column[1];
    // A wall from a to b faces (dz, -dx), so the direction of travel picks the side. Going from
    // (x0, z0) to (x0, z1) has dz = 2 and faces +x, into the shaft; the other three calls below
    // are ordered to face inwards too. Swapping the ends of a call would turn its wall outwards.
    auto wall = [&](float ax, float az, float bx, float bz) {
        return DemoQuad{{{ax, low, az}, {ax, kL02Floor, az}, {bx, low, bz}, {bx, kL02Floor, bz}}, kDemoWallSurface};
    };
    return {
        demo_floor_quad(-20, -20, kL02GapStart, 20, kL02Floor, kDemoFloorSurface),
        demo_floor_quad(kL02LedgeStart, -8, 30, 8, kL02Floor, kDemoFloorSurface),
        demo_floor_quad(kL02GapStart, -20, kL02LedgeStart, 20, kL02PitFloor, kDemoFloorSurface),
        wall(x0, z0, x0, z1), wall(x1, z1, x1, z0), wall(x1, z0, x0, z0), wall(x0, z1, x1, z1),
    };
}

// Unscaled placement; with yaw 0 the forward row is +z, which is how the start markers face.
Mat4 at(const Point& p, float yaw = 0.0f) { return scale_yaw_translate(1, 1, 1, yaw, p[0], p[1], p[2]); }

// A flat button: its forward row points up.
Mat4 flat(const Point& p) { return {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, p[0], p[1], p[2], 1}; }

// The hole in the wall, and the movie pair with its button; the movies go on the disc.
void add_character_switches(DemoExtraLevel& level, DemoDisc& disc) {
    // Two separate ways to change player are set up here. This first one needs no movie: one
    // object holds both directions, each a trigger area paired with a start marker. Both markers
    // are of the same class, and the property they are linked to decides which player uses them.
    const DemoPlacement change = level.place("PlayerChange", at(kL02PlayerChange));
    const std::size_t switch_area = level.area(kL02SwitchArea);
    const std::size_t revert_area = level.area(kL02RevertArea);
    const DemoPlacement gorbu_start = level.place("GorbuStartMarker", at(kL02GorbuStart));
    const DemoPlacement vandrel_return = level.place("GorbuStartMarker", at(kL02VandrelReturn));
    // The handles are captured by copy, so the callback doesn't depend on this function's locals
    // after it returns.
    level.link(change, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("switchTrigger", l.area(switch_area));
        p.u32("revertTrigger", l.area(revert_area));
        p.u32("switchStartMatrix", l.uid(gorbu_start));
        p.u32("revertStartMatrix", l.uid(vandrel_return));
    });

    const std::size_t movie_area = level.area(kL02MovieArea);
    const DemoPlacement movie_gorbu = level.place("GorbuStartMarker", at(kL02MovieGorbu));
    // Takes x and z from the movie area but the floor height instead of the area's own y of 31,
    // which puts the object at (-6, 30, 9).
    const Point movie_spot = {kL02MovieArea[0], kL02Floor, kL02MovieArea[2]};
    // The movie number goes in from bit 8 upwards, so movie A gives 0 and movie B, used below,
    // gives 256. The loop at the end turns the same numbers into file letters, so the two must
    // stay in step.
    const DemoPlacement movie_change = level.place("MoviePlayerChange", at(movie_spot), kL02SwitchMovie << 8);
    level.link(movie_change, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("trigger", l.area(movie_area));
        p.u32("switchPlayer", l.uid(movie_gorbu));
    });
    // The way back has no marker of its own: the button triggers this object, and its position is
    // where Vandrel returns. Its class record is empty, so it gets no link callback.
    const DemoPlacement movie_return = level.place("MovieButtonTriggered", at(kL02MovieReturn), kL02ReturnMovie << 8);
    const DemoPlacement button = level.place("Level02Button", flat(kL02MovieButton));
    level.link(button, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("triggered", l.uid(movie_return)); });
    // 'A' + 1 gives 'B', hence "/VID/L02/02B.BIK" for the return movie. Both files carry the same
    // demo movie.
    for (const std::uint32_t letter : {kL02SwitchMovie, kL02ReturnMovie})
        disc.add(std::string("/VID/L02/02") + static_cast<char>('A' + letter) + ".BIK", write_bink(demo_movie()));
}

// The gadget's pickup, a sprout and the soil where it plants the berry bush, which throws
// its berry at the middle wall piece; the dormant bush and berries it wakes.
void add_berry_bush(DemoExtraLevel& level, std::uint32_t cube, const std::vector<DemoPlacement>& pieces) {
    // Asset numbers 1 to 4 of this level belong to the cube, the robot's model and clips, and the
    // column's deck, so the bush starts at 5. A new asset needs a number that isn't used yet.
    const std::uint32_t sprout_model = demo_extra_asset_id(2, 5), sprout_bank = demo_extra_asset_id(2, 6);
    const std::uint32_t plant_model = demo_extra_asset_id(2, 7), plant_bank = demo_extra_asset_id(2, 8);
    add_sprout_models(level, "l02_", {sprout_model, sprout_bank, plant_model, plant_bank});
    level.class_named("GrowcasterPickup", {{cube, 0, 0, 0}});
    // The four values are model, animation bank, collision and the hash of another class, with 0
    // where there is none. The sprout names the class of the bush that grows from it, so that
    // string must match the class name used for the bush below.
    level.class_named("Sprout", {{sprout_model, sprout_bank, 0, hash_name("ExplodeSprout")}});
    level.class_named("Electrosoil", {{cube, 0, 0, 0}});
    level.class_named("ExplodeSprout", {{plant_model, plant_bank, 0, 0}});
    level.class_named("ExplodeBerry", {{cube, 0, 0, 0}});

    const std::size_t pickup_area = level.area(kL02PickupArea);
    const DemoPlacement pickup = level.place_at("GrowcasterPickup", kL02PickupArea[0], kL02Floor, kL02PickupArea[2]);
    level.link(pickup, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("trigger", l.area(pickup_area)); });
    const std::size_t garden = level.area(kL02GardenArea);
    const DemoPlacement sprout = level.place("Sprout", at(kL02Sprout));
    // Only the target area is set; the sprout's path, end soil and follow area stay unset in this
    // level.
    level.link(sprout, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("setTargetArea", l.area(garden)); });
    // The bush turns a quarter from its soil: this soil makes it face the wall (-z).
    const DemoPlacement soil = level.place("Electrosoil", at(kL02Soil, -kFacingX));
    // A small area centred on the soil itself, unlike the garden area, which covers both the soil
    // and the sprout.
    const std::size_t bound = level.area({kL02Soil[0], kL02Floor, kL02Soil[2], kL02SoilBound, 1, kL02SoilBound});
    // The middle of the three wall pieces, at (6, 31, -18). Copying this one handle keeps the
    // callback from capturing the whole vector. The caller must pass at least two pieces.
    const DemoPlacement target = pieces[1];
    level.link(soil, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("bound", l.area(bound));
        // Slot 0 of a two-slot array; the second target stays unset.
        p.u32("target", l.uid(target), 0);
        p.f32("angle", kL02BerryAngle);
    });
    // These are templates, so where they stand doesn't matter: the origin is 30 units below the
    // main floor.
    level.place_at("ExplodeSprout", 0, 0, 0);
    for (std::uint32_t i = 0; i < kL02BerryTemplates; ++i) level.place_at("ExplodeBerry", 0, 0, 0);
}

}  // namespace

void add_demo_level02(DemoDisc& disc) {
    DemoExtraLevel level(2);
    level.terrain = temple_terrain();
    level.hero_start = kL02HeroStart;
    // The records go in before any property is set. The callbacks below name properties by string,
    // so a renamed property has to change in both places.
    for (const auto& [name, declaration] : kRecords) level.declare(name, declaration);

    const std::uint32_t cube = demo_extra_asset_id(2, 1);
    const std::uint32_t bot_model = demo_extra_asset_id(2, 2);
    const std::uint32_t bot_bank = demo_extra_asset_id(2, 3);
    level.shared_model(cube, "temple_block.mb.gde");
    level.shared_model(bot_model, "zuzidozir.mb.ps2.gde", demo_character_model());
    level.shared_model(bot_bank, "zuzidozir.mb.anim",
                       demo_clip_bank({{"IDLE1", 2.0f, 1.0f}, {"JOG2ms", 0.6f, 0.9f}, {"RUN3ms", 0.4f, 0.8f}}));
    // The column: the cube squashed to 1.45 high, whose walkable top carries what stands on it.
    const std::uint32_t column_deck = demo_extra_asset_id(2, 4);
    level.shared_model(column_deck, "temple_column.col",
                       demo_col({{{{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}, {1, 1, 1}}, kDemoFloorSurface}}));
    // The name is wrapped in a string_view because comparing two plain char pointers would compare
    // addresses instead of text. Only the column gets a collision here; the other cube classes
    // have 0 in that place.
    for (const char* name : kCubeClasses)
        level.class_named(name, {{cube, 0, std::string_view(name) == "Level02Column" ? column_deck : 0, 0}});
    level.class_named("GorbuBot", {{bot_model, bot_bank, 0, 0}});

    // The squad.
    const std::size_t init_area = level.area(kL02InitArea);
    const DemoPlacement controller = level.place_at("GorbuBotController", 0, kL02Floor, 0);
    const DemoPlacement house = level.place("GorbuBotHouse", at(kL02House));
    const DemoPlacement second_house = level.place("GorbuBotHouse", at(kL02SecondHouse));
    std::vector<DemoPlacement> bots;
    // The index into this list matters later: robots 0, 1 and 3 are linked to the first, second
    // and third house, each standing one unit below its house's height. Robot 2 has no house and
    // stands free from the start.
    for (const Point& p : kL02Bots) bots.push_back(level.place("GorbuBot", at(p)));
    const DemoPlacement port_a = level.place("GorbuBotPort", at(kL02PortA, kFacingX));
    const DemoPlacement port_b = level.place("GorbuBotPort", at(kL02PortB, kFacingX));
    const DemoPlacement flinger = level.place("BotFlinger", at(kL02Flinger, kFacingX));
    const std::size_t enter_area = level.area(kL02EnterArea);
    const std::size_t sad_area = level.area(kL02SadArea);
    const DemoPlacement enter = level.place_at("GBEnterCutscene", kL02EnterArea[0], kL02Floor, kL02EnterArea[2]);
    const DemoPlacement sad = level.place_at("GBSadPlace", kL02SadArea[0], kL02Floor, kL02SadArea[2]);

    // The mechanisms.
    const DemoPlacement button_a = level.place("Level02Button", flat(kL02ButtonA));
    const DemoPlacement button_b = level.place("Level02Button", flat(kL02ButtonB));
    // Uses the full matrix instead of at() because of the vertical scale, which makes the cube
    // 1.45 high.
    const DemoPlacement column = level.place(
        "Level02Column", scale_yaw_translate(1, kL02ColumnHalfHeight, 1, 0, kL02Column[0], kL02Column[1], kL02Column[2]));
    const DemoPlacement door = level.place("Level02TriggeredDoor", at(kL02Door, kFacingX));
    const DemoPlacement bridge = level.place("Level02ExpandableBridge", at(kL02Bridge, kFacingX));
    const DemoPlacement statue = level.place("Level02Statue", at(kL02Statue));
    const DemoPlacement left = level.place("Level02StatueHalf", at(kL02StatueLeft));
    const DemoPlacement right = level.place("Level02StatueHalf", at(kL02StatueRight));
    std::vector<DemoPlacement> pieces;
    for (const Point& p : kL02WallPieces) pieces.push_back(level.place("Level02WallPiece", at(p)));
    // Shares x and z with the middle wall piece, at floor height.
    const DemoPlacement cutscene = level.place_at("Level02WallCutscene", 6, kL02Floor, -18);

    level.link(controller, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("initTrigger", l.area(init_area));
        // One valid point means the first three of the twenty floats are used, as x, y and z. A
        // second point would need this count raised as well as its own floats.
        p.u32("validRespawnPoints", 1);
        for (std::uint32_t k = 0; k < 3; ++k) p.f32("respawnPoints", kL02RespawnPoint[k], k);
    });
    level.link(house, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("bot", l.uid(bots[0])); });
    level.link(second_house, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("bot", l.uid(bots[1])); });
    for (const DemoPlacement& b : bots)
        level.link(b, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("botController", l.uid(controller)); });
    // Each port names how many robots it needs and the object it sets off: one robot for the
    // statue, two for the bridge.
    level.link(port_a, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("botsNeeded", 1);
        p.u32("triggered", l.uid(statue));
    });
    level.link(port_b, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("botsNeeded", 2);
        p.u32("triggered", l.uid(bridge));
    });
    level.link(flinger, [](DemoProperties& p, const DemoExtraLayout&) {
        p.f32("forceMax", kL02ForceMax);
        p.f32("flingStrength", kL02FlingStrength);
        p.f32("upScale", kL02UpScale);
    });
    level.link(enter, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("bound", l.area(enter_area));
        p.u32("botPort", l.uid(port_b));
    });
    level.link(sad, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("landingArea", l.area(sad_area)); });
    // Button A leaves "permanent" unset and so springs back, whereas button B sets it and stays
    // down.
    level.link(button_a, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("triggered", l.uid(door)); });
    level.link(button_b, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("permanent", 1);
        p.u32("triggered", l.uid(door));
    });
    level.link(column, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.f32("reqWeight", kL02ColumnWeight);
        p.u32("triggered", l.uid(door));
    });
    // The door's progress of 3 matches the three objects linked to it: both buttons and the
    // column. Keep the constant and that number of links in step.
    level.link(door, [](DemoProperties& p, const DemoExtraLayout&) { p.u32("progress", kL02DoorProgress); });
    level.link(bridge, [](DemoProperties& p, const DemoExtraLayout&) {
        p.f32("reqProgress", 1.0f);
        // The length of 6 spans the gap exactly, from the bridge's own x of 10 to the ledge at 16.
        p.f32("maxBridgeLength", kL02BridgeLength);
    });
    level.link(statue, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.f32("progress", 1.0f);
        p.u32("leftPart", l.uid(left));
        p.u32("rightPart", l.uid(right));
    });
    for (std::size_t i = 0; i < pieces.size(); ++i)
        level.link(pieces[i], [=](DemoProperties& p, const DemoExtraLayout& l) {
            // The slot counts separately from k so that skipping the piece itself leaves no hole:
            // piece 1 stores piece 0 in slot 0 and piece 2 in slot 1. The record has three slots,
            // so this works for up to four pieces.
            std::uint32_t slot = 0;
            for (std::size_t k = 0; k < pieces.size(); ++k)
                if (k != i) p.u32("neighbors", l.uid(pieces[k]), slot++);
        });
    level.link(cutscene, [=](DemoProperties& p, const DemoExtraLayout& l) {
        // Fills the first three of six shrapnel slots, in the same order as the wall pieces.
        for (std::uint32_t k = 0; k < pieces.size(); ++k) p.u32("shrapnel", l.uid(pieces[k]), k);
    });
    add_character_switches(level, disc);
    // Placed last so the others keep their uids: the house of the robot that fills the bridge's port.
    const DemoPlacement third_house = level.place("GorbuBotHouse", at(kL02ThirdHouse));
    level.link(third_house, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("bot", l.uid(bots[3])); });
    // Runs after the wall pieces exist, since the soil needs one as its target, and after the
    // third house so that the earlier uids stay as they are.
    add_berry_bush(level, cube, pieces);
    add_demo_extra_level(disc, std::move(level));
}

}  // namespace pel::authoring
