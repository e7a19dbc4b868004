#pragma once
// The demo disc's photo-mode characters in "/WAD/PHOTO.WAD": a textured robot
// the catalogue finds and loads, and one character for each way a load is
// refused; and "/PHOTO/DAMAGED.WAD", an archive whose checksum word is wrong.
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct DemoDisc;

inline constexpr const char* kDemoPhotoArchive = "/WAD/PHOTO.WAD";
inline constexpr const char* kDemoPhotoDamagedArchive = "/PHOTO/DAMAGED.WAD";

// "PhotoBot": the demo character's skeleton and body with three materials,
// body and head on texture kDemoPhotoTextureA (orange), the arm on
// kDemoPhotoTextureB (cyan); clips "pose" (1 s, still), "spin" (2 s, a turn of
// the hips about y) and "wave" (1 s, the arm).
inline constexpr const char* kDemoPhotoBot = "PhotoBot";
inline constexpr std::uint32_t kDemoPhotoTextureA = 0x7E570310;
inline constexpr std::uint32_t kDemoPhotoTextureB = 0x7E570311;
inline constexpr std::uint32_t kDemoPhotoBotClips = 3;

// The refused characters, each with the message its load gives.
struct DemoPhotoRefusal {
    const char* name;
    std::string message;
};
std::vector<DemoPhotoRefusal> demo_photo_refusals();

// The texture id that "PhotoNoTexture" names and no asset has.
inline constexpr std::uint32_t kDemoPhotoMissingTexture = 0x7E57031F;

// Both archives; the damaged one holds a copy of the demo character.
void add_demo_photo(DemoDisc& disc);
std::vector<std::uint8_t> demo_photo_damaged_archive();

}  // namespace pel::authoring
