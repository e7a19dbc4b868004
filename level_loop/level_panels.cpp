// Panel input: opening, browsing, confirming and closing the three panels.
#include <algorithm>

#include "level_loop/level_loop.h"
#include "level_loop/vendor_wares.h"
#include "levels/level_data.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr std::uint32_t kHelpButton = kPadBack;
// Back also opens the help desk; handle_input tells the two uses apart by whether a panel is open.
constexpr std::uint32_t kCloseButtons = kPadB | kPadStart | kPadBack;
constexpr std::uint32_t kInteractButton = kPadY;
constexpr std::uint32_t kConfirmButton = kPadA;

// The help page a row stands for; 0 without pages.
std::uint32_t clamp_page(const LevelLoop& loop, std::uint32_t row) {
    const std::uint32_t pages = loop.help_page_count();
    return pages == 0 ? 0 : std::min(row, pages - 1);
}

std::string ware_name(const LevelLoop& loop, std::uint32_t id) {
    return id < loop.weapon_names.size() && !loop.weapon_names[id].empty() ? loop.weapon_names[id] : "it";
}

}  // namespace

// The vendor has a refill row before the wares and a leave row after them; help has one
// planet-select row after its pages. confirm_row and the drawing code rely on the same numbering.
std::uint32_t LevelLoop::panel_row_count(const World& world) const {
    switch (panel) {
        case kPanelVendor: return static_cast<std::uint32_t>(vendor_wares(world).size()) + 2;
        case kPanelHelp: return help_page_count() + 1;
        case kPanelPlanetSelect: return static_cast<std::uint32_t>(destinations.size());
        default: return 0;
    }
}

bool LevelLoop::handle_input(const PadEdges& edges, World& world) {
    // After a panel closes, the tick stays held until every button is up, so the press that closed
    // it does not also act in the game.
    if (input_blocked) {
        if (edges.pad.buttons == 0) input_blocked = 0;
        return false;
    }
    const std::uint32_t b = key_repeat.apply(edges);

    if (panel == kPanelNone) {
        // A dead or swimming hero keeps the world ticking but can open no panel.
        if (world.health == 0 || world.swimming) return true;
        if (b & kHelpButton) {
            row = help_page;
            panel = kPanelHelp;
            key_repeat = KeyRepeat{};
            return false;
        }
        objects.feed_pad(edges);
        mechanisms.handle_input(edges, world);
        if (mechanisms.planet_select_requested) {
            // The request is consumed before the panel opens, otherwise it would reopen planet
            // select on a later tick.
            mechanisms.planet_select_requested = 0;
            open_planet_select();
            return false;
        }
        // Scripted moves need the world tick to run on, and they also keep the vendor from
        // opening.
        if (world.move_state == kMoveScripted || world.move_state == kMoveScriptedUse) return true;
        if ((b & kInteractButton) && near_vendor >= 0) {
            panel = kPanelVendor;
            row = 0;
            message.clear();
            key_repeat = KeyRepeat{};
            return false;
        }
        // A requested movie or journey holds the tick for as long as its string is set.
        return pending_movie.empty() && pending_travel.empty();
    }

    if (panel == kPanelVendor) {
        // The vendors keep animating while the level tick is held.
        for (Vendor& v : vendors) {
            v.timer += 1.0f / 30.0f;
            // A vendor near the hero goes from greeting to the talk loop once its timer reaches
            // 0.4 s.
            if (v.hero_near && v.state == 0 && v.timer >= 0.4f) {
                v.state = 2;
                v.timer = 0.0f;
            }
        }
    }
    if (b & kCloseButtons) {
        close_panel();
        return false;
    }
    if (panel == kPanelHelp && (b & kInteractButton)) {
        open_planet_select();
        return false;
    }
    const std::uint32_t count = panel_row_count(world);
    if (count > 0) {
        // With 5 rows, up from row 0 gives (0 + 5 - 1) % 5 = 4. The 64-bit sum cannot wrap before
        // the modulo.
        if (b & (kPadUp | kPadLeft)) row = static_cast<std::uint32_t>((std::uint64_t{row} + count - 1) % count);
        if (b & (kPadDown | kPadRight)) row = static_cast<std::uint32_t>((std::uint64_t{row} + 1) % count);
    }
    if (b & kConfirmButton) confirm_row(row, world);
    return false;
}

// Shared by the confirm button and mouse clicks. An index past the end is ignored in planet select
// and clamped in the other two panels.
void LevelLoop::confirm_row(std::uint32_t selected, World& world) {
    if (panel == kPanelPlanetSelect) {
        if (selected >= destinations.size()) return;
        // Only the path is recorded here; the scripted animation is ended so that the hero is not
        // left in it.
        pending_travel = destinations[selected].path;
        world.end_scripted_animation(Float3{});
        close_panel();
        return;
    }
    if (panel == kPanelHelp) {
        if (selected == help_page_count()) {
            open_planet_select();
            return;
        }
        row = clamp_page(*this, selected);
        return;
    }
    if (panel != kPanelVendor) return;

    const std::vector<std::uint32_t> wares = vendor_wares(world);
    const auto n = static_cast<std::uint32_t>(wares.size());
    // With 3 wares, row 0 refills, rows 1 to 3 buy and row 4 leaves; a larger index such as 9
    // becomes 4.
    selected = std::min(selected, n + 1);
    if (selected == n + 1) {
        close_panel();
        return;
    }
    if (selected == 0) {
        const std::uint32_t price = ammo_refill_price(world);
        // Zero is tested first so that full ammo is not counted as a purchase. The bolts test then
        // keeps the subtraction from going below zero.
        if (price == 0) {
            message = "Ammo is already full.";
        } else if (world.bolts < price) {
            message = "Not enough bolts.";
        } else {
            world.bolts -= price;
            world.ammo = world.ammo_capacity;
            ++purchases;
            message = "Ammo refilled.";
        }
        message_timer = 5.0f;
        return;
    }
    const std::uint32_t id = wares[selected - 1];
    const std::string name = ware_name(*this, id);
    switch (buy_ware(world, id)) {
        case WareRefusal::None:
            ++purchases;
            message = "You have acquired the " + name + "!";
            // Row 0 exists whatever the ware list holds after the purchase.
            row = 0;
            break;
        case WareRefusal::Bolts: message = "Not enough bolts."; break;
        case WareRefusal::Owned: message = "You already own the " + name + "."; break;
        case WareRefusal::NotForSale: message = "The " + name + " is not for sale."; break;
    }
    message_timer = 5.0f;
}

// The help page is saved while panel still says help. It is clamped because row may stand on the
// planet-select row, one past the last page.
void LevelLoop::close_panel() {
    if (panel == kPanelHelp) help_page = clamp_page(*this, row);
    panel = kPanelNone;
    input_blocked = 1;
    key_repeat = KeyRepeat{};
}

// With no destinations the current panel stays open. Otherwise the help page is saved before row
// is reused, and the selection starts on the running level, or on row 0 if its path is not listed.
void LevelLoop::open_planet_select() {
    if (destinations.empty()) return;
    if (panel == kPanelHelp) help_page = clamp_page(*this, row);
    panel = kPanelPlanetSelect;
    row = 0;
    key_repeat = KeyRepeat{};
    if (!level) return;
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        if (destinations[i].path == level->wad_path) {
            row = static_cast<std::uint32_t>(i);
            break;
        }
    }
}

}  // namespace pel
