/*
 * Uploads decoded interface images through the renderer and collects the texture names it returns,
 * taking 0 as failure. Both functions drop the old names first and stop at the first failed
 * upload, so a false return can leave a partly filled list.
 */
#include "host/window_textures.h"

#include "render/renderer.h"

namespace pel {

bool upload_hud_textures(Renderer& renderer, HudAssets& hud, std::string* error) {
    hud.typeface_texture = 0;
    hud.icon_textures.clear();
    const std::uint32_t typeface = renderer.upload_image(hud.typeface, error);
    if (typeface == 0) return false;
    hud.typeface_texture = typeface;
    hud.icon_textures.reserve(hud.icons.size());
    // No icon is skipped, so after success icon_textures has the same indices as icons.
    for (const GimImage& icon : hud.icons) {
        const std::uint32_t name = renderer.upload_image(icon, error);
        if (name == 0) return false;
        hud.icon_textures.push_back(name);
    }
    return true;
}

bool upload_title_textures(Renderer& renderer, const std::vector<NamedImage>& pictures,
                           std::vector<std::uint32_t>& textures, std::string* error) {
    textures.clear();
    for (const NamedImage& picture : pictures) {
        if (picture.name.find(kTitlePictureName) == std::string::npos) continue;
        const std::uint32_t name = renderer.upload_image(picture.image, error);
        if (name == 0) return false;
        textures.push_back(name);
    }
    return true;
}

}  // namespace pel
