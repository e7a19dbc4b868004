#include "authoring/demo_enemies.h"

#include <string>

#include "authoring/anim_bank_writer.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"

namespace pel::authoring {
namespace {

constexpr std::uint32_t kEnemyAssetBase = 0x7E570300;

struct DemoEnemy {
    const char* master;
    std::size_t clips;      // enough for every state clip of its row
    std::size_t fire_clip;  // the attack clip of the shooting torso
};

constexpr DemoEnemy kEnemies[] = {
    {"CrabMaster", 16, ~std::size_t{0}},
    {"TrainingRobotMaster", 15, ~std::size_t{0}},
    {"TMRobotTorsoMaster", 18, 1},
};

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
}

}  // namespace pel::authoring
