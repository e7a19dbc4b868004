/*
 * Builds the rows of a pause menu page, writes its title and detail text, and applies pad input to
 * the menu and the world. Some pages take their rows from the HUD's menu lists, with built-in rows
 * as the fallback; others are made from the world or the menu's own settings. The row id joins the
 * two halves: build_page assigns it and handle_input acts on it. Pages open and close through a
 * stack of page and selection. Const methods still change the shared spare_rows and word, so
 * builds of one menu must not overlap.
 */
#include "ui/pause_menu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "formats/armor_table.h"
#include "formats/hud_assets.h"
#include "input/pad_state.h"
#include "formats/weapon_tables.h"
#include "world/world.h"

namespace pel {

// Indexed by cheat number, the n of a row id kCheatRowsBase + n, so an entry's place must agree
// with cheat_row, cheat_field and the cases in handle_input. A null off_text makes the value show
// the On or Off words; otherwise the row has its own word for each state.
const std::array<CheatRow, 10> kCheatRows = {{
    {"GNV Follow Camera", nullptr, nullptr, ""},
    {"Strafe", nullptr, nullptr, "Hold LT / Z to keep facing the camera's way while moving sideways or backwards."},
    {"Air Pack", "Rotor-Pack", "Booster-Pack", ""},
    {"Diver-Pack", nullptr, nullptr, ""},
    {"Weapon Set", "Pellamore", "Garnavel", ""},
    {"Wrench", nullptr, nullptr, ""},
    {"Presentation", "Pellamore", "Garnavel",
     "The scene's colours and filtering: Pellamore' own, or a look after Garnavel. The HUD and the movies stay as they are."},
    {"Dash Boots", nullptr, nullptr, ""},
    {"All Weapons", "Give", "Given", "Every weapon and gadget of the game, with full ammunition."},
    {"All Armor", "Give", "Given", "Every piece of the seven armor sets. Wear them on the pause menu's ARMOR page."},
}};

namespace {

// Row ids share one number space with the text ids that serve as row ids on other pages, since
// handle_input goes mostly by the id alone. The bases lie at least 10000 apart, so base + n keeps
// to its own range while n is below that: weapon 3 is 110003, armor set 13 is 150013. kNoneRow is
// a row id and also the id of its text.
constexpr std::uint32_t kNoneRow = 553;
constexpr std::uint32_t kGraphicsRow = 100000;
constexpr std::uint32_t kWeaponRows = 110000;
constexpr std::uint32_t kCheatRowsBase = 120000;
constexpr std::uint32_t kSkinRows = 130000;
constexpr std::uint32_t kArmorSetRows = 150000;

// Stepped through in this order by handle_input. An entry put before 60 would change the cap that
// an unlisted value counts as, which is index 1.
constexpr std::uint32_t kFrameCaps[] = {30, 60, 120, 144, 240};
constexpr std::uint32_t kResolutions[][2] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3440, 1440}, {3840, 2160}};
constexpr const char* kWrenchLooks[] = {"Pellamore", "GNV Silver", "GNV Blue", "GNV Orange"};

// One row of the armor page: id is both row id and text id, label is the fallback when that text
// is missing, and slot indexes world.armor.worn.
struct ArmorRowDef {
    std::uint32_t id;
    const char* label;
    std::uint32_t slot;
};
// The ids must stay consecutive from 549 in this order, since handle_input looks an entry up as
// kArmorRows[id - 549]: 551 gives index 2, the gloves. The slots need not follow the order of the
// rows.
constexpr ArmorRowDef kArmorRows[] = {{549, "HELMET", 1}, {550, "BODY ARMOR", 0}, {551, "GLOVES", 2}, {552, "BOOTS", 4}};

struct SkinDef {
    std::uint32_t text;
    const char* name;
};
// The index is the skin number held in current_skin and requested_skin, so entries can't be
// reordered here; the order on the page comes from kSkinPageOrder.
constexpr SkinDef kSkins[] = {{4018, "Wear Current Armor"}, {4024, "Hopper Vandrel"}, {4023, "Ronin Vandrel"},
                              {4022, "Beach Holiday"},      {4020, "Vandrelosaur"},   {4019, "Sea Raider Captain"},
                              {4021, "Secret Agent Vandrel"}};

// A row for a page that has no list in the HUD: id serves as row id and text id, label as the
// fallback text.
struct BuiltIn {
    std::uint32_t id;
    const char* label;
};

// out set to the text of the id, or the fallback.
const std::string& localize_into(const LocTable& text, std::uint32_t id, std::string_view fallback, std::string& out) {
    // Cleared first, so fallback must not point into out. The reference returned is out itself,
    // good until out is next written.
    out.clear();
    append_localized_text(text, id, fallback, out);
    return out;
}

