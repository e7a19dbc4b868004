#pragma once
// The demo level's mechanisms: a bolt crank driving a lift, a zipline, a
// planet-select terminal, a walker with its walkway (a jump, a crank gate
// and an action gate), the first level's cutscene areas; and a two-point elevator in
// "/WAD/16.WAD".
#include <cstddef>
#include <cstdint>

#include "authoring/bog_writer.h"

namespace pel::authoring {

struct DemoDisc;

// Models in "/SP.WAD". The rigid ones are the level's cubes: one model id per
// collision, as the set keeps one model (and its collision) per id.
inline constexpr std::uint32_t kDemoWalkerModelId = 0xDE400001u;
inline constexpr std::uint32_t kDemoWalkerBankId = 0xDE400002u;
inline constexpr std::uint32_t kDemoLiftColId = 0xDE400003u;
inline constexpr std::size_t kDemoWalkerClips = 13;

inline constexpr float kDemoCrank[3] = {-18.0f, 0.0f, 8.0f};
inline constexpr float kDemoLift[3] = {-15.0f, 0.0f, 8.0f};
inline constexpr std::uint32_t kDemoLiftType = 0xf3261183u;  // rises 3
inline constexpr float kDemoLiftRise = 3.0f;
inline constexpr float kDemoTerminal[3] = {-19.0f, 0.0f, 13.0f};
inline constexpr float kDemoZiplineStart[3] = {-11.0f, 4.0f, 12.0f};
inline constexpr float kDemoZiplineEnd[3] = {-19.0f, 2.0f, 12.0f};
// The walkway runs along z = 1 from x = -19 (stop 0) one unit per stop to x = -8 (stop 11).
inline constexpr float kDemoWalkwayZ = 1.0f;
inline constexpr float kDemoWalkwayX0 = -19.0f;
inline constexpr std::size_t kDemoWalkerJumpPoint = 5;  // jumps from point 5 to point 6
inline constexpr float kDemoWalkerJumpHeight = 1.5f;
inline constexpr std::size_t kDemoWalkerActionStop = 1;
inline constexpr std::size_t kDemoWalkerCrankStop = 0;  // the walker leaves its first stop once the crank is done
inline constexpr float kDemoWalkerAreaZ = 3.5f;          // the hero's area of stop k is at x of stop k
inline constexpr float kDemoActionArea[6] = {-18, 1, -1, 0.8f, 2, 0.8f};
inline constexpr float kDemoCutsceneAreaA[6] = {-19, 1, -3, 0.8f, 2, 0.8f};
inline constexpr float kDemoCutsceneAreaB[6] = {-16, 1, -3, 0.8f, 2, 0.8f};
// The elevator of "/WAD/16.WAD": from its low point up 4 in 2 s and back, uncalled.
inline constexpr const char* kDemoElevatorLevel = "/WAD/16.WAD";
inline constexpr float kDemoElevatorLow[3] = {-17.0f, 0.0f, 18.0f};
inline constexpr float kDemoElevatorRise = 4.0f;
inline constexpr float kDemoElevatorTrip = 2.0f;

// Where the additions went, for their links once the section is complete.
struct DemoMechanismRefs {
    std::size_t first_class = 0;    // crank, lift, terminal, zipline, walker, action object, trigger
    std::size_t first_trigger = 0;  // 11 walker areas, the action area, cutscene A and B
    std::size_t first_curve = 0;    // zipline, walkway left, walkway right, stops
    std::size_t elevator_class = 0, elevator_curve = 0;
    bool elevator = false;
};

// Adds the level-1 mechanisms to the section (and the elevator when asked).
DemoMechanismRefs add_demo_mechanisms(BogContents& contents, bool elevator);
// Fills in uids, area and path ids; call after every other addition.
void link_demo_mechanisms(BogContents& contents, const DemoMechanismRefs& refs);
// The walker's model and clips, the lift's collision and the cutscene's movie.
void add_demo_mechanism_files(DemoDisc& disc);

}  // namespace pel::authoring
