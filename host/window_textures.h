#pragma once
// The window run's interface textures: the HUD typeface and icons, and the two
// halves of the title background.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/gim.h"
#include "formats/hud_assets.h"

namespace pel {

struct Renderer;

inline constexpr const char* kTitlePictureName = "hiresfrontend.gim";

// The title background's halves, uploaded at set-up.
struct TitleTextures {
    std::vector<std::uint32_t> names;
};

// The typeface, then every icon in order, their names kept in the HUD assets;
// the first failure stops with its message.
bool upload_hud_textures(Renderer& renderer, HudAssets& hud, std::string* error);
// Every front-end picture whose name holds "hiresfrontend.gim", in order.
bool upload_title_textures(Renderer& renderer, const std::vector<NamedImage>& pictures,
                           std::vector<std::uint32_t>& textures, std::string* error);

}  // namespace pel