void append_number(std::string& out, long long v) {
    // The longest value, -9223372036854775808, has 20 characters, so to_chars can't run out of
    // room and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

bool contains(std::span<const std::uint32_t> ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// (int)(p * 100 + 0.5) of a protection in 0..1, safe for any float.
int percent(float protection) {
    // Adding 0.5 before the cast cuts off the fraction rounds to the nearest percent: 0.375 gives
    // 37.5 + 0.5 = 38.
    const float v = protection * 100.0f + 0.5f;
    // A negated range test, so that NaN, which fails both comparisons, gives 0 as well. Casting a
    // value that int can't hold would be undefined.
    if (!(v > -1e9f && v < 1e9f)) return 0;
    return static_cast<int>(v);
}

// Appends the damage reduction line of p percent.
void append_reduction_text(const LocTable& text, int p, std::string& out) {
    // The search for %d starts here, so a %d in text that out held before the call is left alone.
    const std::size_t start = out.size();
    append_localized_text(text, 691, "Damage reduction: %d", out);
    char pct[24];
    // One byte of pct is held back from to_chars for the percent sign that follows.
    auto end = std::to_chars(pct, pct + sizeof pct - 1, p).ptr;
    *end++ = '%';
    const std::string_view percent_text(pct, static_cast<std::size_t>(end - pct));
    const auto at = out.find("%d", start);
    // A text without %d gets the number after a space. With it, 25 percent turns "Damage
    // reduction: %d" into "Damage reduction: 25%".
    if (at == std::string::npos) {
        out += ' ';
        out += percent_text;
        return;
    }
    out.replace(at, 2, percent_text);
}

const HudLayout* layout_of(const HudAssets* hud) { return hud ? &hud->layout : nullptr; }

// The stored tier, held within the weapon's list: tier 5 with 4 tiers gives 3, and a slot beyond
// weapon_tier counts as tier 0. An empty list gives 0 too, so a caller must rule that out before
// indexing with the result.
std::uint32_t tier_of(const World& world, const WeaponDef& def, std::uint32_t n) {
    const std::uint32_t tier = n < kWeaponSlots ? world.weapon_tier[n] : 0;
    return def.tiers.empty() ? 0 : std::min<std::uint32_t>(tier, static_cast<std::uint32_t>(def.tiers.size() - 1));
}

// The on or off state behind cheat number r. Number 5 has no case because its look is one of four
// values, which cheat_value reads itself.
bool cheat_field(const PauseMenu& m, std::uint32_t r) {
    switch (r) {
        case 0: return m.gnv_camera;
        case 1: return m.options.strafe;
        case 2: return m.booster_pack;
        case 3: return m.diver_pack;
        case 4: return m.gnv_weapons;
        case 6: return m.gnv_presentation;
        case 7: return m.dash_boots;
        case 8: return m.all_weapons_given;
        case 9: return m.all_armor_given;
        default: return false;
    }
}

// Replaces out with the value shown for cheat number r. r must be below kCheatRows.size(), as the
// table is indexed without a check; the 10 that cheat_row gives for an unlisted position must not
// get here.
void cheat_value(const PauseMenu& m, const LocTable& text, std::uint32_t r, std::string& out) {
    if (r == 5) {
        out.assign(kWrenchLooks[static_cast<std::uint32_t>(std::clamp(m.wrench_look, 0, 3))]);
        return;
    }
    const CheatRow& row = kCheatRows[r];
    const bool on = cheat_field(m, r);
    if (row.off_text) {
        out.assign(on ? row.on_text : row.off_text);
        return;
    }
    on_off_text(text, on, out);
}

// Whether n of 1..13 is a whole armour set the hero owns.
bool whole_set(const World& world, std::uint32_t n) { return world.armor_table && world.owns_armor_set(n); }

// The sets in rising number, with the same range and test as build_armor_sets_page, so that an
// index into this list is also the index of that set's row.
std::vector<std::uint32_t> whole_sets(const World& world) {
    std::vector<std::uint32_t> sets;
    for (std::uint32_t n = 1; n <= 13; ++n)
        if (whole_set(world, n)) sets.push_back(n);
    return sets;
}

// Stable, by the top of the label; in place for the short lists of a page.
void sort_by_top(std::vector<PauseMenuItem>& rows, std::size_t first) {
    // Strictly less, so rows with equal tops don't change places. The insertion sort below swaps
    // neighbours and needs no extra memory, while std::stable_sort may allocate a buffer. Rows
    // before first stay where they are.
    const auto above = [](const PauseMenuItem& a, const PauseMenuItem& b) { return a.label_rect[1] < b.label_rect[1]; };
    if (rows.size() - first > 64) {
        std::stable_sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end(), above);
        return;
    }
    for (std::size_t i = first + 1; i < rows.size(); ++i)
        for (std::size_t j = i; j > first && above(rows[j], rows[j - 1]); --j) std::swap(rows[j], rows[j - 1]);
}

// Places a row that no menu list describes. y is the middle of the row and the label box reaches 6
// to either side of it: y = 53 gives 47 to 59.
void place_fixed_row(PauseMenuItem& row, float x, float y, float left, float right) {
    row.row_piece = HudRef{0, 764, x, y};
    row.highlight_piece = HudRef{0, 765, x + 1.0f, y};
    row.label_rect[0] = left;
    row.label_rect[1] = y - 6.0f;
    row.label_rect[2] = right;
    row.label_rect[3] = y + 6.0f;
}

}  // namespace

// Appends, so what out already holds stays. The fallback serves only when the id isn't found; a
// text that is found but empty adds nothing.
void append_localized_text(const LocTable& text, std::uint32_t id, std::string_view fallback, std::string& out) {
    const LocText* t = text.find(id, 0);
    if (!t) {
        out.append(fallback);
        return;
    }
    out.reserve(out.size() + t->text.size());
    for (std::size_t i = 0; i < t->text.size(); ++i) {
        // Without the cast the byte would be negative where char is signed and could never equal
        // 0x90.
        const auto c = static_cast<unsigned char>(t->text[i]);
        // A 0x90 byte is dropped together with the byte after it. As the last byte of a text it
        // has no partner and is copied like the rest.
        if (c == 0x90 && i + 1 < t->text.size()) {
            ++i;
            continue;
        }
        out.push_back(t->text[i]);
    }
}

std::string localized_text(const LocTable& text, std::uint32_t id, std::string_view fallback) {
    std::string out;
    append_localized_text(text, id, fallback, out);
    return out;
}

void on_off_text(const LocTable& text, bool on, std::string& out) {
    localize_into(text, on ? 471 : 472, on ? "On" : "Off", out);
}

std::string on_off_text(const LocTable& text, bool on) {
    std::string out;
    on_off_text(text, on, out);
    return out;
}

// Turns a position on the cheats page into a cheat number. Four cheats are listed; a position
// beyond them gives 10, one past the end of kCheatRows, which detail_text tests for before it
// indexes the table.
std::uint32_t cheat_row(std::uint32_t listed_row) {
    switch (listed_row) {
        case 0: return 1;
        case 1: return 6;
        case 2: return 8;
        case 3: return 9;
        default: return 10;
    }
}

