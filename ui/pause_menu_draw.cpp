/*
 * Turns the current pause page into one frame of drawing. draw_pause_menu asks the menu to fill
 * its reusable rows, title and detail text, picks a layout from the page, dims the screen and
 * hands everything to the matching page painter. Settings and list pages first get a shared header
 * and footer, while selection pages draw their own title and hints. Coordinates are in the menu's
 * own space and HudCanvas maps them to the screen. Selection and page are only read here, so a
 * selection beyond the rows simply highlights nothing.
 */
#include "ui/pause_menu_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ui/hud_canvas.h"
#include "world/world.h"

namespace pel {
namespace {

// Colours are packed as alpha, blue, green, red from the high byte down, Dear ImGui's default
// order. kGold, 0xff09a5d0, is therefore opaque with red 0xd0, green 0xa5 and blue 0x09.
constexpr std::uint32_t kDim = 0x96000000u;
constexpr std::uint32_t kGold = 0xff09a5d0u;
constexpr std::uint32_t kDisabled = 0xaa9e968cu;
constexpr std::uint32_t kTrack = 0xc8000000u;
constexpr std::uint32_t kPanelTop = 0xbf7d6a4au;
constexpr std::uint32_t kPanelBottom = 0xbf4d412eu;
constexpr std::uint32_t kPanelOutline = 0xff00c0ccu;

// Settings pages share the general painter; they differ from general pages by having the header
// and footer in place of the hint line.
enum class Layout { settings, list, selection, general };

// The selection layout draws frames numbered up to 1391, so it needs a layout of at least 1392
// elements. With a smaller layout or none, those three pages fall back to the general painter.
Layout layout_of(PausePage page, const HudLayout* layout) {
    switch (page) {
    case PausePage::audio_visual:
    case PausePage::camera_controls:
    case PausePage::graphics: return Layout::settings;
    case PausePage::weapons:
    case PausePage::gadgets:
    case PausePage::armor:
    case PausePage::controls_help: return Layout::list;
    case PausePage::cheats:
    case PausePage::skins:
    case PausePage::armor_sets:
        return layout != nullptr && layout->elements.size() >= kPauseLargeLayoutElements ? Layout::selection
                                                                                          : Layout::general;
    default: return Layout::general;
    }
}

// Both tables below fill this by position, so a new field has to be added at the same place in
// each.
struct Hints {
    const char* back;
    const char* toggle;
    const char* equip;
    const char* wear;
    const char* change;
    const char* footer;
};
constexpr Hints kPadHints{"B  Back", "A  Toggle", "A  Equip", "A  Wear", "D-pad  Select and change",
                          "A  Select      B  Back      Start  Resume"};
constexpr Hints kKeyHints{"Esc  Back", "Enter  Toggle", "Enter  Equip", "Enter  Wear", "Arrows  Select and change",
                          "Enter  Select      Esc  Back"};

// True for a default HudRef, which the general page takes as "no piece placed". The exact float
// comparison works because unset fields hold literal zeros.
bool is_zero(const HudRef& r) { return r.reference == 0 && r.element == 0 && r.x == 0.0f && r.y == 0.0f; }

// Centred at (cx, cy), the scale reduced so that the text fits `room`.
void draw_centred(const HudCanvas& c, std::string_view text, float cx, float cy, float k, float room,
                  std::uint32_t colour) {
    // Width is taken as proportional to scale: text 565 wide at 0.9 in a room of 452 drops to
    // 0.72. Empty text never exceeds the room, so the division cannot meet a zero width.
    const float wide = c.text_width(text, k);
    if (wide > room) k = k * room / wide;
    // Measured again because k may have shrunk; the vertical offset also follows the final k,
    // which keeps reduced text centred on cy.
    const float w = c.text_width(text, k);
    c.draw_text_scaled(text, cx - w / 2.0f, cy - 7.5f * k, k, colour);
}

void draw_right(const HudCanvas& c, std::string_view text, float right, float y, float k, std::uint32_t colour) {
    c.draw_text_scaled(text, right - c.text_width(text, k), y, k, colour);
}

// Disabled wins over selected, so a disabled row never turns gold.
std::uint32_t row_colour(const PauseMenuItem& row, bool selected) {
    if (!row.enabled) return kDisabled;
    return selected ? kGold : kTextWhite;
}

// Rows first..end of a page that shows `visible` at once and scrolls with the selection.
void visible_rows(std::size_t count, std::uint32_t selection, std::uint32_t visible, std::size_t& first,
                  std::size_t& end) {
    // Past the first screenful the selected row is the last one shown. With 6 visible, selection 3
    // gives rows 0 up to 6, and selection 7 gives rows 2 up to 8, end excluded. The first case is
    // capped by count for short lists.
    first = selection < visible ? 0 : selection - (visible - 1);
    end = std::min<std::size_t>(count, selection < visible ? visible : std::size_t{selection} + 1);
}

void draw_arrows(const HudCanvas& c, bool above, bool below, float x, float up_y, float down_y, float k, float room) {
    if (above) draw_centred(c, "^", x, up_y, k, room, kGold);
    if (below) draw_centred(c, "v", x, down_y, k, room, kGold);
}

void draw_header_footer(const HudCanvas& c, const PauseMenu& menu, const std::string& title, Layout layout,
                        const Hints& hints) {
    // The camera page has its bars further down, 7 units at the top and 8 at the bottom; the title
    // and hints follow because they are placed from the same two values.
    const bool camera = menu.page == PausePage::camera_controls;
    const float top = camera ? -4.0f : -11.0f;
    const float bottom = camera ? 282.0f : 274.0f;
    c.draw_element(769, 240.0f, top);
    c.draw_element(1323, 240.0f, bottom);
    draw_centred(c, title, 241.0f, top, 0.9f, 452.0f, kTextWhite);
    draw_centred(c, hints.back, 56.0f, bottom, 0.6f, 84.0f, kTextWhite);
    // Of the list pages only weapons has an action hint; null leaves the slot empty.
    const char* action = layout == Layout::settings ? hints.toggle
                         : menu.page == PausePage::weapons ? hints.equip
                                                           : nullptr;
    if (action != nullptr) c.draw_text_fit(action, 380.0f, bottom - 6.0f, 468.0f, bottom + 6.0f, 0.6f, kTextWhite);
    if (layout == Layout::settings)
        c.draw_text_fit(hints.change, 105.0f, bottom - 6.0f, 375.0f, bottom + 6.0f, 0.6f, kTextWhite);
}

void draw_selection_page(const HudCanvas& c, const PauseMenu& menu, const std::vector<PauseMenuItem>& rows,
                         const std::string& title, const std::string& detail, const Hints& hints) {
    const bool skins = menu.page == PausePage::skins;
    static constexpr std::uint32_t kListFrames[] = {982, 983, 1329, 1330};
    static constexpr std::uint32_t kSkinFrames[] = {1080, 1081, 1388, 1389, 1390, 1391};
    if (skins)
        for (const std::uint32_t e : kSkinFrames) c.draw_resolved(e);
    else
        for (const std::uint32_t e : kListFrames) c.draw_resolved(e);
    draw_centred(c, title, 241.0f, 19.0f, 0.9f, 452.0f, kTextWhite);
    draw_centred(c, hints.back, 56.0f, 259.0f, 0.6f, 84.0f, kTextWhite);
    const char* action = skins ? hints.wear : menu.page == PausePage::armor_sets ? hints.equip : hints.toggle;
    draw_centred(c, action, 424.0f, 259.0f, 0.6f, 84.0f, kTextWhite);

    // Skin rows do not scroll: all are drawn 17.5 units apart, so ten rows run from 46 to 203.5.
    // Their colour depends on the selection alone, not on enabled.
    if (skins) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const PauseMenuItem& row = rows[i];
            const float y = 46.0f + 17.5f * static_cast<float>(i);
            const std::uint32_t colour = i == menu.selection ? kGold : kTextWhite;
            if (row.marked) c.fill_rect(249.0f, y + 3.0f, 254.0f, y + 8.0f, kGold);
            c.draw_text_scaled(row.label, 259.0f, y, 0.7f, colour);
            if (!row.value.empty()) draw_right(c, row.value, 468.0f, y, 0.7f, colour);
        }
        // Guards the preview against an empty list or a selection beyond it.
        if (menu.selection < rows.size()) {
            const PauseMenuItem& row = rows[menu.selection];
            draw_centred(c, row.label, 120.5f, 52.0f, 0.8f, 221.0f, kGold);
            draw_centred(c, row.marked ? "Wearing" : "Not worn", 120.5f, 97.0f, 0.8f, 221.0f, kTextWhite);
        }
        c.draw_wrapped_text(detail, 12.0f, 135.0f, 230.0f, 238.0f, 0.6f, 0);
        return;
    }

