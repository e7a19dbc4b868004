// The prompt line and the open panel, drawn through Dear ImGui once per frame.
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level_loop/caption_window.h"
#include "level_loop/level_loop.h"
#include "level_loop/vendor_wares.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kFontScale = 1.3f;
constexpr ImU32 kPanelShade = 0x82000000;

// Unformatted output, so a percent sign in a game text is not read as a format code.
void text(const std::string& s) { ImGui::TextUnformatted(s.c_str(), s.c_str() + s.size()); }

// The first source with something to say wins: mechanism, object, vendor, then the timed message.
// A message therefore stays hidden while the hero stands at a vendor.
std::string prompt_of(const LevelLoop& loop, bool pad) {
    std::string prompt = loop.mechanisms.prompt_text(pad);
    if (!prompt.empty()) return prompt;
    if (!loop.objects.prompt.empty()) return (pad ? "Y  " : "R  ") + loop.objects.prompt;
    if (loop.near_vendor >= 0) return pad ? "Y  Open vendor" : "R  Open vendor";
    if (loop.message_timer > 0.0f) return loop.message;
    return {};
}

void draw_vendor(LevelLoop& loop, World& world, bool pad) {
    text("WEAPON VENDOR");
    ImGui::Separator();
    ImGui::Text("Bolts: %u", world.bolts);
    ImGui::Text("Ammo: %u / %u", world.ammo, world.ammo_capacity);
    ImGui::Spacing();
    // The row is copied because a click calls confirm_row, which can change loop.row while the
    // remaining rows are still being drawn.
    const std::uint32_t selected = loop.row;
    const std::string refill = "Refill ammo  -  " + std::to_string(loop.ammo_refill_price(world)) + " bolts";
    if (ImGui::Selectable(refill.c_str(), selected == 0)) loop.confirm_row(0, world);
    // The list is a local copy, fetched after the refill row. A purchase inside the loop below
    // changes the world but not the rows being walked.
    const std::vector<std::uint32_t> wares = vendor_wares(world);
    for (std::size_t i = 0; i < wares.size(); ++i) {
        const std::uint32_t w = wares[i];
        const std::string name =
            w < loop.weapon_names.size() && !loop.weapon_names[w].empty() ? loop.weapon_names[w] : "Item " + std::to_string(w);
        // ImGui hides what follows "##" but uses it in the widget id, so two wares with the same
        // name and price remain separate rows.
        const std::string label =
            name + "  -  " + std::to_string(ware_price(world, w)) + " bolts##item" + std::to_string(w);
        // Row 0 is the refill, so ware i is row i + 1, as confirm_row expects.
        const auto row = static_cast<std::uint32_t>(i + 1);
        if (ImGui::Selectable(label.c_str(), selected == row)) loop.confirm_row(row, world);
    }
    const auto leave = static_cast<std::uint32_t>(wares.size() + 1);
    if (ImGui::Selectable("Leave vendor", selected == leave)) loop.confirm_row(leave, world);
    if (!loop.message.empty()) {
        ImGui::Spacing();
        text(loop.message);
    }
    ImGui::Separator();
    text(pad ? "A: buy    B: leave" : "Enter: buy    Esc: leave");
}

void draw_planet_select(LevelLoop& loop, World& world, bool pad, bool moved) {
    text("PLANET SELECT");
    text("All destinations unlocked");
    ImGui::Separator();
    // The list leaves 220 pixels for the rest of the panel and stops growing at 470: a display
    // height of 600 gives 380, and 720 gives 470.
    const float height = std::min(ImGui::GetIO().DisplaySize.y - 220.0f, 470.0f);
    if (ImGui::BeginChild("destinations", ImVec2(0.0f, height), true)) {
        ImGui::SetWindowFontScale(kFontScale);
        const std::uint32_t selected = loop.row;
        for (std::size_t i = 0; i < loop.destinations.size(); ++i) {
            const Destination& d = loop.destinations[i];
            // The path makes the id unique where destinations share a name.
            const std::string label = d.name + "##" + d.path;
            const bool current = selected == i;
            if (ImGui::Selectable(label.c_str(), current)) loop.confirm_row(static_cast<std::uint32_t>(i), world);
            // Scrolling only after a change of panel or row leaves the mouse wheel free; doing it
            // each frame would pull the list back to the selection.
            if (current && moved) ImGui::SetScrollHereY(0.5f);
        }
    }
    // ImGui requires EndChild even when BeginChild returned false.
    ImGui::EndChild();
    ImGui::TextWrapped("%s",
                       "Campaign worlds, races and bonus areas. Multiplayer and Giant Gorbu areas currently use "
                       "Vandrel for exploration.");
    ImGui::Separator();
    text(pad ? "D-pad: choose    A: travel    B: back" : "Arrow keys: choose    Enter: travel    Esc: back");
    if (ImGui::Button("Back")) loop.close_panel();
}