// Adds a row at the end, taking over the string storage of an earlier build's row when spare_rows
// has one. Fields not set here keep the defaults of a new row. The reference lasts until the next
// row is added, because a growing vector can move its rows.
PauseMenuItem& PauseMenu::next_row(std::vector<PauseMenuItem>& rows, std::uint32_t id, std::string_view label,
                                   std::string_view value, bool enabled) const {
    PauseMenuItem& row = rows.emplace_back();
    if (!spare_rows.empty()) {
        row.label = std::move(spare_rows.back().label);
        row.value = std::move(spare_rows.back().value);
        spare_rows.pop_back();
    }
    row.id = id;
    row.label.assign(label);
    row.value.assign(value);
    row.enabled = enabled;
    return row;
}

// Goes back to the main page and forgets the way there. Options, graphics and cheat settings keep
// their values.
void PauseMenu::reset() {
    page = PausePage::main;
    selection = 0;
    stack.clear();
    message.clear();
}

// Only the pointer to the assets is kept, so they must outlive the menu's use of them. With null,
// layout_items fails and the built-in rows serve instead.
void PauseMenu::set_layout(const HudAssets* hud_assets, std::vector<MenuList> lists) {
    hud = hud_assets;
    layout_lists = std::move(lists);
}

// Saves the page being left with its selection, so that pop_page can restore both. The new page
// starts at row 0; a caller that wants another row must set the selection after this call.
void PauseMenu::push_page(PausePage to) {
    stack.push_back(StackEntry{page, selection});
    page = to;
    selection = 0;
    message.clear();
}

// False on an empty stack, which handle_input takes as leaving the menu.
bool PauseMenu::pop_page() {
    if (stack.empty()) return false;
    page = stack.back().page;
    selection = stack.back().selection;
    stack.pop_back();
    message.clear();
    return true;
}

// Whether slot n has a row on the current page, which is false on pages other than weapons and
// gadgets. n is tested against both the table and the slot count before either is read.
bool PauseMenu::lists_weapon(const World& world, std::uint32_t n) const {
    if ((page != PausePage::weapons && page != PausePage::gadgets) || !world.weapon_tables) return false;
    const auto& defs = world.weapon_tables->defs;
    if (n >= defs.size() || n >= kWeaponSlots || !world.weapon_owned[n]) return false;
    // Kind 2 goes to the weapons page and the other kinds to gadgets: for kind 1 the left side is
    // false, which matches only when the page isn't weapons.
    return (defs[n].kind == 2) == (page == PausePage::weapons);
}

std::vector<std::uint32_t> PauseMenu::owned_weapons(const World& world) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = 0; n < kWeaponSlots; ++n)
        if (lists_weapon(world, n)) out.push_back(n);
    return out;
}

// Sets the row's shapes and boxes from the layout; without one the row keeps its defaults. The
// label box is that of the item's panel element. The value's box and shape are searched for by
// their position beside the label, and only with find_values.
void PauseMenu::place_item(PauseMenuItem& row, const MenuItem& item, bool find_values) const {
    const HudLayout* layout = layout_of(hud);
    if (!layout) return;
    const auto& elements = layout->elements;
    row.row_piece = HudRef{item.label, 0, 0.0f, 0.0f};
    row.highlight_piece = HudRef{item.extra, 0, 0.0f, 0.0f};
    if (item.panel < elements.size())
        for (int i = 0; i < 4; ++i) row.label_rect[i] = elements[item.panel].box[i];
    if (!find_values) return;

    // The value box: 20 to 26 right of the label, top within 2, wider than 60; the nearest top wins.
    float best = 0.0f;
    bool found = false;
    for (const HudElement& e : elements) {
        if (e.type != kHudElementBox) continue;
        const float gap = e.box[0] - row.label_rect[2];
        const float dy = std::fabs(e.box[1] - row.label_rect[1]);
        // The fixed boxes of build_graphics_page show the spacing: a label ending at 283 and a
        // value from 309 to 405 make a gap of 26 and a width of 96.
        if (!(gap >= 20.0f && gap <= 26.0f && dy <= 2.0f && e.box[2] - e.box[0] > 60.0f)) continue;
        // Strictly nearer, so of two boxes equally far off the first one found stays.
        if (!found || dy < best) {
            best = dy;
            found = true;
            for (int i = 0; i < 4; ++i) row.value_rect[i] = e.box[i];
        }
    }

    if (item.label >= elements.size()) return;
    const HudElement& row_element = elements[item.label];
    // On the row's line to within 1 unit and further right, so the row's own element can't match
    // itself.
    const auto beside = [&](const HudElement& e) {
        return std::fabs(e.offset_y - row_element.offset_y) <= 1.0f && e.offset_x > row_element.offset_x;
    };
    if (row_element.type == kHudElementReference) {
        // A row drawn by reference takes a reference to element 773, the value shape that
        // build_graphics_page uses as well. The loop has no break, so the last match stays.
        for (std::uint32_t i = 0; i < elements.size(); ++i) {
            const HudElement& e = elements[i];
            if (e.type == kHudElementReference && e.reference == 773 && beside(e)) row.value_piece = HudRef{i, 0, 0.0f, 0.0f};
        }
        // A match ends the search; a reference still at 0 counts as none, and the screens are
        // tried next.
        if (row.value_piece.reference != 0) return;
    }
    for (const auto& screen : layout->screens) {
        // The search keeps to screens that hold the row's own element, so a shape at the same
        // height on an unrelated screen isn't taken. Here too the last match stays.
        if (std::find(screen.begin(), screen.end(), item.label) == screen.end()) continue;
        for (std::uint32_t i : screen) {
            if (i >= elements.size()) continue;
            const HudElement& e = elements[i];
            if (e.type == kHudElementParts && !e.vertices.empty() && beside(e))
                row.value_piece = HudRef{0, i, e.offset_x, e.offset_y};
        }
    }
}

