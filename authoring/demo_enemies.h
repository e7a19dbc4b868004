#pragma once
// The demo level's training enemies and the weapon vendor: models, banks, class
// records and placements, all farther from the hero start and the crawlers than the
// crawlers are from each other: a torso gunner behind the wall, a TrainingBot in the
// far corner, and a Crab that patrols once the hero enters its area.
#include <cstdint>
#include <functional>
#include <vector>

#include "authoring/bog_writer.h"
#include "formats/anim_bank.h"

namespace pel::authoring {

struct DemoDisc;

// A bank of n clips named "clip<i>", 1 s each; clip `fire_clip` carries "FIRE"
// events at 0.3 s and 0.6 s when it lies inside the bank.
AnimBank demo_enemy_bank(std::size_t clips, std::size_t fire_clip = ~std::size_t{0});

inline constexpr float kDemoTrainingBot[3] = {12.0f, 0.0f, 18.0f};
inline constexpr float kDemoTorso[3] = {18.0f, 0.0f, 8.0f};
inline constexpr float kDemoTorsoAlertRadius = 8.0f;  // property f32 at byte 68
inline constexpr float kDemoCrab[3] = {-14.0f, 0.0f, 8.0f};
// Placed at twice its size, so that a wrench thrown on flat ground meets its hit sphere.
inline constexpr float kDemoCrabScale = 2.0f;
// The Crab's patrol path and the area (centre and half size) that starts it.
inline constexpr float kDemoCrabPath[3][3] = {{-14, 0, 8}, {-14, 0, 12}, {-10, 0, 12}};
inline constexpr float kDemoCrabPathArea[6] = {-16, 1, 10, 1.5f, 2, 1.5f};
// Per-level reward scales of the enemy class records (these three and the other levels' enemies).
inline constexpr float kDemoEnemyBoltScale = 0.02f;
inline constexpr float kDemoEnemyExperienceScale = 0.01f;

// Adds the Crab, TrainingBot and TMRobotTorsoB models and banks to the demo
// level, their class records to "/LVL/LEVEL_01.REL" (call after that module is
// written) and the vendor model with its three-clip bank to "/SP.WAD".
void add_demo_enemies(DemoDisc& disc);

// Appends the three enemy placements, the Crab's path curve and its trigger box.
// The returned step fills in the path and area links from the section's layout,
// so it runs once nothing more is added to the section.
std::function<void(BogContents&)> add_demo_enemy_placements(BogContents& contents);

}  // namespace pel::authoring