    std::size_t first = 0, end = 0;
    visible_rows(rows.size(), menu.selection, 6, first, end);
    for (std::size_t i = first; i < end; ++i) {
        const PauseMenuItem& row = rows[i];
        const float y = 44.0f + 15.5f * static_cast<float>(i - first);
        const std::uint32_t colour = row_colour(row, i == menu.selection);
        if (row.marked) c.fill_rect(122.0f, y + 3.0f, 127.0f, y + 8.0f, kGold);
        c.draw_text_scaled(row.label, 131.0f, y, 0.75f, colour);
        draw_right(c, row.value, 344.0f, y, 0.75f, colour);
    }
    // An arrow appears only on a side where rows are hidden.
    draw_arrows(c, first > 0, end < rows.size(), 346.0f, 44.0f, 134.0f, 0.5f, 8.0f);

    // The detail text in pages of four lines, turned every 4 seconds.
    const std::uint32_t lines = c.draw_wrapped_text(detail, 14.0f, 400.0f, 466.0f, 400.0f, 0.65f, 0);
    // Up to five lines stay on one page; from six on they are split by four, rounding up, so 6
    // lines make 2 pages and 9 make 3.
    const std::uint32_t pages = lines < 6 ? 1 : (lines + 3) / 4;
    std::uint32_t page = 0;
    // The clock times 0.25 steps once every 4 seconds and wraps by page count: at 9 seconds with 3
    // pages it gives 2, shown as "3 / 3". The guard skips this for a single page.
    if (pages >= 2) page = static_cast<std::uint32_t>(static_cast<std::int64_t>(ImGui::GetTime() * 0.25) % pages);
    c.draw_wrapped_text(detail, 14.0f, 172.0f, 466.0f, 238.0f, 0.65f, 4 * page);
    if (pages >= 2) {
        char indicator[32];
        // Two 32-bit numbers and the separator take at most 23 characters, so the text fits the
        // buffer and n is its true length.
        const int n = std::snprintf(indicator, sizeof indicator, "%u / %u", page + 1, pages);
        c.draw_text_fit({indicator, static_cast<std::size_t>(n)}, 430.0f, 228.0f, 466.0f, 238.0f, 0.5f, kGold);
    }
}

