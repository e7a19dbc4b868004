/*
 * Sets up the enemies in two halves that meet through class names. add_demo_enemies stores models,
 * clip banks and class records on the disc; add_demo_enemy_placements adds instances whose class
 * ids are hashes of the same names. The Crab's links depend on where the section writer puts its
 * path and trigger, so they are filled by a returned function that must run last.
 */
#include "authoring/demo_enemies.h"

#include <cstring>
#include <string>

#include "authoring/anim_bank_writer.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/rel_writer.h"
#include "formats/class_records.h"
#include "formats/name_hash.h"

namespace pel::authoring {
namespace {

// Ids count up from here, a model and a bank for each enemy and then the vendor's pair: 0x7E570300
// to 0x7E570307.
constexpr std::uint32_t kEnemyAssetBase = 0x7E570300;

struct DemoEnemy {
    const char* master;
    std::size_t clips;      // enough for every state clip of its row
    std::size_t fire_clip;  // the attack clip of the shooting torso
};

// A fire clip of ~0 matches no clip index, so the first two banks carry no events.
constexpr DemoEnemy kEnemies[] = {
    {"CrabMaster", 16, ~std::size_t{0}},
    {"TrainingRobotMaster", 15, ~std::size_t{0}},
    {"TMRobotTorsoMaster", 18, 1},
};

// The Crab's record names its patrol; the torso's 92 raw bytes carry its alert radius
// at 68 and its dormant flag at 91.
constexpr const char* kCrabDeclaration = "CurveLink initPath; TriggerLink initPathTrigger;";
constexpr std::uint32_t kTorsoPropertySize = 92;

// Finds a property's byte offset by parsing its declaration. An unknown name gives 0, which is
// also the offset of a property at the start, so callers must pass names the declaration holds.
std::uint32_t property_offset(const char* declaration, const char* name) {
    std::vector<ClassProperty> layout;
    std::uint32_t size = 0;
    parse_class_declaration(declaration, std::strlen(declaration), layout, size);
    for (const ClassProperty& p : layout)
        if (p.name == name) return p.offset;
    return 0;
}

// Class records of the three enemies, appended past the end of the level-1 module.
void add_enemy_class_records(DemoDisc& disc) {
    std::vector<std::uint8_t> module;
    for (const IsoFile& f : disc.files)
        if (f.path == "/LVL/LEVEL_01.REL") module = f.data;
    if (module.empty()) return;
    std::array<float, 11> bolts{};
    std::array<float, 11> experience{};
    bolts.fill(kDemoEnemyBoltScale);
    experience.fill(kDemoEnemyExperienceScale);
    RelWriter w;
    // Reserves the old module's length so that the new records land behind it; the original bytes
    // are copied over the padding below.
    w.pad_to(module.size());
    w.add_class({"TrainingBot", "", 0, 0, {}, bolts, experience});
    w.add_class({"TMRobotTorsoB", "", kTorsoPropertySize, 0, {}, bolts, experience});
    w.add_class({"Crab", kCrabDeclaration, 8, 0, {}, bolts, experience});
    std::vector<std::uint8_t> bytes = w.take();
    std::copy(module.begin(), module.end(), bytes.begin());
    disc.add("/LVL/LEVEL_01.REL", std::move(bytes));
}

}  // namespace

AnimBank demo_enemy_bank(std::size_t clips, std::size_t fire_clip) {
    AnimBank bank(clips);
    for (std::size_t i = 0; i < clips; ++i) {
        bank[i].name = "clip" + std::to_string(i);
        bank[i].duration = 1.0f;
        if (i == fire_clip) bank[i].events = {{"FIRE", 0.3f, 0}, {"FIRE", 0.6f, 0}};
    }
    return bank;
}

void add_demo_enemies(DemoDisc& disc) {
    std::uint32_t id = kEnemyAssetBase;
    for (const DemoEnemy& e : kEnemies) {
        const std::string stem = std::string("C:\\pel\\enemies\\") + e.master;
        disc.add_asset(kDemoLevelPath, 0, {id++, stem + ".mb.ps2.gde", demo_character_model()});
        disc.add_asset(kDemoLevelPath, 0, {id++, stem + ".mb.anim", write_anim_bank(demo_enemy_bank(e.clips, e.fire_clip))});
    }
    disc.add_asset("/SP.WAD", 0, {id++, "C:\\pel\\chars\\VendorMaster.mb.ps2.gde", demo_character_model()});
    disc.add_asset("/SP.WAD", 0, {id++, "C:\\pel\\chars\\VendorMaster.mb.anim", write_anim_bank(demo_enemy_bank(3))});
    add_enemy_class_records(disc);
}

std::function<void(BogContents&)> add_demo_enemy_placements(BogContents& s) {
    auto at = [](const float p[3]) { return translation_matrix(p[0], p[1], p[2]); };
    BogClassDef bot{hash_name("TrainingBot"), 0, 0, {}, {}};
    bot.instances.push_back({at(kDemoTrainingBot), 0, {}});

    std::vector<std::uint8_t> torso_bytes(kTorsoPropertySize, 0);
    std::uint32_t radius_bits = 0;
    // Moves the float's bits unchanged into an integer for the word writer: 8.0f becomes
    // 0x41000000. The other 88 bytes stay zero, the dormant flag among them.
    std::memcpy(&radius_bits, &kDemoTorsoAlertRadius, 4);
    overwrite_u32(torso_bytes, 68, radius_bits);
    BogClassDef torso{hash_name("TMRobotTorsoB"), 0, 0, {}, {}};
    torso.instances.push_back({at(kDemoTorso), 0, torso_bytes});

    BogClassDef crab{hash_name("Crab"), 0, 0, {}, {}};
    const float k = kDemoCrabScale;
    // The eight zero bytes hold room for the two link words, so filling them later does not change
    // the section's size.
    crab.instances.push_back({scale_yaw_translate(k, k, k, 0, kDemoCrab[0], kDemoCrab[1], kDemoCrab[2]), 0,
                              std::vector<std::uint8_t>(8, 0)});

    // Taken before the three rows are added, so it relies on their order: with 2 rows present, bot
    // is 2, torso 3 and crab 4.
    const std::size_t crab_class = s.classes.size() + 2;
    s.classes.push_back(std::move(bot));
    s.classes.push_back(std::move(torso));
    s.classes.push_back(std::move(crab));
    s.texts.insert(s.texts.end(), {"TrainingBot", "TMRobotTorsoB", "Crab", "demo_crab_patrol"});

    BogCurveDef patrol{"demo_crab_patrol", 0, 0, {}};
    for (const auto& p : kDemoCrabPath) patrol.points.push_back({p[0], p[1], p[2]});
    s.curves.push_back(std::move(patrol));
    const std::size_t curve = s.curves.size() - 1;
    const float* a = kDemoCrabPathArea;
    // The half sizes act as the scale and the centre as the translation: x spans -17.5 to -14.5
    // and z 8.5 to 11.5, which leaves the Crab's start at x -14 outside the box.
    s.triggers.push_back(make_trigger(0, scale_yaw_translate(a[3], a[4], a[5], 0, a[0], a[1], a[2]), 0));
    const std::size_t trigger = s.triggers.size() - 1;

    // Keeps indices rather than references, because the vectors may grow before it runs. Rows may
    // be appended meanwhile, but not removed or moved.
    return [=](BogContents& s) {
        // A trial write, made only to learn the offsets.
        const BogLayout layout = write_bog(s);
        std::vector<std::uint8_t>& bytes = s.classes.at(crab_class).instances.at(0).properties;
        overwrite_u32(bytes, property_offset(kCrabDeclaration, "initPath"), layout.curve_rows.at(curve));
        overwrite_u32(bytes, property_offset(kCrabDeclaration, "initPathTrigger"), layout.trigger_records.at(trigger));
    };
}

}  // namespace pel::authoring
