#pragma once
// SNR2 front-end modules (title menu, New Game profile, embedded pictures) and the
// pause-menu item records of a level REL module.
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct FrontendItem {
    std::uint32_t label = 0;  // text id
    std::uint32_t panel = 0;
    std::uint32_t extra = 0;
    std::uint32_t action = 0;
    bool enabled = true;
    bool visible = true;
};

struct FrontendPicture {
    std::vector<std::uint8_t> gim;  // header and root block only: its length is 16 + root size
    std::string name;               // stored in an info block after the picture; empty: no block
};

struct FrontendModule {
    std::vector<FrontendItem> items;
    std::uint32_t default_selection = 0;
    std::vector<FrontendPicture> pictures;
};

// The module: version words at their fixed offsets, the menu's pointer table and
// records after the fixed area, then the pictures at 4-byte-aligned offsets.
std::vector<std::uint8_t> write_frontend_module(const FrontendModule& module);

// The info block that follows an embedded picture: id 0xFF, its size, the name's offset.
std::vector<std::uint8_t> frontend_info_block(const std::string& name);

struct PauseMenuItem {
    std::uint32_t id = 1;      // 1..6000
    std::uint32_t label = 0;   // HUD element of the label, not a box
    std::uint32_t panel = 0;   // HUD element of the item's box
    std::uint32_t extra = 0;
    std::uint32_t action = 0;
    bool enabled = true;
    bool visible = true;
};

// One 232-byte record.
std::vector<std::uint8_t> pause_menu_record(const PauseMenuItem& item);
// Writes a run of records back to back at the given offset, growing the module as needed.
void put_pause_menu_run(std::vector<std::uint8_t>& module, std::uint64_t at, const std::vector<PauseMenuItem>& items);

}  // namespace pel::authoring
