#pragma once
// The BOG section of the demo level: the hero's start, a few objects of named
// classes, one trigger box and one path.
#include <cstdint>
#include <vector>

namespace pel::authoring {

// Model asset ids that the demo objects' variants name; the demo level's
// archive gives its models these ids.
inline constexpr std::uint32_t kDemoCrateModelId = 0xDE300001u;
inline constexpr std::uint32_t kDemoBoltModelId = 0xDE300002u;

// Hero start position (the translation of the one "Vandrel" instance).
inline constexpr float kDemoHeroStart[3] = {0.0f, 1.0f, 0.0f};

// The LevelMusic placement names the music "01A": letter index 0, number 1.
inline constexpr std::uint8_t kDemoMusicLetter = 0;
inline constexpr std::int32_t kDemoMusicNumber = 1;

std::vector<std::uint8_t> demo_bog_section(bool elevator = false);  // with the two-point elevator

}  // namespace pel::authoring
