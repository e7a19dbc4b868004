#pragma once
// The demo disc's hero: his skinned model and 100 clips, the blaster, wrench,
// Gorbu-pack and rotorpack models with their clips, their textures and the
// six weapon-effect pictures (all in "/GLOBAL.WAD"), the skin archive
// "/ART/HEROSKIN.PAK" and the boot executable "/ZORQ_512.01", a small ELF
// file whose one segment holds the skin table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct DemoDisc;

inline constexpr std::uint32_t kDemoHeroBodyTexture = 0x7E0A0001;
inline constexpr std::uint32_t kDemoHeroFaceTexture = 0x7E0A0002;
inline constexpr std::uint32_t kDemoBlasterTexture = 0x7E0A0003;
inline constexpr std::uint32_t kDemoPackTexture = 0x7E0A0004;
// Skin n (1..6) brings texture kDemoSkinTextureBase + n.
inline constexpr std::uint32_t kDemoSkinTextureBase = 0x7E0A0100;

inline constexpr std::size_t kDemoHeroBones = 112;
inline constexpr std::uint32_t kDemoHeroRunSound = 0x5EED0101;  // event of the run clip

// The skin table's segment: file offset and virtual address of the first
// program header; the table lands at file offset 0x80000.
inline constexpr std::uint32_t kDemoExeSegmentOffset = 0x1000;
inline constexpr std::uint32_t kDemoExeSegmentAddress = 0x1EDCC10 - 0x7F000;
inline constexpr std::uint32_t kDemoSkinTableAt = 0x80000;

// A skinned model with one quad mesh per texture id (0: untextured) and the
// given number of bones (112 is the hero's skeleton).
std::vector<std::uint8_t> demo_skinned_model(const std::vector<std::uint32_t>& mesh_textures,
                                             std::size_t bones = kDemoHeroBones);

// The wrench, held in the hand bone: bone 3 the neck of its handle and bone 9 its
// head, as swung level in front of the hero (the hand is 0.5 to his side).
inline constexpr std::size_t kDemoWrenchBones = 10;
inline constexpr float kDemoWrenchNeck[3] = {-0.5f, -0.5f, 0.5f};
inline constexpr float kDemoWrenchHead[3] = {-0.5f, -0.4f, 1.5f};
std::vector<std::uint8_t> demo_wrench_model();

// Texture ids of the meshes of each model, in mesh order.
std::vector<std::uint32_t> demo_hero_mesh_textures();
std::vector<std::uint32_t> demo_blaster_mesh_textures();
std::vector<std::uint32_t> demo_wrench_mesh_textures();
std::vector<std::uint32_t> demo_pack_mesh_textures();
std::vector<std::uint32_t> demo_rotorpack_mesh_textures();
std::vector<std::uint32_t> demo_skin_mesh_textures(int skin);

// A bank of the named clips, each one second long with a key track on bone 0 that
// holds it near the given height.
std::vector<std::uint8_t> demo_clip_bank(const std::vector<std::string>& names, float root_height = 1.0f);
std::vector<std::string> demo_hero_clip_names();  // 100

// Skin table rows {model entry, texture entry}, counted from 1.
std::array<std::array<std::uint32_t, 2>, 7> demo_skin_rows();
// The 56 entries of "/ART/HEROSKIN.PAK".
std::vector<std::vector<std::uint8_t>> demo_hero_skin_entries();
// An ELF header with one program header and the skin table rows.
std::vector<std::uint8_t> demo_boot_executable(const std::array<std::array<std::uint32_t, 2>, 7>& rows);

// Puts the boot executable and the skin archive on the disc and the hero's
// assets into the gathered "/GLOBAL.WAD".
void add_demo_hero(DemoDisc& disc);

}  // namespace pel::authoring