void draw_help(LevelLoop& loop, bool pad) {
    text("HELP DESK");
    ImGui::Separator();
    // Wrapped: the panel is narrower than the longest line at its font scale.
    for (const char* line : {"WASD / left stick: move   Space / A: jump, hold to glide",
                             "E / B: fire   F / X: wrench / crank   R / Y: interact",
                             "G / LT + X: wrench throw   F / X in air: hyper strike   F2: photo mode"})
        ImGui::TextWrapped("%s", line);
    ImGui::Spacing();
    // A table without pages shows page 0 of 0 and browses nothing.
    const std::uint32_t count = loop.help_page_count();
    // On the planet-select row, where row equals count, the last page stays on show.
    const std::uint32_t page = count == 0 ? 0 : std::min(loop.row, count - 1);
    ImGui::Text("Original game manual  |  %u / %u", count == 0 ? 0u : page + 1, count);
    if (count != 0) ImGui::TextWrapped("%s", loop.help_page_text(page, pad).c_str());
    ImGui::Spacing();
    // Adding count before subtracting 1 wraps page 0 to the last one: with 10 pages, (10 + 0 - 1)
    // % 10 = 9. The modulo is over pages alone, so these buttons skip the planet-select row that
    // the D-pad can reach.
    if (ImGui::Button("Previous") && count != 0)
        loop.row = static_cast<std::uint32_t>((std::uint64_t{count} + loop.row - 1) % count);
    ImGui::SameLine();
    if (ImGui::Button("Next") && count != 0) loop.row = static_cast<std::uint32_t>((std::uint64_t{loop.row} + 1) % count);
    ImGui::SameLine();
    // The click is only noted here and acted on at the end, so the rest of the panel is drawn with
    // the state it began with.
    const bool close = ImGui::Button("Close");
    if (ImGui::Selectable("Planet select \xE2\x80\x94 all destinations", loop.row == count)) loop.open_planet_select();
    ImGui::Separator();
    text(pad ? "D-pad: browse    Y: planet select    B: close" : "Arrow keys: browse    R: planet select    Esc: close");
    if (close) loop.close_panel();
}

}  // namespace

// Must run inside an ImGui frame. Clicks change the loop and the world directly, without passing
// through handle_input.
void LevelLoop::draw_panels(World& world, bool pad) {
    if (ImGui::GetCurrentContext() == nullptr) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The comparison comes before the new values are stored. They are stored before any widget
    // runs, so a row or panel changed by a click counts as moved in the next frame.
    const bool moved = panel != drawn_panel || row != drawn_row;
    drawn_panel = panel;
    drawn_row = row;

    if (panel == kPanelNone) {
        const std::string prompt = prompt_of(*this, pad);
        if (prompt.empty()) return;
        // The pivot of 0.5 centres the window on the point 65 pixels above the bottom edge,
        // whatever size the text gives it.
        ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y - 65.0f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowBgAlpha(0.85f);
        if (ImGui::Begin("##level_prompt", nullptr, kCaptionWindowFlags)) {
            ImGui::SetWindowFontScale(kFontScale);
            text(prompt);
        }
        ImGui::End();
        return;
    }

    // The background list lies behind all ImGui windows, so the shade darkens the game picture but
    // not the panel.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), display, kPanelShade);
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // The width is 640 at most, with a 40-pixel allowance on narrow displays: 600 gives 560. A
    // height of 0 lets ImGui fit it to the content.
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 40.0f, 640.0f), 0.0f), ImGuiCond_Always);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_AlwaysAutoResize;
    const LevelPanel shown = panel;
    if (ImGui::Begin("##level_panel", nullptr, kFlags)) {
        ImGui::SetWindowFontScale(kFontScale);
        if (shown == kPanelVendor)
            draw_vendor(*this, world, pad);
        else if (shown == kPanelPlanetSelect)
            draw_planet_select(*this, world, pad, moved);
        else
            draw_help(*this, pad);
    }
    // End pairs with Begin whatever Begin returned, so it stands outside the condition.
    ImGui::End();
}

}  // namespace pel