// Adds the rows of the first list whose first item has the page id as its key. Without a HUD or
// such a list it returns false with rows unchanged, so the caller can add its own. Items outside
// enabled_ids are still added, but disabled, and the selection passes over them.
bool PauseMenu::layout_items(std::vector<PauseMenuItem>& rows, std::uint32_t page_id,
                             std::span<const std::uint32_t> enabled_ids, bool find_values,
                             const LocTable& text) const {
    if (!hud) return false;
    const MenuList* list = nullptr;
    for (const MenuList& l : layout_lists) {
        if (!l.items.empty() && l.items.front().key == page_id) {
            list = &l;
            break;
        }
    }
    if (!list) return false;
    const std::size_t first = rows.size();
    for (const MenuItem& item : list->items) {
        PauseMenuItem& row = next_row(rows, item.key, "", "", contains(enabled_ids, item.key));
        append_localized_text(text, item.key, "", row.label);
        place_item(row, item, find_values);
    }
    // Sorted by height so that the next index is the next row down, whatever the order in the
    // list. This has to follow place_item, which sets the tops.
    sort_by_top(rows, first);
    return true;
}

std::vector<PauseMenuItem> PauseMenu::build_page(const World& world, const LocTable& text) const {
    std::vector<PauseMenuItem> rows;
    build_page(world, text, rows);
    return rows;
}

namespace {

// The rows of the page being built, with the steps every page uses.
struct PageRows {
    const PauseMenu& menu;
    const LocTable& text;
    std::vector<PauseMenuItem>& rows;

    // Row id and text id are separate because weapons, armor sets and the quit answers pair a row
    // id of their own with a text stored under another id.
    PauseMenuItem& add_text(std::uint32_t id, std::uint32_t text_id, std::string_view fallback, bool enabled) {
        PauseMenuItem& row = menu.next_row(rows, id, "", "", enabled);
        append_localized_text(text, text_id, fallback, row.label);
        return row;
    }
    // The disc's list of the page when the HUD has it, else the built-in rows; true for the disc's.
    bool disc_or_built_in(std::uint32_t page_id, std::initializer_list<std::uint32_t> enabled, bool find_values,
                          std::initializer_list<BuiltIn> built_in) {
        // The enabled ids apply to the disc's rows; the built-in rows are all enabled.
        if (menu.layout_items(rows, page_id, {enabled.begin(), enabled.size()}, find_values, text)) return true;
        for (const BuiltIn& b : built_in) add_text(b.id, b.id, b.label, true);
        return false;
    }
    // An id without a row is passed over, so a page can set values for rows that only the disc's
    // list has.
    void set_value(std::uint32_t id, std::string_view value) {
        for (PauseMenuItem& r : rows)
            if (r.id == id) r.value.assign(value);
    }
    // Returns a reference to menu.word, which the next tr or on_off call overwrites, so the caller
    // must copy it at once, as set_value does.
    const std::string& tr(std::uint32_t id, const char* fallback) { return localize_into(text, id, fallback, menu.word); }
    const std::string& on_off(bool on) {
        on_off_text(text, on, menu.word);
        return menu.word;
    }
};

void build_options_page(PageRows& p) {
    const bool disc = p.disc_or_built_in(473, {475, 476, 477}, false,
                                         {{475, "CAMERA & CONTROLS"}, {476, "AUDIO VISUAL SETTINGS"}, {477, "QUIT"}});
    PauseMenuItem& g = p.menu.next_row(p.rows, kGraphicsRow, "GRAPHICS", "", true);
    const HudLayout* layout = layout_of(p.menu.hud);
    // The graphics row is added after the disc's rows and borrows elements 898 and 904, taking its
    // height from the first. The size test covers both indices. When the condition fails the row
    // is still there and usable, but without shapes or a label box from here.
    if (disc && layout && layout->elements.size() > 904 && layout->elements[898].type == kHudElementReference) {
        const float y = layout->elements[898].offset_y;
        g.row_piece = HudRef{898, 0, 0.0f, 0.0f};
        g.highlight_piece = HudRef{904, 0, 0.0f, 0.0f};
        g.label_rect[0] = 137.0f;
        g.label_rect[1] = y - 6.0f;
        g.label_rect[2] = 341.0f;
        g.label_rect[3] = y + 6.0f;
    }
}

void build_audio_visual_page(PageRows& p) {
    const PauseOptions& options = p.menu.options;
    p.disc_or_built_in(466, {466, 467, 468, 469, 470, 788}, true,
                       {{466, "Subtitles"}, {467, "Music Volume"}, {468, "Effects Volume"}, {469, "Helpdesk Text"},
                        {470, "Helpdesk Voice"}, {788, "16:9 (WIDESCREEN)"}});
    p.set_value(466, p.on_off(options.subtitles));
    p.set_value(469, p.on_off(options.helpdesk_text));
    p.set_value(470, p.on_off(options.helpdesk_voice));
    p.set_value(788, p.on_off(options.widescreen));
    for (PauseMenuItem& r : p.rows) {
        if (r.id == 467 || r.id == 468) {
            r.slider = true;
            // Volumes run from 0 to 10 and the slider from 0 to 1: a volume of 7 gives 0.7.
            r.slider_value = static_cast<float>(r.id == 467 ? options.music : options.effects) / 10.0f;
        }
    }
    // These two ids are in neither the enabled ids nor the built-in rows, so they show only if the
    // disc's list has them, with a fixed value and no way to select them.
    p.set_value(785, p.tr(471, "On"));
    p.set_value(800, "Stereo");
}

void build_camera_controls_page(PageRows& p) {
    const PauseOptions& options = p.menu.options;
    // The page id 546 is also the key of the list's first row. That row gets a value below but
    // isn't among the enabled ids.
    p.disc_or_built_in(546, {482, 483, 484, 639, 545}, true,
                       {{483, "Camera Left/Right"}, {482, "Camera Up/Down"}, {545, "Camera Mode"},
                        {484, "Quick Select Pause"}, {639, "Fly Controls Up/Down"}});
    // The return type is spelled out because a lambda with a deduced type would return a copy of
    // the string.
    const auto normal = [&](bool inverted) -> const std::string& {
        return inverted ? p.tr(481, "Inverted") : p.tr(480, "Normal");
    };
    p.set_value(482, normal(options.invert_y));
    p.set_value(483, normal(options.invert_x));
    p.set_value(639, normal(options.invert_flight));
    p.set_value(484, p.on_off(options.quick_select_pause));
    p.set_value(545, options.passive_camera ? p.tr(488, "Passive") : p.tr(487, "Follow"));
    p.set_value(546, p.tr(489 + (options.reserved ? 1u : 0u), "3rd Person"));
}

// One row for each owned slot of the current page, in slot order. The id holds the slot and not
// the position, so that detail_text and handle_input can find the weapon despite gaps: slots 2 and
// 5 give ids 110002 and 110005.
void build_weapons_page(PageRows& p, const World& world) {
    for (std::uint32_t n = 0; n < kWeaponSlots; ++n) {
        if (!p.menu.lists_weapon(world, n)) continue;
        const WeaponDef& def = world.weapon_tables->defs[n];
        if (def.tiers.empty()) continue;
        const WeaponTier& t = def.tiers[tier_of(world, def, n)];
        PauseMenuItem& r = p.add_text(kWeaponRows + n, t.word4, def.name, true);
        r.icon = t.hud_icon;
        r.marked = n == world.current_weapon;
    }
    // An empty page still gets one row, disabled so that no button acts on it.
    if (p.rows.empty()) p.add_text(kNoneRow, kNoneRow, "none", false);
}

void build_armor_page(PageRows& p, const World& world) {
    for (const ArmorRowDef& a : kArmorRows) {
        const std::uint32_t d = world.armor.worn[a.slot];
        PauseMenuItem& r = p.add_text(a.id, a.id, a.label, true);
        // A worn value of 0 is an empty slot. The table and the range are checked before sets is
        // indexed, and a value that fails is shown as none.
        if (d != 0 && world.armor_table && d < kArmorSetCount)
            append_localized_text(p.text, world.armor_table->sets[d].name_text, "worn", r.value);
        else
            append_localized_text(p.text, kNoneRow, "none", r.value);
    }
}

void build_graphics_page(PageRows& p) {
    const PauseGraphics& graphics = p.menu.graphics;
    std::vector<PauseMenuItem>& rows = p.rows;
    // This reference must be done with before the next next_row call, which may move the rows.
    PauseMenuItem& resolution = p.menu.next_row(rows, 100001, "Resolution", "", true);
    append_number(resolution.value, graphics.width);
    resolution.value += " x ";
    append_number(resolution.value, graphics.height);
    append_number(p.menu.next_row(rows, 100002, "Frame cap", "", true).value, graphics.fps);
    on_off_text(p.text, graphics.vsync, p.menu.next_row(rows, 100003, "V-sync", "", true).value);
    p.menu.next_row(rows, 100004, "Apply and save", "", true);
    if (!p.menu.hud) return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows stand 31 apart, with their middles at 53, 84, 115 and 146.
        const float y = 53.0f + 31.0f * static_cast<float>(i);
        place_fixed_row(rows[i], 181.0f, y, 79.0f, 283.0f);
        // "Apply and save" has an empty value and so gets no value box. The values must be filled
        // in before this loop.
        if (!rows[i].value.empty()) {
            rows[i].value_piece = HudRef{0, 773, 356.0f, y};
            rows[i].value_rect[0] = 309.0f;
            rows[i].value_rect[1] = y - 6.0f;
            rows[i].value_rect[2] = 405.0f;
            rows[i].value_rect[3] = y + 6.0f;
        }
    }
}

