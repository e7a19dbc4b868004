#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/frontend_images.h"
#include "formats/frontend_menu.h"
#include "formats/menu_item_runs.h"
#include "ui/menu_navigation.h"

// Small inputs are laid over a blank module of the supported size, so that the
// fixed-offset checks and the pointer table are reached.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    pel::MenuList menu;
    pel::NewGameProfile profile;
    pel::read_frontend_menu({data, size}, menu, &error);
    pel::read_new_game_profile({data, size}, profile, &error);

    static std::vector<std::uint8_t> module = [] {
        std::vector<std::uint8_t> m(pel::kFrontendMenuMinSize + 4096, 0);
        auto put = [&](std::uint64_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) m[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(0, pel::kSnr2Magic);
        put(pel::kFrontendMenuCheck1At, pel::kFrontendMenuCheck1Word);
        put(pel::kFrontendMenuCheck2At, pel::kFrontendMenuCheck2Word);
        return m;
    }();
    // The first 12 bytes of input give the table offset, count and default; the rest
    // fills the module after the fixed area.
    std::fill(module.begin() + pel::kFrontendMenuTableAt, module.end(), 0);
    for (std::size_t i = 0; i < size && i < 12; ++i) module[pel::kFrontendMenuTableAt + i] = data[i];
    for (std::size_t i = 12; i < size && i - 12 < 4096; ++i) module[pel::kFrontendMenuMinSize + i - 12] = data[i];
    if (pel::read_frontend_menu({module.data(), module.size()}, menu, &error)) {
        for (std::uint32_t bits : {0x10u, 0x40u, 0x50u, 0u, 0x4000u}) handle_menu_pad(menu, bits);
    }

    // Embedded pictures: the input after a 60-byte SNR2 head.
    std::vector<std::uint8_t> pictures(60, 0);
    pictures[0] = 'S', pictures[1] = 'N', pictures[2] = 'R', pictures[3] = '2';
    pictures.insert(pictures.end(), data, data + size);
    std::vector<pel::NamedImage> images;
    pel::read_frontend_images({pictures.data(), pictures.size()}, images, &error);

    pel::HudLayout layout;
    layout.elements.resize(16);
    for (std::size_t i = 0; i < layout.elements.size(); i += 3) layout.elements[i].type = pel::kHudElementBox;
    std::vector<pel::MenuList> runs;
    pel::scan_menu_item_runs({data, size}, layout, runs);
    return 0;
}
