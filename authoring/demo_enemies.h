#pragma once
// The demo level's training enemies and the weapon vendor: models and banks.
#include <cstdint>
#include <vector>

#include "formats/anim_bank.h"

namespace pel::authoring {

struct DemoDisc;

// A bank of n clips named "clip<i>", 1 s each; clip `fire_clip` carries "FIRE"
// events at 0.3 s and 0.6 s when it lies inside the bank.
AnimBank demo_enemy_bank(std::size_t clips, std::size_t fire_clip = ~std::size_t{0});

// Adds the Crab, TrainingBot and TMRobotTorsoB models and banks to the demo
// level and the vendor model with its three-clip bank to "/SP.WAD".
void add_demo_enemies(DemoDisc& disc);

}  // namespace pel::authoring
