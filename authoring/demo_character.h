#pragma once
// A small skinned character with an animation bank, for the demo disc's "/SP.WAD".
#include <cstdint>
#include <vector>

#include "authoring/skinned_gde_writer.h"
#include "formats/anim_bank.h"

namespace pel::authoring {

inline constexpr std::uint32_t kDemoCharacterModelId = 0x7E570200;
inline constexpr std::uint32_t kDemoCharacterBankId = 0x7E570201;
inline constexpr const char* kDemoCharacterModelPath = "C:\\pel\\chars\\DemoBot.mb.ps2.gde";
inline constexpr const char* kDemoCharacterBankPath = "C:\\pel\\chars\\DemoBot.mb.anim";

// Four bones (hips, spine, head, arm on the spine), an untextured body in
// three packets (the arm is part 1), and two clips: "idle" (2 s, a sway of
// the spine) and "wave" (1 s, the arm, with one sound event at 0.5 s).
std::vector<std::uint8_t> demo_character_model();
// A key turning by angle radians about axis 0 (x), 1 (y) or 2 (z).
AnimKey demo_rotation_key(float time, int axis, float angle);
// The model before writing: one untextured material, packets torso, head, arm.
SkinnedGdeSource demo_character_source();
std::vector<std::uint8_t> demo_character_bank();

// Both assets behind their 192-byte headers, 16-byte aligned: bytes that can
// stand anywhere 16-aligned in a WAD payload.
std::vector<std::uint8_t> demo_character_assets();

struct DemoDisc;
// Adds the model and its bank to "/SP.WAD".
void add_demo_character(DemoDisc& disc);

}  // namespace pel::authoring
