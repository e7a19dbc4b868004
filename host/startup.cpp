/*
 * Reads and reports what a run needs from the disc besides its levels. read_frontend_data loads
 * the front-end module and the text table, decodes both and checks the title menu against the
 * text; read_new_game works from the module bytes kept in that result, so it has to come second.
 * Callees report through a bool and an error string, which raise turns into an exception.
 */
#include "host/startup.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "formats/decode_error.h"
#include "formats/disc_text.h"
#include "formats/frontend_images.h"
#include "formats/frontend_menu.h"
#include "platform/image_file.h"
#include "ui/menu_navigation.h"

namespace pel {
namespace {

[[noreturn]] void raise(const std::string& message) { throw std::runtime_error(message); }

}  // namespace

void print_hud_line(const HudAssets& hud) {
    std::printf("Retail HUD: %zu screens, %zu elements, %zu icons; weapon icon %u, ammo %u\n",
                hud.layout.screens.size(), hud.layout.elements.size(), hud.icons.size(), hud.weapon_icon,
                static_cast<unsigned>(hud.ammo));
}

void export_hud_font(const HudAssets& hud, const std::filesystem::path& folder) {
    // An error here isn't reported by itself: if the folder is really missing, the image write
    // below fails and raises.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string error;
    const GimImage& face = hud.typeface;
    if (!platform::write_image_file(folder / "font.png", face.rgba.data(), face.width, face.height, face.width * 4,
                                    "png", 100, &error))
        raise(error);
    std::string json = "{\"game\":\"pel\",\"cell\":16,\"height\":15,\"metrics\":[";
    // Entries lie four apart per character. The first two are exported, the second as a signed
    // value, so 255 is written as -1.
    for (int i = 0; i < 256; ++i) {
        if (i) json += ",";
        json += "[" + std::to_string(hud.font_metrics[4 * i]) + "," +
                std::to_string(static_cast<std::int8_t>(hud.font_metrics[4 * i + 1])) + "]";
    }
    json += "]}\n";
    std::ofstream out(folder / "metrics.json", std::ios::binary);
    out << json;
    // The explicit flush brings out a failed open or write, which the destructor would pass over
    // silently.
    if (!out.flush()) raise("Cannot write metrics.json");
    std::printf("Exported the retail HUD font to %s\n", folder.string().c_str());
}

FrontendData read_frontend_data(const GameDisc& disc, bool has_save) {
    FrontendData data;
    std::string error;
    if (!disc.image.read_file(kFrontendModulePath, data.module, &error)) raise(error);
    const ByteSpan module_span{data.module.data(), data.module.size()};
    // Messages about the module's contents name it, as those of any archive do.
    if (!read_frontend_images(module_span, data.images, &error))
        raise(error + in_archive(kFrontendModulePath));
    std::vector<std::uint8_t> text;
    if (!disc.image.read_file(kLocalTextPath, text, &error)) raise(error);
    if (!read_loc_data({text.data(), text.size()}, data.text, &error)) raise(error + in_archive(kLocalTextPath));
    if (!read_frontend_menu(module_span, data.title_menu, &error)) raise(error + in_archive(kFrontendModulePath));
    for (MenuItem& item : data.title_menu.items) {
        // The text table has to be decoded before this loop, since a label that it lacks stops the
        // start-up.
        if (!data.text.find(item.label))
            raise("Frontend menu label is absent from localization" + in_archive(kFrontendModulePath));
        if (item.action == 99) item.enabled = has_save ? 1 : 0;
    }
    // Called once the enabled flags are final.
    move_menu_selection(data.title_menu, 0);
    return data;
}

void read_new_game(FrontendData& data) {
    NewGameProfile profile;
    std::string error;
    if (!read_new_game_profile({data.module.data(), data.module.size()}, profile, &error))
        raise(error + in_archive(kFrontendModulePath));
    char level[32];
    // Pads to two digits, so level 1 gives "/WAD/01.WAD"; even a ten-digit number fits the buffer.
    std::snprintf(level, sizeof level, "/WAD/%02u.WAD", profile.level);
    data.new_game_level = level;
    std::printf("Frontend data: %zu embedded images; original code is never executed\n", data.images.size());
    for (const NamedImage& image : data.images)
        std::printf("  %08x %ux%u %s\n", image.key, image.image.width, image.image.height,
                    disc_text(image.name).c_str());
}

}  // namespace pel
