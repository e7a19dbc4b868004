#include "authoring/demo_shaft.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "authoring/anim_bank_writer.h"
#include "authoring/bog_writer.h"
#include "authoring/col_writer.h"
#include "authoring/demo_character.h"
#include "authoring/demo_extra_level.h"
#include "authoring/demo_level.h"
#include "authoring/demo_models.h"
#include "authoring/skinned_gde_writer.h"

namespace pel::authoring {
namespace {

constexpr int kLevel = 3;
// Asset ids of level 3 kept for this file: 0x800 and up.
constexpr std::uint32_t kMungoModelId = demo_extra_asset_id(kLevel, 0x800);
constexpr std::uint32_t kMungoBankId = demo_extra_asset_id(kLevel, 0x801);
constexpr std::uint32_t kPieceModelId = demo_extra_asset_id(kLevel, 0x802);
constexpr std::uint32_t kSlabColId = demo_extra_asset_id(kLevel, 0x803);
constexpr std::uint32_t kBombModelId = demo_extra_asset_id(kLevel, 0x804);
constexpr std::uint32_t kFluidModelId = demo_extra_asset_id(kLevel, 0x805);
constexpr std::uint32_t kLiftModelId = demo_extra_asset_id(kLevel, 0x806);
constexpr std::uint32_t kShaftSlabModelId = demo_extra_asset_id(kLevel, 0x807);

// World positions of the boss's bones at rest; the hand is bone id 31, 8 ahead,
// past the 7.07 (the square root of 50) where its walk stops short of the hero.
struct BossBone {
    std::uint8_t parent;
    std::uint8_t id;
    Float3 world;
};
constexpr BossBone kBossBones[] = {
    {255, 0, {0.0f, 0.0f, 0.0f}},   // root
    {0, 1, {0.0f, 1.5f, 0.0f}},     // body
    {1, 30, {0.6f, 1.4f, 0.6f}},    // arm
    {2, 31, {0.0f, 1.2f, 8.0f}},    // hand
};

// A four-vertex strip from its bottom edge (x0..x1 at y0, z0) to its top edge
// (at y1, z1): the bottom weighted to palette slot `low`, the top to `high`.
SkinStripSource quad(float x0, float x1, float y0, float y1, float z0, float z1, std::uint8_t low, std::uint8_t high) {
    const Float3 corners[4] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z1}, {x1, y1, z1}};
    SkinStripSource s;
    s.vertices.resize(4);
    for (std::size_t i = 0; i < 4; ++i) {
        SkinVertexSource& v = s.vertices[i];
        v.position = corners[i];
        v.normal = {0.0f, 0.0f, 1.0f};
        v.uv = {static_cast<float>(i & 1), i < 2 ? 1.0f : 0.0f};
        v.weights = {0, 0, 0, 0, 0, 0};
        v.weights[i < 2 ? low : high] = 127;
    }
    return s;
}

