#pragma once
// The demo disc's levels "/WAD/04.WAD" (the start as Gorbu with its marker and opening
// movie, growth pads and their movies, the giant crane between a ship deck and an arena
// stand) and "/WAD/05.WAD" (portals to a point and to another level, a hidden portal, and
// the gadget's garden: its pickup, four sprouts (one with a path), three soils and the plant
// templates, the vendor's corner, and the west corner's stacked crates and tethershot points).
#include <array>
#include <cstdint>
#include <string>

namespace pel::authoring {

struct DemoDisc;
struct DemoExtraLevel;

// The sprout's and the plants' models and clip banks, as "/SP.WAD" files whose names start
// with the prefix.
struct SproutModelIds {
    std::uint32_t sprout_model, sprout_bank, plant_model, plant_bank;
};
void add_sprout_models(DemoExtraLevel& level, const std::string& prefix, const SproutModelIds& ids);

// Level 4.
inline constexpr std::array<float, 3> kDemo4HeroStart{0, 1, -10};
inline constexpr std::array<float, 3> kDemo4GorbuMarker{-4, 0, -14};
inline constexpr float kDemo4GorbuYaw = 0.8f;
inline constexpr std::array<float, 3> kDemo4ArmedPad{4, 0, -14};      // armed by the start object
inline constexpr std::array<float, 3> kDemo4MarkedPad{8, 0, -14};     // usable without arming
inline constexpr std::uint32_t kDemo4ArmedPadMovie = 2;               // "/VID/L04/04C.BIK"
inline constexpr std::uint32_t kDemo4MarkedPadMovie = 3;              // "/VID/L04/04D.BIK"
inline constexpr std::uint32_t kDemo4GiantLevel = 5;
inline constexpr std::array<float, 3> kDemo4Crane{0, 0, 25};
inline constexpr float kDemo4DeckHeight = 1.81f;  // the ship deck, the arena stand and the hook
inline constexpr std::array<float, 6> kDemo4ShipArea{24, 2, 4, 5, 2, 8};
inline constexpr std::array<float, 6> kDemo4ArenaArea{-24, 2, 4, 5, 2, 8};

// Level 5.
inline constexpr std::array<float, 3> kDemo5HeroStart{0, 1, 0};
inline constexpr std::array<float, 3> kDemo5PointPortal{10, 0, -10};  // carries to the exit
inline constexpr std::array<float, 3> kDemo5PortalExit{20, 0, -20};
inline constexpr std::array<float, 3> kDemo5LevelPortal{-10, 0, -10};  // no point: destination 6
inline constexpr std::array<float, 3> kDemo5HiddenPortal{0, 0, -24};   // a level changer
inline constexpr std::array<float, 3> kDemo5Hookshot{14, 4, -14};      // the point portal's respawner
// A magnetic plate {x0, z0, x1, z1, y} on the floor beyond the portal's exit, walked onto.
inline constexpr std::array<float, 5> kDemo5MagnetPlate{23, -27, 27, -23, 0.05f};
inline constexpr std::array<float, 3> kDemo5Pickup{0, 0, 6};
inline constexpr std::array<float, 6> kDemo5PickupArea{0, 1, 6, 1, 1, 1};
// Sprouts of the ladder, cannon and bush, and their soils (the same order).
inline constexpr std::array<std::array<float, 3>, 3> kDemo5Sprouts{{{-8, 0, 12}, {0, 0, 12}, {8, 0, 12}}};
inline constexpr std::array<std::array<float, 3>, 3> kDemo5Soils{{{-10, 0, 22}, {0, 0, 22}, {10, 0, 22}}};
inline constexpr std::array<float, 6> kDemo5GardenArea{0, 1, 18, 20, 4, 12};  // the sprouts' target area
// A cannon sprout that, woken, walks its path to the middle soil and plants itself there.
inline constexpr std::array<float, 3> kDemo5PathSprout{4, 0, 16};
inline constexpr std::array<float, 3> kDemo5SproutPath{2, 0, 19};
inline constexpr float kDemo5SoilBound = 1.5f;                                // half size of each soil's bound
inline constexpr float kDemo5ThrowXZ = 8.0f;
inline constexpr float kDemo5ThrowY = 14.0f;
inline constexpr float kDemo5BerryAngle = 35.0f;
inline constexpr std::array<float, 3> kDemo5BerryTarget{6, 0, 12};
// The vendor's corner: a crate that pays for a weapon on sale, the vendor, and a junk
// enemy that strikes a hero who stands in front of it.
inline constexpr std::uint32_t kDemo5BoltAmount = 24000;  // the BoltController's boltAmnt: 2400 a crate
inline constexpr std::array<float, 3> kDemo5Crate{-6.2f, 0, 0};
inline constexpr std::array<float, 3> kDemo5Vendor{-6, 0, 4};
inline constexpr std::array<float, 3> kDemo5Junk{-14, 0, -2};  // faces +z
inline constexpr std::uint32_t kDemo5BerryTemplates = 3;
// The west corner: two crates stacked, whose bolts with the vendor's pay for the tethershot, a
// pull point and a swing point for it, and a junk enemy where the bush's berry comes down.
inline constexpr std::array<float, 3> kDemo5CrateStack{-3, 1, -6};  // the lower crate; the upper one 2 above
inline constexpr std::array<float, 3> kDemo5PullPoint{-24, 3, 12};
inline constexpr std::array<float, 3> kDemo5SwingPoint{-24, 8, -4};
inline constexpr float kDemo5HookRange = 12.0f;
inline constexpr float kDemo5SwingRope = 6.0f;
inline constexpr std::array<float, 3> kDemo5BerryJunk{-7.9f, 0, -18.9f};

void add_demo_level04(DemoDisc& disc);
void add_demo_level05(DemoDisc& disc);

}  // namespace pel::authoring
