#pragma once
// The disc-styled pause menu: its pages, rows, selection and the results the driver acts on.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/loc_data.h"
#include "formats/menu_list.h"
#include "ui/pause_option_values.h"

namespace pel {

struct HudAssets;
struct World;

enum class PausePage : std::uint8_t {
    main = 0,
    weapons = 1,
    gadgets = 2,
    armor = 3,
    help = 4,
    controls_help = 5,
    options = 6,
    audio_visual = 7,
    camera_controls = 8,
    graphics = 9,
    special = 10,
    cheats = 11,
    skins = 12,
    armor_sets = 13,
    quit = 14,
};

// What handle_input asks of the driver.
using PauseResult = std::uint8_t;
inline constexpr PauseResult kPauseNothing = 0;
inline constexpr PauseResult kPauseResume = 1;
inline constexpr PauseResult kPauseQuitToTitle = 2;
inline constexpr PauseResult kPauseApplyGraphics = 4;
inline constexpr PauseResult kPauseExtrasChanged = 5;
inline constexpr PauseResult kPauseSkinChosen = 6;

// A HUD element to draw for a row: through its reference chain, or its own shape moved by x, y.
struct HudRef {
    std::uint32_t reference = 0;
    std::uint32_t element = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct PauseMenuItem {
    std::uint32_t id = 0;
    std::string label;
    std::string value;
    bool enabled = true;
    bool slider = false;
    float slider_value = 0.0f;
    std::uint32_t icon = 0;  // 1-based HUD icon, 0 none
    bool marked = false;
    HudRef row_piece;
    HudRef highlight_piece;
    HudRef value_piece;
    float label_rect[4] = {0, 0, 0, 0};  // left, top, right, bottom in the 480 x 326 menu space
    float value_rect[4] = {0, 0, 0, 0};
};

// The graphics page's edit copy, laid out as the display settings.
struct PauseGraphics {
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    bool vsync = false;
};

struct PauseMenu {
    PauseOptions options;
    // Play extras.
    bool gnv_camera = false;
    bool booster_pack = false;
    bool diver_pack = true;
    bool gnv_weapons = false;
    bool gnv_presentation = false;
    bool dash_boots = true;
    bool all_weapons_given = false;
    std::int32_t wrench_look = 0;  // 0..3
    bool all_armor_given = false;
    // Skin choice.
    std::int32_t requested_skin = 0;
    std::int32_t requested_armor = 0;
    bool requested_own_controller = false;
    std::int32_t current_skin = 0;
    std::int32_t current_armor = 0;
    bool current_own_controller = false;

    PauseGraphics graphics;
    std::string message;
    PausePage page = PausePage::main;
    std::uint32_t selection = 0;
    struct StackEntry {
        PausePage page = PausePage::main;
        std::uint32_t selection = 0;
    };
    std::vector<StackEntry> stack;
    const HudAssets* hud = nullptr;
    std::vector<MenuList> layout_lists;
    // Reused by the per-frame calls so that a warm frame allocates nothing.
    mutable std::vector<PauseMenuItem> page_rows;
    mutable std::vector<PauseMenuItem> spare_rows;
    mutable std::string page_title_text;
    mutable std::string page_detail_text;
    mutable std::string word;

    void reset();
    void set_layout(const HudAssets* hud_assets, std::vector<MenuList> lists);
    std::vector<PauseMenuItem> build_page(const World& world, const LocTable& text) const;
    // Fills rows with the page, reusing the rows' strings.
    void build_page(const World& world, const LocTable& text, std::vector<PauseMenuItem>& rows) const;
    std::string page_title(const LocTable& text) const;
    void page_title(const LocTable& text, std::string& out) const;
    std::string detail_text(const World& world, const LocTable& text) const;
    // The detail of the selected row of rows, the page as build_page made it.
    void detail_text(const World& world, const LocTable& text, const std::vector<PauseMenuItem>& rows,
                     std::string& out) const;
    // Builds the page into page_rows and keeps the selection on an enabled row.
    void clamp_selection(const World& world, const LocTable& text);
    void clamp_selection(const std::vector<PauseMenuItem>& rows);
    PauseResult handle_input(std::uint32_t pressed, World& world, const LocTable& text);
    void push_page(PausePage to);
    bool pop_page();
    std::vector<std::uint32_t> owned_weapons(const World& world) const;
    bool lists_weapon(const World& world, std::uint32_t n) const;
    bool layout_items(std::vector<PauseMenuItem>& rows, std::uint32_t page_id, std::span<const std::uint32_t> enabled_ids,
                      bool find_values, const LocTable& text) const;
    void place_item(PauseMenuItem& row, const MenuItem& item, bool find_values) const;
    // A cleared row appended to rows, its strings taken from spare_rows where it has some.
    PauseMenuItem& next_row(std::vector<PauseMenuItem>& rows, std::uint32_t id, std::string_view label,
                            std::string_view value, bool enabled) const;
};

// The text of the id in the first language with every 0x90 pair removed, or the fallback.
std::string localized_text(const LocTable& text, std::uint32_t id, std::string_view fallback);
void append_localized_text(const LocTable& text, std::uint32_t id, std::string_view fallback, std::string& out);
std::string on_off_text(const LocTable& text, bool on);
void on_off_text(const LocTable& text, bool on, std::string& out);
// Listed cheat row to its row of the cheats table; 10 for none.
std::uint32_t cheat_row(std::uint32_t listed_row);

struct CheatRow {
    const char* label;
    const char* off_text;  // null: the localised On/Off
    const char* on_text;
    const char* description;
};
extern const std::array<CheatRow, 10> kCheatRows;

// Skin numbers in the order the skins page lists them, then the borrowed heroes.
inline constexpr std::array<std::int32_t, 10> kSkinPageOrder = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9};

}  // namespace pel
