/*
 * Builds a level's moving set pieces in two passes. The first appends classes, trigger boxes and
 * curves to the section and returns the positions at which each group starts; the second writes
 * the section once to learn the record offsets, then patches them into the property blocks as
 * links. The passes agree on order alone: the linker's index 4 for the walker, for example,
 * repeats the push order of the first pass. A separate function puts the walker's model and clips,
 * the lift's collision and the cutscene's movie on the disc.
 */
#include "authoring/demo_mechanisms.h"

#include <cstring>

#include "authoring/anim_bank_writer.h"
#include "authoring/bink_writer.h"
#include "authoring/demo_bog.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_enemies.h"
#include "authoring/demo_hud.h"
#include "authoring/demo_level.h"

namespace pel::authoring {
namespace {

constexpr std::uint32_t kCrankClass = 0x8eff9fa6u;
constexpr std::uint32_t kLiftClass = 0x2caf43b8u;
constexpr std::uint32_t kTerminalClass = 0xba827ca5u;
constexpr std::uint32_t kZiplineClass = 0x47b6f174u;
constexpr std::uint32_t kWalkerClass = 0xa9856df3u;
constexpr std::uint32_t kActionClass = 0x875af5d9u;
constexpr std::uint32_t kCutsceneClass = 0xf2d1bbbbu;
constexpr std::uint32_t kElevatorClass = 0xfd049856u;  // Lvl3Elevator
// The walker's 200-byte block holds one gate word per stop from byte 152 on, and 152 + 12 x 4 =
// 200, so another stop needs a larger block. The areas are one fewer: the last stop, at x = -8,
// has none.
constexpr std::size_t kStops = 12;
constexpr std::size_t kWalkerAreas = 11;
constexpr const char* kCutsceneMovie = "/VID/L01/01B.BIK";

// Copies the bits, because property blocks and curve points hold raw words and a cast would
// convert the value: 1.5 gives 0x3fc00000, not 1.
std::uint32_t float_word(float f) {
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
// The property block starts at its final size and all zero, so a word that no link fills stays 0.
BogClassDef one(std::uint32_t id, BogVariant variant, const Mat4& m, std::size_t property_bytes) {
    BogClassDef c{id, 0, 0, {variant}, {}};
    c.instances.push_back({m, 0, std::vector<std::uint8_t>(property_bytes, 0)});
    return c;
}

float stop_x(std::size_t k) { return kDemoWalkwayX0 + static_cast<float>(k); }

// Offset of instance j of class c in the written section.
std::uint32_t uid_of(const BogContents& s, const BogLayout& layout, std::size_t c, std::size_t j) {
    // Instances are numbered through the whole section in class order: if classes 0 and 1 hold 2
    // and 3 instances, the first instance of class 2 is record 5.
    std::size_t index = 0;
    for (std::size_t i = 0; i < c; ++i) index += s.classes[i].instances.size();
    return layout.instance_records.at(index + j);
}

// The gate of the walker's first stop is the bolt crank: it waits there until the crank is done.
void link_walker_crank_gate(std::vector<std::uint8_t>& walker, std::uint32_t crank) {
    overwrite_u32(walker, 152 + 4 * kDemoWalkerCrankStop, crank);
}

}  // namespace

DemoMechanismRefs add_demo_mechanisms(BogContents& s, bool elevator) {
    DemoMechanismRefs r;
    // Taken before the first push, since the section may already hold classes. Linking counts from
    // here, so a class inserted between the pushes below would send later links to the wrong
    // block.
    r.first_class = s.classes.size();
    s.classes.push_back(one(kCrankClass, {kDemoCrateModelId}, translation_at(kDemoCrank), 0));
    s.classes.push_back(one(kLiftClass, {kDemoBoltModelId, 0, kDemoLiftColId, kDemoLiftType}, translation_at(kDemoLift), 4));
    s.classes.push_back(one(kTerminalClass, {kDemoCrateModelId}, translation_at(kDemoTerminal), 0));
    s.classes.push_back(one(kZiplineClass, {}, translation_at(kDemoZiplineStart), 56));
    const float walker_start[3] = {stop_x(0), 0.0f, kDemoWalkwayZ};
    s.classes.push_back(one(kWalkerClass, {kDemoWalkerModelId, kDemoWalkerBankId}, translation_at(walker_start), 200));
    s.classes.push_back(one(kActionClass, {}, translation_matrix(stop_x(kDemoWalkerActionStop), 0, 0), 4));
    s.classes.push_back(one(kCutsceneClass, {}, identity_matrix(), 96));

    r.first_trigger = s.triggers.size();
    for (std::size_t k = 0; k < kWalkerAreas; ++k) {
        const float box[6] = {stop_x(k), 1, kDemoWalkerAreaZ, 0.45f, 2, 0.8f};
        add_box(s, box);
    }
    add_box(s, kDemoActionArea);
    add_box(s, kDemoCutsceneAreaA);
    add_box(s, kDemoCutsceneAreaB);

    r.first_curve = s.curves.size();
    const float* a = kDemoZiplineStart;
    const float* b = kDemoZiplineEnd;
    // The middle point is the average in x and y, (-15, 3, 12); it takes z from the start, which
    // holds only while both ends share one z.
    s.curves.push_back({"demo_zipline", 0, 0,
                        {{a[0], a[1], a[2]}, {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, a[2]}, {b[0], b[1], b[2]}}});
    BogCurveDef left{"demo_walkway_a", 0, 0, {}}, right{"demo_walkway_b", 0, 0, {}}, stops{"demo_walker_stops", 0, 0, {}};
    for (std::size_t k = 0; k < kStops; ++k) {
        // The jump is marked on the left edge alone: its point 5 carries the height as float bits,
        // while the other points of both edges carry 0.
        const bool jump = k == kDemoWalkerJumpPoint;
        left.points.push_back({stop_x(k), 0, kDemoWalkwayZ - 1, true, jump ? float_word(kDemoWalkerJumpHeight) : 0});
        right.points.push_back({stop_x(k), 0, kDemoWalkwayZ + 1, true, 0});
        stops.points.push_back({stop_x(k), 0, kDemoWalkwayZ});
    }
    s.curves.push_back(left);
    s.curves.push_back(right);
    s.curves.push_back(stops);
    for (const char* name : {"demo_zipline", "demo_walkway_a", "demo_walkway_b", "demo_walker_stops"})
        s.texts.push_back(name);

    if (elevator) {
        r.elevator = true;
        r.elevator_class = s.classes.size();
        s.classes.push_back(one(kElevatorClass, {kDemoBoltModelId, 0, kDemoLiftColId}, translation_at(kDemoElevatorLow), 48));
        // This reference into s.classes holds only until the next push to that vector; the pushes
        // that follow go to the curves and texts.
        std::vector<std::uint8_t>& p = s.classes.back().instances.back().properties;
        overwrite_u32(p, 4, float_word(kDemoElevatorTrip));
        p[37] = 1;  // the first trip goes up
        r.elevator_curve = s.curves.size();
        const float* e = kDemoElevatorLow;
        s.curves.push_back({"demo_elevator", 0, 0, {{e[0], e[1], e[2]}, {e[0], e[1] + kDemoElevatorRise, e[2]}}});
        s.texts.push_back("demo_elevator");
    }
    return r;
}

void link_demo_mechanisms(BogContents& s, const DemoMechanismRefs& r) {
    // The property blocks keep their sizes, so the layout stays as written here.
    const BogLayout layout = write_bog(s);
    // The indices passed to these helpers are relative to this group's start and follow the push
    // order, so props(1) is the lift and path(3) the walker's stops.
    auto props = [&](std::size_t k) -> std::vector<std::uint8_t>& {
        return s.classes.at(r.first_class + k).instances.front().properties;
    };
    auto area = [&](std::size_t k) { return layout.trigger_records.at(r.first_trigger + k); };
    auto path = [&](std::size_t k) { return layout.curve_rows.at(r.first_curve + k); };
    const std::uint32_t crank = uid_of(s, layout, r.first_class, 0);
    const std::uint32_t action = uid_of(s, layout, r.first_class + 5, 0);

    overwrite_u32(props(1), 0, crank);     // the lift's crank
    overwrite_u32(props(3), 32, path(0));  // the zipline's path
    std::vector<std::uint8_t>& walker = props(4);
    overwrite_u32(walker, 24, path(1));
    overwrite_u32(walker, 28, path(2));
    overwrite_u32(walker, 144, path(3));
    // Area words run from byte 56 to byte 96, one per stop from 0 to 10.
    for (std::size_t k = 0; k < kWalkerAreas; ++k) overwrite_u32(walker, 56 + 4 * k, area(k));
    overwrite_u32(walker, 152 + 4 * kDemoWalkerActionStop, action);
    link_walker_crank_gate(walker, crank);
    overwrite_u32(props(5), 0, area(kWalkerAreas));           // the action object's area
    overwrite_u32(props(6), 84, area(kWalkerAreas + 1));      // cutscene area A
    overwrite_u32(props(6), 88, area(kWalkerAreas + 2));      // cutscene area B
    // The elevator keeps its own absolute indices, as it exists only on request and so lies
    // outside the relative numbering above.
    if (r.elevator)
        overwrite_u32(s.classes.at(r.elevator_class).instances.front().properties, 0, layout.curve_rows.at(r.elevator_curve));
}

void add_demo_mechanism_files(DemoDisc& disc) {
    disc.add_asset("/SP.WAD", 0, {kDemoWalkerModelId, "C:\\pel\\chars\\DemoGuide.mb.ps2.gde", demo_character_model()});
    disc.add_asset("/SP.WAD", 0,
                   {kDemoWalkerBankId, "C:\\pel\\chars\\DemoGuide.mb.anim", write_anim_bank(demo_enemy_bank(kDemoWalkerClips))});
    // The lift's deck: a 2 x 2 top at its placement height plus 1.
    disc.add_asset("/SP.WAD", 0, {kDemoLiftColId, "C:\\pel\\props\\lift.col",
                                  demo_col({{{{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}, {1, 1, 1}}, kDemoFloorSurface}})});
    // The movie is built only if no file on the disc has its path yet, so one added earlier is
    // kept.
    bool movie = false;
    for (const IsoFile& f : disc.files) movie = movie || f.path == kCutsceneMovie;
    if (!movie) disc.add(kCutsceneMovie, write_bink(demo_movie()));
}

}  // namespace pel::authoring