void build_skins_page(PageRows& p) {
    for (std::size_t i = 0; i < 7; ++i) {
        // The row id carries this skin number, not the position on the page, and handle_input
        // subtracts kSkinRows to get it back.
        const std::int32_t n = kSkinPageOrder[i];
        const SkinDef& s = kSkins[n];
        PauseMenuItem& r =
            p.menu.next_row(p.rows, kSkinRows + static_cast<std::uint32_t>(n), s.text == 0 ? s.name : "", "", true);
        if (s.text != 0) append_localized_text(p.text, s.text, s.name, r.label);
        r.marked = n == p.menu.current_skin;
    }
}

void build_armor_sets_page(PageRows& p, const World& world) {
    for (std::uint32_t n = 1; n <= 13; ++n) {
        if (!whole_set(world, n)) continue;
        // The id carries the set number, so gaps between whole sets do no harm: sets 2 and 7 make
        // two adjoining rows, 150002 and 150007.
        PauseMenuItem& r = p.add_text(kArmorSetRows + n, world.armor_table->sets[n].name_text, "Armor set", true);
        append_number(r.value, percent(world.armor_set_protection(n)));
        r.value += '%';
        r.marked = n == world.armor_set();
    }
    if (p.rows.empty()) p.add_text(kNoneRow, kNoneRow, "none", false);
}

}  // namespace