// A key turning the bone about its y axis.
AnimKey yaw_key(float time, float angle) {
    return {time, {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
}

// A slab's collision: a 2 x 2 walkable top at y 0 over a 0.5 deep box, scaled by the placement.
std::vector<std::uint8_t> slab_col() {
    const std::vector<std::array<float, 3>> v = {{-1, 0, -1},    {-1, 0, 1},    {1, 0, -1},    {1, 0, 1},
                                                 {-1, -0.5f, -1}, {-1, -0.5f, 1}, {1, -0.5f, -1}, {1, -0.5f, 1}};
    const std::vector<ColTriangle> t = {{0, 1, 2, 1}, {2, 1, 3, 1}, {0, 2, 6, 1}, {0, 6, 4, 1}, {1, 5, 7, 1},
                                        {1, 7, 3, 1}, {0, 4, 5, 1}, {0, 5, 1, 1}, {2, 3, 7, 1}, {2, 7, 6, 1}};
    return write_col(make_col_model(v, t));
}

// The variant index of the class's row that uses these assets, added when the
// row (perhaps made by the level's other content) has none like it.
std::uint32_t variant_for(DemoExtraLevel& level, const char* cls, const BogVariant& v) {
    std::vector<BogVariant>& variants = level.bog.classes[level.class_named(cls)].variants;
    for (std::size_t i = 0; i < variants.size(); ++i)
        if (variants[i].model_id == v.model_id && variants[i].anim_id == v.anim_id &&
            variants[i].collision_id == v.collision_id && variants[i].type_word == v.type_word)
            return static_cast<std::uint32_t>(i);
    variants.push_back(v);
    return static_cast<std::uint32_t>(variants.size() - 1);
}

Mat4 slab(float x, float y, float z, float half_x, float half_z) {
    return scale_yaw_translate(half_x, 1.0f, half_z, 0.0f, x, y, z);
}


}  // namespace

std::vector<std::uint8_t> demo_mungo_model() {
    SkinnedGdeSource src;
    src.materials = {{"mungo_body", 0, 0, 0}};
    for (const BossBone& b : kBossBones) {
        SkinBoneSource bone;
        bone.parent = b.parent;
        bone.id = b.id;
        const Float3 parent = b.parent == 255 ? Float3{0, 0, 0} : kBossBones[b.parent].world;
        for (int k = 0; k < 3; ++k) {
            bone.rest.translation[k] = b.world[k] - parent[k];
            bone.inverse_bind[12 + k] = -b.world[k];
        }
        src.bones.push_back(bone);
    }
    SkinPacketSource body;
    body.palette = {0, 1, 0, 0, 0, 0};
    body.strips = {quad(-1.0f, 1.0f, 0.0f, 2.5f, 0.4f, 0.4f, 0, 1), quad(1.0f, -1.0f, 0.0f, 2.5f, -0.4f, -0.4f, 0, 1)};
    SkinPacketSource arm;
    arm.part = 1;
    arm.palette = {2, 3, 0, 0, 0, 0};
    arm.strips = {quad(0.4f, 0.8f, 1.3f, 1.2f, 0.6f, 8.0f, 0, 1)};
    src.packets = {body, arm};
    return write_skinned_gde(src);
}

std::vector<std::uint8_t> demo_mungo_bank() {
    AnimBank bank(kDemoMungoClips);
    for (std::size_t i = 0; i < bank.size(); ++i) {
        bank[i].name = "mungo" + std::to_string(i);
        bank[i].duration = 1.0f;
    }
    bank[0].duration = 2.0f;   // waiting
    bank[20].duration = 1.5f;  // introduction
    bank[5].duration = 1.2f;   // walk and side-step
    bank[7].duration = 1.5f;   // death
    // The sweep: the arm swings from the boss's left across its front to its right.
    AnimTrack swing;
    swing.bone = 2;
    swing.channels = kChannelRotation;
    swing.keys = {yaw_key(0.0f, 1.0471976f), yaw_key(0.25f, 0.0f), yaw_key(0.5f, -1.0471976f),
                  yaw_key(1.0f, 0.0f)};
    bank[2].tracks = {swing};
    AnimTrack windup = swing;
    windup.keys = {yaw_key(0.0f, 0.0f), yaw_key(1.0f, 1.0471976f)};
    bank[3].tracks = {windup};
    return write_anim_bank(bank);
}

namespace {

void declare_shaft_classes(DemoExtraLevel& level) {
    auto declare = [&](const char* name, const char* declaration) {
        if (!level.record(name)) level.declare(name, declaration);
    };
    declare("Mungo",
            "TriggerLink enterTrigger; MobyLink door; MobyLink backDoor; MobyLink startBridge; MobyLink endBridge; "
            "MobyLink armor; MobyLink replayArmor;");
    declare("Lvl3Door",
            "CurveLink path; f32 moveTime; MobyLink grindLock; TriggerLink activate; u8 lockWhenClosed; "
            "MobyLink noLockMoby; MobyLink controller;");
    declare("Lvl3Platform",
            "MobyLink platforms[20]; MobyLink fluidMoby; MobyLink bridge; TriggerLink startTrigger; "
            "TriggerLink mainShaft; TriggerLink consoleArea; MobyLink firstBombs[4]; MobyLink secondBombs[4]; "
            "MobyLink stop1Waves[2]; MobyLink stop2Waves[2]; MobyLink stop3Waves[2]; MobyLink stop4Waves[2];");
    declare("Lvl3Elevator", "CurveLink path; f32 radius; f32 moveTime; u8 oneWay;");
    declare("Lvl3DeadlyFluid", "TriggerLink activeArea;");
    declare("EnemyWave",
            "f32 timer; MobyLink previousWave; TriggerLink trigger; f32 delayRandMax; MobyLink destroyedMoby; "
            "u32 mobyToCheckState; u32 prevWaveDestroyed; MobyLink enemyControllerToCheck; u32 enemyInControllerCount;");
    // The crawlers are enemies of their own class, each linked to the wave that releases it.
    if (!level.record("ShaftCrawler")) level.declare_enemy("ShaftCrawler", "MobyLink wave;");
}

// Places the classes of this file, each with its variant of this file's assets.
struct ShaftPlacer {
    DemoExtraLevel& level;
    std::vector<std::pair<const char*, std::uint32_t>> variants;

    void use(const char* cls, const BogVariant& v) { variants.emplace_back(cls, variant_for(level, cls, v)); }
    std::uint32_t variant(std::string_view cls) const {
        for (const auto& [name, index] : variants)
            if (cls == name) return index;
        return 0u;
    }
    DemoPlacement place(const char* cls, const Mat4& m) { return level.place(cls, m, variant(cls)); }
    DemoPlacement place_at(const char* cls, float x, float y, float z) {
        return place(cls, translation_matrix(x, y, z));
    }
};

// The arena: a floor at the boss's height, doors at both ends, a bridge
// in and out, two armour pieces, and a ramp from the level's floor up to the bridge in.
void add_mungo_arena(ShaftPlacer& at) {
    DemoExtraLevel& level = at.level;
    const float ay = kDemoMungoAt[1], ax = kDemoMungoAt[0];
    level.terrain.push_back(demo_floor_quad(ax - 15.0f, -15.0f, ax + 15.0f, 15.0f, ay));
    const float ramp_top = ax + 20.0f;  // the bridge's outer edge
    level.terrain.push_back(
        {{{-30.0f, 0.0f, -3.0f}, {ramp_top, ay, -3.0f}, {-30.0f, 0.0f, 3.0f}, {ramp_top, ay, 3.0f}}, kDemoFloorSurface});
    const DemoPlacement boss = at.place("Mungo", translation_matrix(ax, 10.0f, 0.0f));
    const DemoPlacement door = at.place("Lvl3Door", slab(ax + 14.5f, ay, 0.0f, 0.5f, 3.0f));
    const DemoPlacement back_door = at.place("Lvl3Door", slab(ax - 14.5f, ay, 0.0f, 0.5f, 3.0f));
    const std::size_t door_path = level.path("arena_door", {{ax + 14.5f, ay, 0.0f}, {ax + 14.5f, ay + 3.0f, 0.0f}});
    const std::size_t back_path = level.path("arena_back_door", {{ax - 14.5f, ay, 0.0f}, {ax - 14.5f, ay + 3.0f, 0.0f}});
    const DemoPlacement start_bridge = at.place("MungoArenaPiece", slab(ax + 17.5f, ay, 0.0f, 2.5f, 2.0f));
    const DemoPlacement end_bridge = at.place("MungoArenaPiece", slab(ax - 17.5f, ay, 0.0f, 2.5f, 2.0f));
    const DemoPlacement armor = at.place("MungoArenaPiece", slab(ax - 5.0f, ay + 0.5f, 8.0f, 0.5f, 0.5f));
    const DemoPlacement replay = at.place("MungoArenaPiece", slab(ax - 5.0f, ay + 0.5f, -8.0f, 0.5f, 0.5f));
    const std::size_t entry = level.area(kDemoMungoEntry);
    level.link(boss, [=](DemoProperties& p, const DemoExtraLayout& l) {
        p.u32("enterTrigger", l.area(entry));
        p.u32("door", l.uid(door));
        p.u32("backDoor", l.uid(back_door));
        p.u32("startBridge", l.uid(start_bridge));
        p.u32("endBridge", l.uid(end_bridge));
        p.u32("armor", l.uid(armor));
        p.u32("replayArmor", l.uid(replay));
    });
    for (const std::pair<DemoPlacement, std::size_t>& d : {std::pair{door, door_path}, std::pair{back_door, back_path}}) {
        const std::size_t path = d.second;
        level.link(d.first, [=](DemoProperties& p, const DemoExtraLayout& l) {
            p.u32("path", l.path(path));
            p.f32("moveTime", 1.0f);
        });
    }
}

// Platforms of the climb: [0] the lift that rises with the fluid, [1] .. [3]
// lifts called from [12], [17] and [9], and static steps [4] .. [19]. The steps
// run round a square south of the shaft, each 1.5 above the last (a double
// jump's reach), and each lift carries the hero 20 up from beside its caller
// to beside the next step.
std::vector<DemoPlacement> add_climb(ShaftPlacer& at) {
    DemoExtraLevel& level = at.level;
    std::vector<DemoPlacement> platforms(20);
    platforms[0] = at.place("Lvl3Elevator", slab(36.922f, -89.2269f, -9.418f, 2.0f, 2.0f));
    // The square's eight spots clockwise from its north side, round (40, -20).
    constexpr float kSpot[8][2] = {{40, -15}, {45, -15}, {45, -20}, {45, -25},
                                   {40, -25}, {35, -25}, {35, -20}, {35, -15}};
    constexpr float kLiftRise = 20.0f;
    // Per lift: its caller and its spot beside the caller, from which the next step is a hop.
    struct Lift {
        int lift, caller;
        float x, z;
    };
    constexpr Lift kLifts[3] = {{1, 12, 40, -12}, {2, 17, 35, -28}, {3, 9, 32, -25}};
    auto calls_lift = [&](int step) {
        return std::any_of(std::begin(kLifts), std::end(kLifts), [&](const Lift& l) { return l.caller == step; });
    };
    std::array<float, 3> step_at[20] = {};
    float y = -89.2269f + 15.6f;  // the top of lift [0]'s ride
    for (int i = 4; i < 20; ++i) {
        // After lift [2] the steps turn back to the south spot and then east, below the top floor.
        const int spot = i == 18 ? 4 : i == 19 ? 2 : (i - 4) % 8;
        y += i == 4 ? 1.1f : calls_lift(i - 1) ? kLiftRise + 1.1f : 1.5f;
        step_at[i] = {kSpot[spot][0], y, kSpot[spot][1]};
        platforms[static_cast<std::size_t>(i)] =
            at.place("Lvl3StaticPlatform", slab(kSpot[spot][0], y, kSpot[spot][1], 1.5f, 1.5f));
    }
    for (const Lift& row : kLifts) {
        const float ly = step_at[row.caller][1];
        const std::size_t path = level.path("shaft_lift" + std::to_string(row.lift),
                                            {{row.x, ly, row.z}, {row.x, ly + kLiftRise, row.z}});
        const DemoPlacement lift = at.place("Lvl3Elevator", slab(row.x, ly, row.z, 1.5f, 1.5f));
        platforms[static_cast<std::size_t>(row.lift)] = lift;
        level.link(lift, [=](DemoProperties& p, const DemoExtraLayout& l) {
            p.u32("path", l.path(path));
            p.f32("radius", 1.5f);
            p.f32("moveTime", 4.0f);
            p.u32("oneWay", row.lift == 3 ? 1u : 0u);
        });
    }
    level.link(platforms[0], [](DemoProperties& p, const DemoExtraLayout&) {
        p.f32("radius", 2.0f);
        p.f32("moveTime", 3.0f);
    });
    return platforms;
}

// The shaft: the platform at the top east of the floor, a ledge at each stop
// with its waves, the bombs above the two drop heights, the console ledge
// above -92, the fluid below, and the climb back up to the bridge.
void add_shaft(ShaftPlacer& at) {
    DemoExtraLevel& level = at.level;
    const float sx = kDemoShaftAt[0], sz = kDemoShaftAt[2];
    const DemoPlacement shaft = at.place("Lvl3Platform", slab(sx, kDemoShaftAt[1], sz, 4.0f, 4.0f));
    const std::size_t start_area = level.area(kDemoShaftStart);
    const std::size_t main_shaft = level.area({sx, -85.0f, sz, 6.0f, 25.0f, 6.0f});
    const std::size_t console = level.area(kDemoShaftConsole);
    // A walkway from the level's floor (its edge at x 30) onto the platform.
    level.terrain.push_back(demo_floor_quad(30.0f, sz - 4.0f, sx - 4.0f, sz + 4.0f, kDemoShaftAt[1]));
    level.terrain.push_back(demo_floor_quad(46.0f, sz - 5.0f, 56.0f, sz + 5.0f, kDemoShaftLedgeY));
    // The top floor reaches south to the climb's last step.
    level.terrain.push_back(demo_floor_quad(44.5f, sz - 8.6f, 54.0f, sz + 5.0f, kDemoShaftTopY));
    // The pit's floor below the crash, so that the fall check lies under the platform's last height.
    level.terrain.push_back(demo_floor_quad(sx - 6.0f, sz - 6.0f, sx + 6.0f, sz + 6.0f, kDemoShaftPitY));

    const float stops[4] = {-4.1f, -14.0f, -38.7f, -62.7f};
    std::vector<DemoPlacement> waves;
    for (int stop = 0; stop < 4; ++stop) {
        // The ledge lies east, ahead of a hero who walked onto the platform, and its crawlers
        // stand to either side of his line, so that the camera behind him sees them past him.
        level.terrain.push_back(demo_floor_quad(sx + 5.0f, sz - 3.5f, sx + 9.0f, sz + 3.5f, stops[stop]));
        for (int w = 0; w < (stop == 0 ? 1 : 2); ++w) {
            // The waves stand in the platform's column, their crawlers on the ledge.
            const DemoPlacement wave = at.place_at("EnemyWave", sx, stops[stop] + 2.0f, sz + static_cast<float>(w));
            const DemoPlacement crawler =
                at.place_at("ShaftCrawler", kDemoShaftCrawlerX, stops[stop], sz + kDemoShaftCrawlerZ[w]);
            level.link(crawler, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("wave", l.uid(wave)); });
            waves.push_back(wave);
        }
        // A lamp over the platform's east side lights the platform's top and the crawlers'
        // sides that face it.
        level.bog.points.push_back({sx + 3.0f, stops[stop] + 4.0f, sz, kDemoShaftLampColour, kDemoShaftLampRadius});
    }
    std::vector<DemoPlacement> bombs;
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 4; ++i)
            bombs.push_back(at.place_at("PODBomb", sx + 4.5f, (set ? -43.0f : -20.0f) + 1.5f * i, sz - 3.0f + 2.0f * i));
    const DemoPlacement fluid =
        at.place("Lvl3DeadlyFluid", scale_yaw_translate(8.0f, 1.0f, 8.0f, 0.0f, sx, -120.0f, sz));
    const std::size_t fluid_area = level.area({sx, -50.0f, sz, 20.0f, 70.0f, 20.0f});
    level.link(fluid, [=](DemoProperties& p, const DemoExtraLayout& l) { p.u32("activeArea", l.area(fluid_area)); });
    const DemoPlacement bridge = at.place("Lvl3ShaftBridge", slab(sx, kDemoShaftTopY, sz - 6.0f, 4.0f, 2.0f));
    const std::vector<DemoPlacement> platforms = add_climb(at);

    level.link(shaft, [=](DemoProperties& p, const DemoExtraLayout& l) {
        for (std::uint32_t i = 0; i < 20; ++i) p.u32("platforms", l.uid(platforms[i]), i);
        p.u32("fluidMoby", l.uid(fluid));
        p.u32("bridge", l.uid(bridge));
        p.u32("startTrigger", l.area(start_area));
        p.u32("mainShaft", l.area(main_shaft));
        p.u32("consoleArea", l.area(console));
        for (std::uint32_t i = 0; i < 4; ++i) {
            p.u32("firstBombs", l.uid(bombs[i]), i);
            p.u32("secondBombs", l.uid(bombs[4 + i]), i);
        }
        p.u32("stop1Waves", l.uid(waves[0]), 0);
        static constexpr const char* kLists[3] = {"stop2Waves", "stop3Waves", "stop4Waves"};
        for (std::uint32_t s = 0; s < 3; ++s)
            for (std::uint32_t w = 0; w < 2; ++w) p.u32(kLists[s], l.uid(waves[1 + 2 * s + w]), w);
    });
}

}  // namespace