void draw_list_page(const HudCanvas& c, const PauseMenu& menu, const std::vector<PauseMenuItem>& rows,
                    const std::string& detail) {
    std::size_t first = 0, end = 0;
    visible_rows(rows.size(), menu.selection, 8, first, end);
    for (std::size_t i = first; i < end; ++i) {
        const PauseMenuItem& row = rows[i];
        // y is the middle of the row, and text boxes extend 6 units either side. Eight rows put
        // the last at 240.
        const float y = 30.0f + 30.0f * static_cast<float>(i - first);
        const bool selected = i == menu.selection;
        const std::uint32_t colour = row_colour(row, selected);
        c.draw_element(764, 127.0f, y);
        if (selected) c.draw_element(765, 128.0f, y);
        float start = 27.0f;
        // The label moves right only when the icon can be drawn, so rows without one leave no gap.
        if (c.has_icon(row.icon)) {
            c.draw_texture(row.icon, 29.0f, y, 18.0f, 18.0f);
            start = 42.0f;
        }
        if (!row.value.empty()) {
            c.draw_text_fit(row.label, start, y - 6.0f, 150.0f, y + 6.0f, 0.8f, colour);
            c.draw_text_fit(row.value, 150.0f, y - 6.0f, 232.0f, y + 6.0f, 0.8f, colour);
        } else {
            c.draw_text_fit(row.label, start, y - 6.0f, 232.0f, y + 6.0f, 0.8f, colour);
        }
        if (row.marked) c.fill_rect(236.0f, y - 3.0f, 240.0f, y + 3.0f, kGold);
    }
    draw_arrows(c, first > 0, end < rows.size(), 127.5f, 13.0f, 256.0f, 0.6f, 227.0f);

    c.fill_gradient(252.0f, 16.0f, 468.0f, 256.0f, kPanelTop, kPanelBottom);
    // This goes straight to the ImGui list, so offset and scale are applied by hand to match the
    // gradient above. The line is kept at least one pixel thick on small screens.
    c.list->AddRect(ImVec2(c.offset_x + 252.0f * c.scale, c.offset_y + 16.0f * c.scale),
                    ImVec2(c.offset_x + 468.0f * c.scale, c.offset_y + 256.0f * c.scale), kPanelOutline, 0.0f, 0,
                    std::max(c.scale, 1.0f));
    c.draw_wrapped_text(detail, 260.0f, 24.0f, 460.0f, 250.0f, 0.6f, 0);
}