void PauseMenu::build_page(const World& world, const LocTable& text, std::vector<PauseMenuItem>& rows) const {
    // Hands the old strings on for next_row to reuse. Pushing them in reverse leaves the first
    // row's on top, so on a rebuild row 0 gets its own storage back, then row 1, and unchanged
    // texts fit the capacity already there.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) spare_rows.push_back(std::move(*it));
    rows.clear();
    PageRows p{*this, text, rows};

    switch (page) {
        case PausePage::main:
            p.disc_or_built_in(
                447, {447, 448, 449, 451, 452, 453}, false,
                {{447, "WEAPONS"}, {448, "GADGETS"}, {449, "ARMOR"}, {451, "HELP"}, {452, "OPTIONS"}, {453, "SPECIAL"}});
            break;
        case PausePage::help: p.disc_or_built_in(711, {712}, false, {{712, "CONTROLS HELP"}}); break;
        case PausePage::options: build_options_page(p); break;
        case PausePage::audio_visual: build_audio_visual_page(p); break;
        case PausePage::camera_controls: build_camera_controls_page(p); break;
        case PausePage::special:
            p.disc_or_built_in(699, {699, 717, 708}, false, {{699, "CHEATS"}, {717, "SKINS"}, {708, "ARMOR SETS"}});
            break;
        case PausePage::weapons:
        case PausePage::gadgets: build_weapons_page(p, world); break;
        case PausePage::armor: build_armor_page(p, world); break;
        case PausePage::graphics: build_graphics_page(p); break;
        case PausePage::cheats:
            for (std::uint32_t listed = 0; listed < 4; ++listed) {
                const std::uint32_t r = cheat_row(listed);
                cheat_value(*this, text, r, next_row(rows, kCheatRowsBase + r, kCheatRows[r].label, "", true).value);
            }
            break;
        case PausePage::skins: build_skins_page(p); break;
        case PausePage::armor_sets: build_armor_sets_page(p, world); break;
        case PausePage::quit:
            // "No" is row 0, the one push_page selects, so a second accept right after opening the
            // page goes back instead of quitting.
            p.add_text(100005, 479, "No", true);
            p.add_text(100006, 478, "Yes", true);
            if (hud)
                for (std::size_t i = 0; i < rows.size(); ++i)
                    place_fixed_row(rows[i], 239.0f, 134.0f + 31.0f * static_cast<float>(i), 137.0f, 341.0f);
            break;
        // No rows here: the page is all text from detail_text, and handle_input still answers
        // start and back on it.
        case PausePage::controls_help: break;
    }
}

std::string PauseMenu::page_title(const LocTable& text) const {
    std::string out;
    page_title(text, out);
    return out;
}

// Replaces out. Pages without a case, such as main, options and quit, get an empty title.
void PauseMenu::page_title(const LocTable& text, std::string& out) const {
    const auto title = [&](std::uint32_t id, const char* fallback) { localize_into(text, id, fallback, out); };
    switch (page) {
        case PausePage::weapons: return title(447, "WEAPONS");
        case PausePage::gadgets: return title(448, "GADGETS");
        case PausePage::armor: return title(449, "ARMOR");
        case PausePage::controls_help: return title(712, "CONTROLS HELP");
        case PausePage::audio_visual: return title(476, "AUDIO VISUAL SETTINGS");
        case PausePage::camera_controls: return title(475, "CAMERA & CONTROLS");
        case PausePage::graphics: out.assign("GRAPHICS"); return;
        case PausePage::cheats: return title(699, "CHEATS");
        case PausePage::skins: return title(717, "SKINS");
        case PausePage::armor_sets: return title(708, "ARMOR SETS");
        default: out.clear(); return;
    }
}

std::string PauseMenu::detail_text(const World& world, const LocTable& text) const {
    std::string out;
    detail_text(world, text, build_page(world, text), out);
    return out;
}

// rows must come from build_page for the same page and world. Row ids are turned back into weapon
// and set numbers, and a weapon's tiers are indexed unchecked because build_page leaves out
// weapons that have none.
void PauseMenu::detail_text(const World& world, const LocTable& text, const std::vector<PauseMenuItem>& rows,
                            std::string& out) const {
    const PauseMenuItem* selected = selection < rows.size() ? &rows[selection] : nullptr;
    const auto add = [&](std::uint32_t id, const char* fallback) { append_localized_text(text, id, fallback, out); };
    out.clear();
    switch (page) {
        case PausePage::weapons:
        case PausePage::gadgets: {
            // The "none" row has id 553, below the weapon range, and so ends here with an empty
            // text.
            if (!selected || selected->id < kWeaponRows || selected->id >= kWeaponRows + kWeaponSlots || !world.weapon_tables)
                return;
            const std::uint32_t n = selected->id - kWeaponRows;
            const WeaponDef& def = world.weapon_tables->defs[n];
            const std::uint32_t tier = tier_of(world, def, n);
            const WeaponTier& t = def.tiers[tier];
            add(t.word16, "");
            if (page == PausePage::gadgets) return;
            out += "\n\n";
            add(463, "Level");
            out += ' ';
            // Tiers count from 0 and levels from 1, so tier 2 shows as level 3.
            append_number(out, tier + 1);
            // A line "<label> <have> / <of>".
            const auto count_line = [&](std::uint32_t id, const char* fallback, long long have, long long of) {
                out += '\n';
                add(id, fallback);
                out += ' ';
                append_number(out, have);
                out += " / ";
                append_number(out, of);
            };
            // The current weapon's count is read from world.ammo and the others' from weapon_ammo.
            // A tier with no capacity gets no line.
            if (t.ammo_capacity != 0)
                count_line(461, "Ammo:", n == world.current_weapon ? world.ammo : world.weapon_ammo[n], t.ammo_capacity);
            if (t.next_tier_experience != 0) {
                const float xp = world.weapon_experience[n];
                // NaN and values beyond 1e15 either way show as 0, since converting a float that
                // long long can't hold would be undefined.
                const long long whole = (xp > -1e15f && xp < 1e15f) ? static_cast<long long>(xp) : 0;
                count_line(462, "Next level:", whole, t.next_tier_experience);
            }
            return;
        }
        case PausePage::armor: {
            if (!world.armor_table) {
                out.assign("No armor found yet.");
                return;
            }
            append_reduction_text(text, percent(world.armor_protection()), out);
            const std::uint32_t s = world.armor_set();
            if (s != 0 && s < kArmorSetCount) {
                const ArmorSetRow& set = world.armor_table->sets[s];
                out += "\n\n";
                add(set.name_text, "Armor set");
                out += '\n';
                add(set.description_text, "");
                return;
            }
            bool any = false;
            for (std::uint32_t piece = 1; piece <= 7; ++piece)
                if (world.armor.owned[piece] != 0) any = true;
            out += any ? "\n\nLeft / right: the pieces you own. A whole set, or one of the mixed sets, gives the wrench its power."
                       : "\n\nNo armor found yet.";
            return;
        }
        case PausePage::controls_help:
            out.assign("Move: left stick / WASD\nCamera: right stick / mouse\nJump, glide: A / Space\nFire: B / E\n"
                       "Wrench: X / F\nNext weapon, interact: Y / Tab\nStrafe: LT / Z\nCrouch: RB / C\nHelp desk: Back / H\n"
                       "Pause: Start / Esc");
            return;
        case PausePage::cheats: {
            // selection can stand for the listed position because build_page adds the cheat rows
            // in cheat_row's order and doesn't sort them.
            const std::uint32_t r = cheat_row(selection);
            if (r < kCheatRows.size()) out.assign(kCheatRows[r].description);
            return;
        }
        case PausePage::skins: {
            const std::uint32_t n = selected ? selected->id - kSkinRows : 0;
            if (n == 0) out.assign("Vandrel as Pellamore has him, in the armor he has found.");
            else if (n == 6) out.assign("A skin on Pellamore' disc that its own SKINS page leaves out.");
            else out.assign("One of Pellamore' own skins, from the game's disc.");
            return;
        }
        case PausePage::armor_sets: {
            // The "none" row's id lies below this range, so it leads to the text about sets still
            // to be found.
            if (world.armor_table && selected && selected->id > kArmorSetRows && selected->id <= kArmorSetRows + 13) {
                const std::uint32_t n = selected->id - kArmorSetRows;
                append_reduction_text(text, percent(world.armor_set_protection(n)), out);
                if (selected->marked) out += "  (worn)";
                out += "\n\n";
                add(world.armor_table->sets[n].description_text, "");
                return;
            }
            out.assign("No whole armor set found yet. Its pieces are found one by one; a set is whole with its helmet, body "
                       "armor, gloves and boots.");
            return;
        }
        case PausePage::quit: add(532, "Are you sure you want to quit?"); return;
        default: return;
    }
}

