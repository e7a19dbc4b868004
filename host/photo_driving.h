#pragma once
// What the host does around photo mode: staging a scene from the command line,
// the size and file of a photo.
#include <cstdint>
#include <filesystem>

#include "host/command_line.h"
#include "levels/game_disc.h"
#include "photo_ui/photo_ui.h"
#include "camera/scene_camera.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {

// --photo, --photo-model, --photo-clip, --photo-time, --photo-hide-ui,
// --photo-shot and --photo-resolution: enters photo mode with the named
// characters staged beside the hero and the camera framing the selected one,
// then prints the staging line. Throws std::runtime_error with the refusal.
void stage_photo_mode(PhotoUi& photo, const GameDisc& disc, const PlayerAssets& player, const World& world,
                      bool hero_placed, SceneCamera& camera, const OptionValues& options);

// Width and height of a photo: 3840 x 2160 for size 2, 1920 x 1080 for 1, else the requested size.
struct PhotoSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
PhotoSize photo_target_size(std::int32_t render_size, std::uint32_t width, std::uint32_t height);

// The --photo-shot path when one is set; otherwise "screenshots/Pellamore/Photo_<time>.bmp"
// under the working folder, with the system time in 100 ns units since 1970 (the folders are made).
std::filesystem::path photo_file_path(const std::filesystem::path& shot, std::uint64_t time_100ns);
// The system time in 100 ns units since 1970-01-01 UTC.
std::uint64_t photo_clock_now();

}  // namespace pel
