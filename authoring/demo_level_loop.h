#pragma once
// What the demo level carries for its level loop: an interactive vendor, two
// checkpoints, a tutorial area and a movie-trigger area, and further level
// archives for planet select ("/WAD/00.WAD" among them, which is no destination).
#include <cstddef>
#include <cstdint>

#include "authoring/bog_writer.h"

namespace pel::authoring {

struct DemoDisc;

inline constexpr float kDemoVendor[3] = {6.0f, 0.0f, 3.0f};
inline constexpr float kDemoCheckpointA[3] = {8.0f, 0.0f, -4.0f};
inline constexpr float kDemoCheckpointAYaw = 1.0f;
inline constexpr std::uint8_t kDemoCheckpointAValue = 7;
inline constexpr float kDemoCheckpointB[3] = {0.0f, 2.5f, 10.0f};  // on the ramp
inline constexpr std::uint8_t kDemoCheckpointBValue = 9;
// Trigger boxes (centre and half size).
inline constexpr float kDemoCheckpointAreaA[6] = {8, 1, -4, 1.5f, 2, 1.5f};
inline constexpr float kDemoCheckpointAreaB[6] = {0, 3.5f, 10, 1.5f, 2, 1.5f};
inline constexpr float kDemoTutorialArea[6] = {6, 1, -10, 1.5f, 2, 1.5f};
inline constexpr float kDemoLoopMovieArea[6] = {-6, 1, -4, 1.5f, 2, 1.5f};
// The tutorial's help id names the help text 4; the movie is "/VID/L01/01A.BIK".
inline constexpr std::int32_t kDemoTutorialHelpId = -4;
inline constexpr std::uint32_t kDemoTutorialTextId = 4;
inline constexpr std::uint32_t kDemoLoopMovieValue = 3;
inline constexpr std::uint8_t kDemoLoopMovieLetter = 0;

// The further level archives: the disc lists these beside "/WAD/01.WAD".
inline constexpr const char* kDemoExtraLevelPaths[4] = {"/WAD/00.WAD", "/WAD/15.WAD", "/WAD/16.WAD", "/WAD/105.WAD"};

// Where the placements went, for filling in their area links once the section is complete.
struct DemoLevelLoopRefs {
    std::size_t vendor_class = 0, checkpoint_class = 0, tutorial_class = 0, movie_class = 0;
    std::size_t checkpoint_first = 0;  // index of checkpoint A in its class
    std::size_t first_trigger = 0;     // checkpoint A, checkpoint B, tutorial, movie
};

// Adds the placements (with their property blocks sized) and their trigger boxes.
DemoLevelLoopRefs add_demo_level_loop_placements(BogContents& contents);
// Fills in the area links; call after every other addition to the section.
void link_demo_level_loop_placements(BogContents& contents, const DemoLevelLoopRefs& refs);

// The help text of the tutorial and the further level archives.
void add_demo_level_loop_files(DemoDisc& disc);

}  // namespace pel::authoring