// Leaves the rebuilt rows in page_rows, where handle_input then reads them.
void PauseMenu::clamp_selection(const World& world, const LocTable& text) {
    build_page(world, text, page_rows);
    clamp_selection(page_rows);
}

void PauseMenu::clamp_selection(const std::vector<PauseMenuItem>& rows) {
    if (rows.empty()) {
        selection = 0;
        return;
    }
    const auto n = static_cast<std::uint32_t>(rows.size());
    // The page may have shrunk since the last call, so the index is cut to the last row first and
    // then moved forward, wrapping, to an enabled one. With none enabled, n steps bring it back to
    // where it began.
    selection = std::min(selection, n - 1);
    for (std::uint32_t i = 0; i < n && !rows[selection].enabled; ++i) selection = (selection + 1) % n;
}

// Start wins over back, and back over the rest. Up or down moves first, and accept, left or right
// then acts on the row arrived at in the same call. Skins, extras and graphics are only recorded
// in the menu; the returned result tells the caller when to carry them out.
PauseResult PauseMenu::handle_input(std::uint32_t pressed, World& world, const LocTable& text) {
    clamp_selection(world, text);
    // These stay the rows of the page as it was on entry, since opening or closing a page below
    // doesn't rebuild them.
    const std::vector<PauseMenuItem>& rows = page_rows;
    if (pressed & kPadStart) return kPauseResume;
    // With no page to go back to, back closes the menu.
    if (pressed & (kPadB | kPadY)) return pop_page() ? kPauseNothing : kPauseResume;
    if (rows.empty()) return kPauseNothing;
    const auto n = static_cast<std::uint32_t>(rows.size());
    selection = std::min(selection, n - 1);
    if (pressed & kPadUp) {
        for (std::uint32_t i = 0; i < n; ++i) {
            selection = selection == 0 ? n - 1 : selection - 1;
            if (rows[selection].enabled) break;
        }
    } else if (pressed & kPadDown) {
        for (std::uint32_t i = 0; i < n; ++i) {
            selection = (selection + 1) % n;
            if (rows[selection].enabled) break;
        }
    }
    // After the steps above a disabled row is left only when the page has no enabled one, and then
    // no button below has an effect.
    if (!rows[selection].enabled) {
        std::uint32_t i = 0;
        while (i < n && !rows[selection].enabled) {
            selection = (selection + 1) % n;
            ++i;
        }
        if (!rows[selection].enabled) return kPauseNothing;
    }
    const int direction = (pressed & kPadRight) ? 1 : (pressed & kPadLeft) ? -1 : 0;
    const bool accept = (pressed & kPadA) != 0;
    // Switches flip on accept or on either direction. In rows that step through a list, accept
    // counts as a step forward; the volumes use direction alone, so accept leaves them as they
    // are.
    const bool act = accept || direction != 0;
    const std::uint32_t id = rows[selection].id;

    const auto open = [&](PausePage to) {
        push_page(to);
        return kPauseNothing;
    };
    switch (id) {
        case 447: return accept ? open(PausePage::weapons) : kPauseNothing;
        case 448: return accept ? open(PausePage::gadgets) : kPauseNothing;
        case 449: return accept ? open(PausePage::armor) : kPauseNothing;
        case 451: return accept ? open(PausePage::help) : kPauseNothing;
        case 452: return accept ? open(PausePage::options) : kPauseNothing;
        case 453: return accept ? open(PausePage::special) : kPauseNothing;
        case 712: return accept ? open(PausePage::controls_help) : kPauseNothing;
        case 475: return accept ? open(PausePage::camera_controls) : kPauseNothing;
        case 476: return accept ? open(PausePage::audio_visual) : kPauseNothing;
        case 477: return accept ? open(PausePage::quit) : kPauseNothing;
        case kGraphicsRow: return accept ? open(PausePage::graphics) : kPauseNothing;
        case 699: return accept ? open(PausePage::cheats) : kPauseNothing;
        case 717:
            if (!accept) return kPauseNothing;
            // Must come before the loop, as it sets the selection to 0. The loop then picks the
            // skin in use, or leaves row 0 if the page order lacks it. The requested values start
            // out equal to the current ones.
            push_page(PausePage::skins);
            requested_skin = current_skin;
            requested_armor = current_armor;
            requested_own_controller = current_own_controller;
            for (std::uint32_t i = 0; i < kSkinPageOrder.size(); ++i)
                if (kSkinPageOrder[i] == current_skin) selection = i;
            return kPauseNothing;
        case 708: {
            if (!accept) return kPauseNothing;
            push_page(PausePage::armor_sets);
            // The position in this list is the row's index on the new page. With no set worn
            // nothing matches and row 0 stays selected.
            const std::vector<std::uint32_t> sets = whole_sets(world);
            const std::uint32_t worn = world.armor_set();
            for (std::uint32_t i = 0; i < sets.size(); ++i)
                if (sets[i] == worn) selection = i;
            return kPauseNothing;
        }
        case 466: if (act) options.subtitles = !options.subtitles; return kPauseNothing;
        case 469: if (act) options.helpdesk_text = !options.helpdesk_text; return kPauseNothing;
        case 470: if (act) options.helpdesk_voice = !options.helpdesk_voice; return kPauseNothing;
        case 788: if (act) options.widescreen = !options.widescreen; return kPauseNothing;
        case 467: options.music = std::clamp(options.music + direction, 0, 10); return kPauseNothing;
        case 468: options.effects = std::clamp(options.effects + direction, 0, 10); return kPauseNothing;
        case 482: if (act) options.invert_y = !options.invert_y; return kPauseNothing;
        case 483: if (act) options.invert_x = !options.invert_x; return kPauseNothing;
        case 484: if (act) options.quick_select_pause = !options.quick_select_pause; return kPauseNothing;
        case 545: if (act) options.passive_camera = !options.passive_camera; return kPauseNothing;
        case 639: if (act) options.invert_flight = !options.invert_flight; return kPauseNothing;
        case 549:
        case 550:
        case 551:
        case 552: {
            if (page != PausePage::armor || !act) return kPauseNothing;
            const std::uint32_t slot = kArmorRows[id - 549].slot;
            const int step = direction < 0 ? -1 : 1;
            int piece = world.armor.worn[slot];
            // Steps through 0 to 7, where 0 is an empty slot: left from 0 gives -1 % 8 = -1, then
            // -1 + 8 = 7. Eight steps come back to the piece already worn, so if no other passes
            // the test that one is put on again.
            for (int i = 0; i < 8; ++i) {
                piece = ((piece + step) % 8 + 8) % 8;
                if (world.owns_armor_piece(static_cast<std::uint32_t>(piece), slot)) break;
            }
            world.wear_armor_piece(static_cast<std::uint32_t>(piece), slot);
            return kPauseNothing;
        }
        case kCheatRowsBase + 1: if (act) options.strafe = !options.strafe; return kPauseNothing;
        case kCheatRowsBase + 6:
            if (!act) return kPauseNothing;
            gnv_presentation = !gnv_presentation;
            return kPauseExtrasChanged;
        case kCheatRowsBase + 8:
            // One way: once given, the row does nothing more. The flag only records the choice,
            // and the result tells the caller that it changed.
            if (!act || all_weapons_given) return kPauseNothing;
            all_weapons_given = true;
            return kPauseExtrasChanged;
        case kCheatRowsBase + 9:
            if (!act || all_armor_given) return kPauseNothing;
            all_armor_given = true;
            return kPauseExtrasChanged;
        case 100001: {
            if (!act) return kPauseNothing;
            const int count = static_cast<int>(std::size(kResolutions));
            // A size not in the table counts as the first entry, so right gives 1600 x 900. Left
            // gives (-1 % 6 + 6) % 6 = 5, which is 3840 x 2160.
            int at = 0;
            for (int i = 0; i < count; ++i)
                if (kResolutions[i][0] == graphics.width && kResolutions[i][1] == graphics.height) at = i;
            at = ((at + (direction < 0 ? -1 : 1)) % count + count) % count;
            graphics.width = kResolutions[at][0];
            graphics.height = kResolutions[at][1];
            return kPauseNothing;
        }
        case 100002: {
            if (!act) return kPauseNothing;
            const int count = static_cast<int>(std::size(kFrameCaps));
            int at = 1;  // a cap not in the table counts as 60
            for (int i = 0; i < count; ++i)
                if (kFrameCaps[i] == graphics.fps) at = i;
            at = ((at + (direction < 0 ? -1 : 1)) % count + count) % count;
            graphics.fps = kFrameCaps[at];
            return kPauseNothing;
        }
        case 100003: if (act) graphics.vsync = !graphics.vsync; return kPauseNothing;
        // The rows above only edit graphics. This one asks the caller to apply them, and takes
        // accept but not left or right.
        case 100004: return accept ? kPauseApplyGraphics : kPauseNothing;
        case 100005: if (accept) pop_page(); return kPauseNothing;
        case 100006: return accept ? kPauseQuitToTitle : kPauseNothing;
        default: break;
    }
    // The numbered rows are matched by range, each id minus its base giving the slot, set or skin.
    // A gadget's row ends here too, but accept does nothing on it.
    if (id >= kWeaponRows && id < kWeaponRows + kWeaponSlots) {
        if (page == PausePage::weapons && accept) world.select_weapon(id - kWeaponRows);
        return kPauseNothing;
    }
    if (id > kArmorSetRows && id <= kArmorSetRows + 13) {
        if (accept) world.wear_armor_set(id - kArmorSetRows);
        return kPauseNothing;
    }
    if (id >= kSkinRows && id < kSkinRows + 10) {
        if (!accept) return kPauseNothing;
        requested_skin = static_cast<std::int32_t>(id - kSkinRows);
        requested_armor = 0;
        return kPauseSkinChosen;
    }
    return kPauseNothing;
}

}  // namespace pel