void draw_general_page(const HudCanvas& c, const PauseMenu& menu, const std::vector<PauseMenuItem>& rows,
                       const std::string& detail, Layout layout, const Hints& hints) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PauseMenuItem& row = rows[i];
        const bool selected = i == menu.selection;
        const std::uint32_t colour = row_colour(row, selected);
        // A row without a placed piece is drawn as a plain centred label at 22-unit steps; its
        // value, slider and highlight piece are skipped.
        if (is_zero(row.row_piece)) {
            const float w = c.text_width(row.label, 0.9f);
            c.draw_text_scaled(row.label, 240.0f - w / 2.0f, 60.0f + 22.0f * static_cast<float>(i), 0.9f, colour);
            continue;
        }
        c.draw_sprite(row.row_piece);
        if (selected) c.draw_sprite(row.highlight_piece);
        const float* l = row.label_rect;
        c.draw_text_fit(row.label, l[0], l[1], l[2], l[3], 0.9f, colour);
        if (!is_zero(row.value_piece)) c.draw_sprite(row.value_piece);
        const float* v = row.value_rect;
        // An unset value_rect is all zeros and has no width, so the row ends here without a value.
        if (!(v[2] > v[0])) continue;
        if (row.slider) {
            const float cy = (v[1] + v[3]) / 2.0f;
            // Clamps to 0..1, and the order of the tests also turns a NaN into 0.
            const float value = row.slider_value > 1.0f ? 1.0f : (row.slider_value > 0.0f ? row.slider_value : 0.0f);
            c.fill_rect(v[0], cy - 3.0f, v[2], cy + 3.0f, kTrack);
            // The fill sits one unit inside the track. For a track from 100 to 202 and a value of
            // 0.5 it runs from 101 to 151.
            c.fill_rect(v[0] + 1.0f, cy - 2.0f, v[0] + 1.0f + (v[2] - v[0] - 2.0f) * value, cy + 2.0f,
                        selected ? kGold : kTextWhite);
        } else if (!row.value.empty()) {
            c.draw_text_fit(row.value, v[0], v[1], v[2], v[3], 0.9f, colour);
        }
    }
    draw_centred(c, detail, 240.0f, 100.0f, 0.9f, 436.0f, kTextWhite);
    // Settings pages already carry their hints in the footer bar.
    if (layout != Layout::settings) draw_centred(c, hints.footer, 240.0f, 286.0f, 0.6f, 396.0f, kTextWhite);
}

}  // namespace

// Although menu is const, its mutable row and text buffers are overwritten on each call, so one
// menu must not be drawn from two threads at once.
void draw_pause_menu(const PauseMenu& menu, const World& world, const LocTable& text, const HudAssets& hud,
                     bool pad_hints) {
    const HudLayout* shapes = menu.hud != nullptr ? &menu.hud->layout : nullptr;
    const HudCanvas c = HudCanvas::pause_screen(hud, shapes);
    const Hints& hints = pad_hints ? kPadHints : kKeyHints;
    std::vector<PauseMenuItem>& rows = menu.page_rows;
    // Must come before detail_text, which reads the selected row from these rows.
    menu.build_page(world, text, rows);
    std::string& title = menu.page_title_text;
    menu.page_title(text, title);
    std::string& detail = menu.page_detail_text;
    menu.detail_text(world, text, rows, detail);
    const Layout layout = layout_of(menu.page, shapes);

    // Drawn first so that it lies beneath the menu, and in raw display coordinates so that it
    // covers the whole screen and not just the menu area.
    c.list->AddRectFilled(ImVec2(0.0f, 0.0f), ImGui::GetIO().DisplaySize, kDim);
    if (layout == Layout::settings || layout == Layout::list) draw_header_footer(c, menu, title, layout, hints);
    if (layout == Layout::selection)
        draw_selection_page(c, menu, rows, title, detail, hints);
    else if (layout == Layout::list)
        draw_list_page(c, menu, rows, detail);
    else
        draw_general_page(c, menu, rows, detail, layout, hints);
    // Drawn last, so the message stays on top of whichever page is shown.
    if (!menu.message.empty()) draw_centred(c, menu.message, 240.0f, 256.0f, 0.6f, 396.0f, kGold);
}

}  // namespace pel
