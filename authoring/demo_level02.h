#pragma once
// The demo disc's level "/WAD/02.WAD": the robot squad's temple. A floor at
// height 30 with a gap to a landing ledge; the squad's controller, three houses, four
// robots, two ports and the flinger at the gap; two buttons and a column that
// open a door, the bridge over the gap, the statue and a breakable wall with the gadget's
// pickup, a sprout and the soil of a berry bush before it; the hole in the wall through
// which Gorbu takes over from Vandrel and the way back, and a movie pair that hands over to
// Gorbu and, from a button, back to Vandrel.
#include <array>
#include <cstdint>

namespace pel::authoring {

struct DemoDisc;

inline constexpr float kL02Floor = 30.0f;  // the main floor and the ledge
inline constexpr float kL02PitFloor = 26.0f;
inline constexpr float kL02GapStart = 10.0f;  // the gap runs along x from here to the ledge
inline constexpr float kL02LedgeStart = 16.0f;
inline constexpr std::array<float, 3> kL02HeroStart = {0.0f, 31.0f, 0.0f};

inline constexpr std::array<float, 6> kL02InitArea = {0, 31, 0, 5, 2, 5};  // wakes the squad
inline constexpr std::array<float, 3> kL02RespawnPoint = {6, 30, -8};
inline constexpr std::array<float, 3> kL02House = {-4, 31, 4};      // holds the first robot
inline constexpr std::array<float, 3> kL02SecondHouse = {-2, 31, 6};  // holds the second
inline constexpr std::array<float, 3> kL02ThirdHouse = {2, 31, 14};   // holds the fourth
inline constexpr std::array<float, 3> kL02Bots[4] = {{-4, 30, 4}, {-2, 30, 6}, {0, 30, 6}, {2, 30, 14}};
inline constexpr std::array<float, 3> kL02PortA = {-10, 30, -10};  // one robot: opens the statue
inline constexpr std::array<float, 3> kL02PortB = {24, 30, 0};     // two robots: extends the bridge
inline constexpr std::array<float, 6> kL02EnterArea = {22, 31, 0, 6, 2, 6};     // around port B
inline constexpr std::array<float, 6> kL02SadArea = {4, 31, -12, 3, 2, 3};
inline constexpr std::array<float, 3> kL02Flinger = {8, 30, 0};  // facing +x, across the gap
inline constexpr float kL02ForceMax = 8.0f;  // at full strength a robot flies more than 300 ticks
inline constexpr float kL02FlingStrength = 5.0f;  // at rest (force 2) it reaches the ledge
inline constexpr float kL02UpScale = 1.5f;

inline constexpr std::array<float, 3> kL02ButtonA = {-6, 30, -4};  // springs back
inline constexpr std::array<float, 3> kL02ButtonB = {-8, 30, -4};  // stays down
// The column fills a 2 x 2 shaft beside the floor's west edge, its top level with the
// floor; it sinks by its half height, which its riders' test measures from its centre.
inline constexpr std::array<float, 3> kL02Column = {-21, 29.275f, 4};
inline constexpr float kL02ColumnHalfHeight = 0.725f;
inline constexpr float kL02ColumnWeight = 1.0f;
inline constexpr std::array<float, 3> kL02Door = {-16, 31, 0};  // faces +x
inline constexpr std::uint8_t kL02DoorProgress = 3;
inline constexpr std::array<float, 3> kL02Bridge = {10, 29.754f, 0};  // extends along +x
inline constexpr float kL02BridgeLength = 6.0f;
inline constexpr std::array<float, 3> kL02Statue = {-10, 30, -16};
inline constexpr std::array<float, 3> kL02StatueLeft = {-11, 31, -16};
inline constexpr std::array<float, 3> kL02StatueRight = {-9, 31, -16};
inline constexpr std::array<float, 3> kL02WallPieces[3] = {{4, 31, -18}, {6, 31, -18}, {8, 31, -18}};
// The berry bush before the wall: the gadget's pickup, the sprout and its soil, whose
// bush throws its berry at the middle wall piece.
inline constexpr std::array<float, 6> kL02PickupArea = {-2, 31, -6, 1, 1, 1};
inline constexpr std::array<float, 3> kL02Sprout = {6, 30, -8};
inline constexpr std::array<float, 3> kL02Soil = {6, 30, -13};
inline constexpr float kL02SoilBound = 1.5f;
inline constexpr std::array<float, 6> kL02GardenArea = {6, 31, -11, 5, 2, 5};  // the sprout's target area
inline constexpr float kL02BerryAngle = 5.0f;
inline constexpr std::uint32_t kL02BerryTemplates = 2;

// The hole in the wall: inside the switch area the action sends Gorbu in, who comes out at
// the hero start; the revert area brings Vandrel back beside the hole.
inline constexpr std::array<float, 6> kL02SwitchArea = {6, 31, 10, 1, 2, 1};
inline constexpr std::array<float, 3> kL02PlayerChange = {6, 30, 11};
inline constexpr std::array<float, 3> kL02GorbuStart = {0, 30, 0};  // faces +z
inline constexpr std::array<float, 6> kL02RevertArea = {8, 31, 16, 1, 2, 1};
inline constexpr std::array<float, 3> kL02VandrelReturn = {4, 30, 12};  // faces +z
// The movie pair: walking into the movie area plays "/VID/L02/02A.BIK" and hands over to
// Gorbu at the marker; the button's movie "/VID/L02/02B.BIK" brings Vandrel back at the
// movie button object.
inline constexpr std::array<float, 6> kL02MovieArea = {-6, 31, 9, 1, 2, 1};
inline constexpr std::array<float, 3> kL02MovieGorbu = {-10, 30, 8};  // faces +z
inline constexpr std::array<float, 3> kL02MovieButton = {9, 30, -4};
inline constexpr std::array<float, 3> kL02MovieReturn = {6, 30, -4};  // faces +z
inline constexpr std::uint32_t kL02SwitchMovie = 0;  // letter A
inline constexpr std::uint32_t kL02ReturnMovie = 1;  // letter B

void add_demo_level02(DemoDisc& disc);

}  // namespace pel::authoring
