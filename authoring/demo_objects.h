#pragma once
// The demo level's objects: a crate row (plain, stacked, explosive, ammunition,
// health), bolt and ammunition templates, pickups, an enemy wave with its
// controller and crawlers, a group, a moving platform, two death triggers, a
// teleporter pair, a hookshot point, a movie trigger and a slide, with their
// models in "/SP.WAD" and their class records in "/LVL/LEVEL_01.REL".
#include <array>
#include <cstdint>
#include <functional>

#include "authoring/bog_writer.h"

namespace pel::authoring {

struct DemoDisc;

// Model, animation and collision asset ids of "/SP.WAD".
inline constexpr std::uint32_t kDemoExplosiveCrateModelId = 0xDE300010u;
inline constexpr std::uint32_t kDemoAmmoCrateModelId = 0xDE300011u;
inline constexpr std::uint32_t kDemoHealthCrateModelId = 0xDE300012u;
inline constexpr std::uint32_t kDemoBoltModelIds[3] = {0xDE300002u, 0xDE300013u, 0xDE300014u};
inline constexpr std::uint32_t kDemoAmmoModelId = 0xDE300015u;
inline constexpr std::uint32_t kDemoTitaniumModelId = 0xDE300016u;
inline constexpr std::uint32_t kDemoArmorModelId = 0xDE300017u;
inline constexpr std::uint32_t kDemoPlatformModelId = 0xDE300018u;
inline constexpr std::uint32_t kDemoPlatformColId = 0xDE300019u;
inline constexpr std::uint32_t kDemoTeleporterModelId = 0xDE30001Au;
inline constexpr std::uint32_t kDemoTeleporterBankId = 0xDE30001Bu;

// Where the demo objects stand (the crates' centres; every crate is a 2-unit cube).
inline constexpr float kDemoCratePlain[3] = {-16, 1, -8};
inline constexpr float kDemoCrateStacked[3] = {-16, 3, -8};   // on the plain crate
inline constexpr float kDemoCrateExplosive[3] = {-12, 1, -8};
inline constexpr float kDemoCrateExplosive2[3] = {-9, 1, -8};  // 3 from the first: a chain
inline constexpr float kDemoCrateAmmo[3] = {-16, 1, -12};
inline constexpr float kDemoCrateHealth[3] = {-12, 1, -12};
inline constexpr float kDemoTitanium[3] = {-6, 1, -12};
inline constexpr float kDemoArmor[3] = {-4, 1, -12};
inline constexpr float kDemoTeleporterA[3] = {-16, 0, -16};
inline constexpr float kDemoTeleporterB[3] = {-6, 0, -18};
inline constexpr float kDemoPlatform[3] = {-2, 0, -8};
inline constexpr float kDemoCrawlers[5][3] = {{-10, 0, -18}, {-8, 0, -18}, {-12, 0, -18}, {8, 0, -16}, {10, 0, -16}};
// Trigger boxes (centre and half size) of the behaviours.
inline constexpr float kDemoWaveArea[6] = {-10, 1, -15, 2, 2, 1};
inline constexpr float kDemoSafeArea[6] = {0, -4, 0, 6, 6, 6};      // around and below the hero start
inline constexpr float kDemoKillArea[6] = {16, 1, -16, 2, 2, 2};    // the deadly corner
inline constexpr float kDemoMovieArea[6] = {-18, 1, 16, 1.5f, 2, 1.5f};
inline constexpr float kDemoSlideArea[6] = {10, 1, 14, 1.5f, 2, 1.5f};
inline constexpr float kDemoTeleportArea[6] = {-6, 1, -18, 1.5f, 2, 1.5f};  // switches teleporter B on
inline constexpr float kDemoControllerArea[6] = {9, 1, -16, 4, 3, 4};

inline constexpr std::uint32_t kDemoBoltAmount = 1000;  // the BoltController's boltAmnt
inline constexpr float kDemoWaveDelay = 0.5f;           // the wave's delayRandMax
inline constexpr float kDemoDeathHeight = -5.0f;        // the first death trigger's minYHeight
inline constexpr std::uint8_t kDemoMovieLetter = 1;     // "/VID/L01/01B.BIK"
inline constexpr float kDemoSlideSpeed = 0.4f;  // along the path per tick: he follows it to its last 6 units
inline constexpr float kDemoHookshotRange = 12.0f;
inline constexpr float kDemoHookshotRope = 6.0f;

// Appends the object classes, their trigger boxes and the slide's curve. The
// returned step fills in every uid, area and path link from the section's
// layout, so it runs once nothing more is added to the section.
std::function<void(BogContents&)> add_demo_objects(BogContents& contents);

// The objects' models in "/SP.WAD" and their class records appended to "/LVL/LEVEL_01.REL".
void add_demo_object_assets(DemoDisc& disc);

}  // namespace pel::authoring