void add_demo_shaft(DemoExtraLevel& level) {
    level.shared_model(kMungoModelId, "C:\\pel\\chars\\Mungo.mb.ps2.gde", demo_mungo_model());
    level.shared_model(kMungoBankId, "C:\\pel\\chars\\Mungo.mb.anim", demo_mungo_bank());
    level.shared_model(kPieceModelId, "lvl3_slab.mb.gde");
    level.shared_model(kBombModelId, "pod_bomb.mb.gde");
    level.shared_model(kFluidModelId, "lvl3_fluid.mb.gde");
    level.shared_model(kSlabColId, "C:\\pel\\objects\\lvl3_slab.col", slab_col());
    // The lifts are mechanisms too, whose rigid models come from the level archive.
    // What the hero stands on in the shaft is drawn as its collision is: the top at the
    // placement's height, half a unit deep.
    level.shared_model(kShaftSlabModelId, "lvl3_shaft_slab.mb.gde", demo_textured_model_asset(-0.5f, 0.0f));
    level.shared_model(kLiftModelId, "lvl3_lift.mb.gde", demo_textured_model_asset(-0.5f, 0.0f));
    level.level_model(kLiftModelId, "lvl3_lift.mb.gde", demo_textured_model_asset(-0.5f, 0.0f));
    declare_shaft_classes(level);

    // Each class's variant with this file's assets, so that placements find their
    // models and collisions whoever made the class row first.
    const BogVariant piece{kPieceModelId, 0, kSlabColId, 0};
    ShaftPlacer at{level, {}};
    at.use("Mungo", {kMungoModelId, kMungoBankId, 0, 0});
    for (const char* cls : {"Lvl3Door", "MungoArenaPiece"}) at.use(cls, piece);
    for (const char* cls : {"Lvl3Platform", "Lvl3StaticPlatform", "Lvl3ShaftBridge"})
        at.use(cls, {kShaftSlabModelId, 0, kSlabColId, 0});
    at.use("Lvl3Elevator", {kLiftModelId, 0, kSlabColId, 0});
    at.use("PODBomb", {kBombModelId, 0, 0, 0});
    at.use("Lvl3DeadlyFluid", {kFluidModelId, 0, 0, 0});
    at.use("EnemyWave", {});
    at.use("ShaftCrawler", {kDemoCharacterModelId, kDemoCharacterBankId, 0, 0});
    add_mungo_arena(at);
    add_shaft(at);
}

}  // namespace pel::authoring
