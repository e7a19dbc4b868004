// The pause menu's pages drawn into a Dear ImGui context without a window.
#include <gtest/gtest.h>

#include "formats/armor_table.h"
#include "formats/weapon_tables.h"
#include "tests/ui/hud_frames.h"
#include "ui/pause_menu_draw.h"
#include "world/world.h"

namespace pel::test {
namespace {

// Packed the way ImGui does by default, alpha in the top byte and red in the lowest: 0xff09a5d0 is
// opaque with red 0xd0, green 0xa5 and blue 0x09.
constexpr std::uint32_t kGold = 0xff09a5d0u, kWhite = 0xffffffffu, kDisabled = 0xaa9e968cu;
// Marker colours for layout shapes. They differ from each other and from the text colours, so
// colour_box can tell which element was drawn and where.
constexpr std::uint32_t kRowShape = 0xff000101u, kHighlightShape = 0xff000202u, kFrameShape = 0xff000303u;

// Puts the entries into language 0. An id left out is no error: the menu falls back to its
// built-in label, which is how scenes with an empty table still show "Subtitles".
LocTable texts(std::initializer_list<std::pair<std::uint32_t, std::string>> entries) {
    LocTable t;
    t.languages.emplace_back();
    for (const auto& [id, text] : entries) t.languages[0].texts.push_back(LocText{id, 0, text});
    return t;
}

// A menu at 480 x 326 (scale 1, y = 0 at 27 pixels) or any other display.
struct PauseScene {
    // Declared before the menu because tests store &hud in menu.hud. Members are destroyed in
    // reverse order, so the assets outlive the menu that points to them.
    HudAssets hud;
    World world;
    LocTable text;
    PauseMenu menu;
    HudFrames frames;

    // The elements start as empty shapes, so the layout shows nothing until a test fills one. The
    // count must exceed the highest index written: 1324 covers indices up to 1323, while ArmorSets
    // writes element 1330 and passes a larger count.
    explicit PauseScene(std::size_t elements = 1324, float w = 480, float h = 326)
        : hud(test_hud(blank_layout(elements))), frames(w, h) {}

    // Draws one frame and returns copies of its texts in virtual units. In contrast, quads,
    // colour_box and drawn read ImGui's live list, so they describe the latest draw() and have to
    // be called before the next one.
    std::vector<DrawnText> draw(bool pad = false, float dt = 1.0f / 60) {
        frames.frame([&] { draw_pause_menu(menu, world, text, hud, pad); }, dt);
        return HudFrames::texts(canvas());
    }
    // Made again on each call because it takes the layout from menu.hud, which tests attach after
    // constructing the scene.
    HudCanvas canvas() const { return HudCanvas::pause_screen(hud, menu.hud ? &menu.hud->layout : nullptr); }
};

// Centred at (cx, cy) at scale k, with the glyphs 7 texels apart.
void expect_centred(const std::vector<DrawnText>& t, const std::string& s, float cx, float cy, float k,
                    std::uint32_t colour) {
    const DrawnText* d = HudFrames::find(t, s);
    ASSERT_NE(d, nullptr) << s;
    // Seven texels are the 6 of kGlyphWidth plus 1 of spacing, counted after the last character
    // too. "Wearing" at scale 0.8 is 7 * 7 * 0.8 = 39.2 wide, so centred on 120.5 it starts at
    // 100.9.
    const float w = static_cast<float>(s.size()) * 7 * k;
    EXPECT_NEAR(d->k, k, 1e-4f) << s;
    EXPECT_NEAR(d->x, cx - w / 2, 1e-3f) << s;
    // A glyph quad is 15k high, so 7.5k leads from the centre line to its top; 3.4k is a further
    // lift that the row labels below have as well. For cy 97 and k 0.8 this gives 97 - 6 - 2.72 =
    // 88.28.
    EXPECT_NEAR(d->top, cy - 7.5f * k - 3.4f * k, 1e-3f) << s;
    EXPECT_EQ(d->colour, colour) << s;
}

TEST(PauseMenuDraw, DimsTheWindowAndDrawsRowsWithoutALayoutCentred) {
    PauseScene s(1324, 1920, 1080);
    s.menu.selection = 1;
    s.menu.message = "Graphics settings saved.";
    const std::vector<DrawnText> t = s.draw();
    const ImDrawList& l = HudFrames::drawn();
    ASSERT_GE(l.VtxBuffer.Size, 4);
    // Vertex 0 belongs to the first thing drawn, so the dimming lies beneath the rest of the page.
    // It is black with alpha 0x96, 150 of 255.
    EXPECT_EQ(l.VtxBuffer[0].col, 0x96000000u);
    // Vertex 2 of an ImGui rectangle is the corner opposite vertex 0. It is in window pixels, so
    // the dimming also covers the margins beside the canvas.
    EXPECT_FLOAT_EQ(l.VtxBuffer[2].pos.x, 1920);
    EXPECT_FLOAT_EQ(l.VtxBuffer[2].pos.y, 1080);
    const HudCanvas c = s.canvas();
    // The scale is 1080 / 326 = 3.313. The 480 units take 1590.2 pixels, which leaves 164.9 on
    // either side, and y = 0 lies 27 * 3.313 = 89.45 pixels down.
    EXPECT_NEAR(c.offset_x, 164.9f, 0.05f);
    EXPECT_NEAR(c.offset_y, 89.45f, 0.05f);
    // Main page labels one under the other, the selected one gold.
    const char* labels[] = {"WEAPONS", "GADGETS", "ARMOR", "HELP", "OPTIONS", "SPECIAL"};
    for (int i = 0; i < 6; ++i) {
        const DrawnText* d = HudFrames::find(t, labels[i]);
        ASSERT_NE(d, nullptr) << labels[i];
        // "GADGETS" is 7 * 7 * 0.9 = 44.1 wide and so starts at 240 - 22.05 = 217.95.
        EXPECT_NEAR(d->x, 240 - std::strlen(labels[i]) * 7 * 0.9f / 2, 1e-3f);
        EXPECT_NEAR(d->top, 60 + 22 * i - 3.4f * 0.9f, 1e-3f);
        EXPECT_EQ(d->colour, i == 1 ? kGold : kWhite) << labels[i];
    }
    expect_centred(t, "Enter  Select      Esc  Back", 240, 286, 0.6f, kWhite);
    expect_centred(t, "Graphics settings saved.", 240, 256, 0.6f, kGold);
    // The pad flag changes the wording of the hints. The pointer from find leads into a temporary
    // vector, so it is compared within this expression and not kept.
    EXPECT_NE(HudFrames::find(s.draw(true), "A  Select      B  Back      Start  Resume"), nullptr);
}

TEST(PauseMenuDraw, SettingsPageWithoutTheDiscLayoutShowsLabelsAndNoValues) {
    PauseScene s;
    s.menu.push_page(PausePage::audio_visual);
    const std::vector<DrawnText> t = s.draw();
    // A negative y is still on the display: -11 is 16 pixels from the top at scale 1, inside the
    // 27 pixels above y = 0.
    expect_centred(t, "AUDIO VISUAL SETTINGS", 241, -11, 0.9f, kWhite);
    expect_centred(t, "Esc  Back", 56, 274, 0.6f, kWhite);
    expect_centred(t, "Enter  Toggle", 424, 274, 0.6f, kWhite);  // fitted into (380, 268)-(468, 280)
    EXPECT_NE(HudFrames::find(t, "Arrows  Select and change"), nullptr);
    EXPECT_NE(HudFrames::find(t, "Subtitles"), nullptr);
    EXPECT_NE(HudFrames::find(t, "Music Volume"), nullptr);
    EXPECT_EQ(HudFrames::find(t, "On"), nullptr);
    EXPECT_EQ(HudFrames::find(t, "Enter  Select      Esc  Back"), nullptr);  // no footer on settings pages
    const DrawnText* d = HudFrames::find(t, "Music Volume");
    // Without boxes from a layout the rows use the main page's spacing, so row 1 is 22 units below
    // the 60 of row 0.
    EXPECT_NEAR(d->top, 60 + 22 - 3.4f * 0.9f, 1e-3f);
    // Kept in a variable because change points into this vector.
    const std::vector<DrawnText> pad = s.draw(true);
    const DrawnText* change = HudFrames::find(pad, "D-pad  Select and change");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->colour, kWhite);
}

TEST(PauseMenuDraw, DiscRowsWithPiecesValuesAndASlider) {
    PauseScene s;
    HudLayout& l = s.hud.layout;
    l.elements[300] = triangle_element(0, 0, kRowShape);
    l.elements[301] = triangle_element(0, 10, kHighlightShape);
    // An item's panel names its label box, and the element after it is the value box: panel 310
    // has its value in 311, panel 312 in 313.
    l.elements[310] = box_element(100, 50, 200, 62);
    l.elements[311] = box_element(222, 50, 300, 62);
    l.elements[312] = box_element(100, 80, 200, 92);
    l.elements[313] = box_element(222, 80, 300, 92);
    l.elements[769] = triangle_element(0, 0, kFrameShape, -5, -5);
    MenuList list;
    // The keys double as text ids: 466 and 467 find their labels in the table set below.
    for (auto [key, panel] : {std::pair{466u, 310u}, std::pair{467u, 312u}}) {
        MenuItem item;
        item.key = key;
        item.label = 300;
        item.panel = panel;
        item.extra = 301;
        list.items.push_back(item);
    }
    s.menu.set_layout(&s.hud, {list});
    s.text = texts({{466, "Subtitles"}, {467, "Music"}});
    s.menu.push_page(PausePage::audio_visual);
    s.menu.selection = 1;
    s.menu.options.music = 7;
    const std::vector<DrawnText> t = s.draw();
    const HudCanvas c = s.canvas();
    const DrawnText* label = HudFrames::find(t, "Subtitles");
    ASSERT_NE(label, nullptr);
    // The label is centred in box 310, whose middle is (100 + 200) / 2 = 150. Nine characters at
    // 0.9 are 56.7 wide, so it starts at 121.65.
    EXPECT_NEAR(label->x, (300 - 9 * 7 * 0.9f) / 2, 1e-3f);
    EXPECT_EQ(label->colour, kWhite);
    EXPECT_EQ(HudFrames::find(t, "Music")->colour, kGold);
    const DrawnText* value = HudFrames::find(t, "On");
    ASSERT_NE(value, nullptr);
    // The middle of value box 311 is (222 + 300) / 2 = 261.
    EXPECT_NEAR(value->x, (522 - 2 * 7 * 0.9f) / 2, 1e-3f);
    // The slider: its track and a gold fill to 0.7 of the inner width.
    ImVec2 min, max;
    // The track is as wide as value box 313 and inset by 3 units above and below: 80 to 92 becomes
    // 83 to 89, plus the 27 pixels of offset.
    ASSERT_TRUE(HudFrames::colour_box(0xc8000000u, min, max));
    EXPECT_FLOAT_EQ(min.x, 222);
    EXPECT_FLOAT_EQ(max.x, 300);
    EXPECT_FLOAT_EQ(min.y, 27 + 83);
    EXPECT_FLOAT_EQ(max.y, 27 + 89);
    ASSERT_TRUE(HudFrames::colour_box(kGold, min, max));
    // The fill is inset by 1 unit at each end, so it can run from 223 to 299. A volume of 7 out of
    // 10 ends it at 223 + 53.2 = 276.2. The gold label "Music" does not disturb this, since
    // colour_box skips textured glyphs.
    EXPECT_NEAR(max.x, 223 + 76 * 0.7f, 1e-3f);
    // Row pieces for both rows, the highlight for the selected one; element 769's own shape at (240, -11).
    EXPECT_TRUE(HudFrames::colour_box(kHighlightShape, min, max));
    ASSERT_TRUE(HudFrames::colour_box(kFrameShape, min, max));
    // The element's own offset of -5 is subtracted from its position: 240 + 5 = 245 across and -11
    // + 5 = -6 down.
    EXPECT_FLOAT_EQ(min.x, 245);
    EXPECT_FLOAT_EQ(min.y, c.offset_y - 6);
    s.menu.selection = 0;
    s.draw();
    // 27 + 80 is the top of the slider row's box, so gold higher up is allowed. colour_box has to
    // run first because it sets max.
    EXPECT_FALSE(HudFrames::colour_box(kGold, min, max) && max.y > 27 + 80);  // the fill turns white
}

struct ArmorSets : PauseScene {
    ArmorTable table;
    ArmorSets() : PauseScene(kPauseLargeLayoutElements) {
        for (std::uint32_t n = 1; n <= 9; ++n) {
            // The nine sets share the same piece numbers, so the single owned entry set below
            // serves them all.
            table.sets[n].pieces = {1, 1, 1, 1};
            table.sets[n].name_text = 9000 + n;
            // The shared description has eight lines. The "Damage" line that the page puts before
            // it makes nine, which the paging test relies on.
            table.sets[n].description_text = 9100;
        }
        world.armor_table = &table;
        world.armor.owned[1] = 0xFF;
        text = texts({{9001, "SET1"}, {9002, "SET2"}, {9003, "SET3"}, {9004, "SET4"}, {9005, "SET5"}, {9006, "SET6"},
                      {9007, "SET7"}, {9008, "SET8"}, {9009, "SET9"}, {691, "Damage"},
                      {9100, "L2\nL3\nL4\nL5\nL6\nL7\nL8\nL9"}});
        // Each triangle stands at an x equal to its element number, so the bounding box of the
        // colour shows that the lowest and highest of them were drawn.
        for (std::uint32_t e : {982u, 983u, 1329u, 1330u}) hud.layout.elements[e] = triangle_element(e, 0, kFrameShape);
        menu.hud = &hud;
        menu.push_page(PausePage::armor_sets);
    }
};

TEST(PauseMenuDraw, ArmorSetsScrollWithTheirArrows) {
    ArmorSets s;
    // Selection counts from 0, so this is SET8. Six rows fit, and the list has scrolled just far
    // enough to show it last, as SET3 to SET8.
    s.menu.selection = 7;
    const std::vector<DrawnText> t = s.draw();
    for (int n = 1; n <= 9; ++n) {
        const DrawnText* d = HudFrames::find(t, "SET" + std::to_string(n));
        if (n < 3 || n > 8) {
            EXPECT_EQ(d, nullptr) << n;
            continue;
        }
        ASSERT_NE(d, nullptr) << n;
        EXPECT_FLOAT_EQ(d->x, 131);
        // Rows are 15.5 apart: SET8 is the sixth visible one, at 44 + 77.5 - 2.55 = 118.95.
        EXPECT_NEAR(d->top, 44 + 15.5f * (n - 3) - 3.4f * 0.75f, 1e-3f);
        EXPECT_EQ(d->colour, n == 8 ? kGold : kWhite);
    }
    expect_centred(t, "^", 346, 44, 0.5f, kGold);
    // SET9 is still below the window, so the down arrow shows together with the up arrow.
    expect_centred(t, "v", 346, 134, 0.5f, kGold);
    expect_centred(t, "ARMOR SETS", 241, 19, 0.9f, kWhite);
    expect_centred(t, "Enter  Equip", 424, 259, 0.6f, kWhite);
    ImVec2 min, max;
    ASSERT_TRUE(HudFrames::colour_box(kFrameShape, min, max));
    EXPECT_FLOAT_EQ(min.x, 982);
    // Element 1330 starts at x = 1330 and its triangle is 4 wide.
    EXPECT_FLOAT_EQ(max.x, 1334);
    // At the top only "v"; all rows and no arrows once the list is short.
    s.menu.selection = 0;
    const std::vector<DrawnText> top = s.draw();
    EXPECT_EQ(HudFrames::find(top, "^"), nullptr);
    EXPECT_NE(HudFrames::find(top, "v"), nullptr);
    EXPECT_NE(HudFrames::find(top, "SET6"), nullptr);
    EXPECT_EQ(HudFrames::find(top, "SET7"), nullptr);
}

TEST(PauseMenuDraw, ArmorSetDetailIsPagedEveryFourSeconds) {
    ArmorSets s;
    s.menu.selection = 0;
    struct Step { float dt; std::vector<std::string> shown; const char* indicator; };
    // Nine lines, five to a box: lines 1-5, 5-9 and 9, each for 4 seconds of ImGui time.
    for (const Step& step : {Step{1, {"Damage 0%", "L2", "L3", "L4", "L5"}, "1 / 3"},
                             Step{4, {"L5", "L6", "L7", "L8", "L9"}, "2 / 3"},
                             Step{4, {"L9"}, "3 / 3"},
                             Step{4, {"Damage 0%", "L2", "L3", "L4", "L5"}, "1 / 3"}}) {
        const std::vector<DrawnText> t = s.draw(false, step.dt);
        std::vector<std::string> shown;
        // The detail lines are recognised by their scale of 0.65, which sets them apart from the
        // rows at 0.75 and the indicator at 0.5.
        for (const DrawnText& d : t)
            if (std::abs(d.k - 0.65f) < 1e-4f) shown.push_back(d.text);
        EXPECT_EQ(shown, step.shown) << ImGui::GetTime();
        const DrawnText* d = HudFrames::find(t, step.indicator);
        ASSERT_NE(d, nullptr) << step.indicator;
        EXPECT_EQ(d->colour, kGold);
        EXPECT_NEAR(d->x, (896 - 5 * 7 * 0.5f) / 2, 1e-3f);
    }
    // A short detail text has one page and no indicator.
    s.text.languages[0].texts.back().text = "Short";
    const std::vector<DrawnText> t = s.draw(false, 4);
    EXPECT_EQ(HudFrames::find(t, "1 / 1"), nullptr);
    EXPECT_NE(HudFrames::find(t, "Short"), nullptr);
}

TEST(PauseMenuDraw, SkinsShowWhatIsWorn) {
    PauseScene s(kPauseLargeLayoutElements);
    s.menu.hud = &s.hud;
    s.menu.current_skin = 0;
    s.menu.push_page(PausePage::skins);
    for (std::uint32_t selection : {0u, 1u}) {
        s.menu.selection = selection;
        const std::vector<DrawnText> t = s.draw(true);
        const char* label = selection == 0 ? "Wear Current Armor" : "Hopper Vandrel";
        expect_centred(t, selection == 0 ? "Wearing" : "Not worn", 120.5f, 97, 0.8f, kWhite);
        expect_centred(t, "A  Wear", 424, 259, 0.6f, kWhite);
        expect_centred(t, "B  Back", 56, 259, 0.6f, kWhite);
        // The selected label twice: in its row, and large on the left.
        int gold = 0;
        for (const DrawnText& d : t)
            if (d.text == label && d.colour == kGold) ++gold;
        EXPECT_EQ(gold, 2) << label;
        const DrawnText* row = HudFrames::find(t, "Hopper Vandrel");
        ASSERT_NE(row, nullptr);
        EXPECT_FLOAT_EQ(row->x, 259);
        EXPECT_NEAR(row->top, 46 + 17.5f - 3.4f * 0.7f, 1e-3f);
    }
    // The current skin's square, beside row 0.
    ImVec2 min, max;
    // The last frame has row 1 selected, so this gold square marks the skin in use and not the
    // selection. Gold glyphs are textured and not counted.
    ASSERT_TRUE(HudFrames::colour_box(kGold, min, max));
    EXPECT_FLOAT_EQ(min.x, 249);
}

TEST(PauseMenuDraw, WeaponsListScrollsWithIconsMarksAndThePanel) {
    PauseScene s(1324, 1920, 1080);
    HudLayout& l = s.hud.layout;
    l.elements[764] = triangle_element(0, 0, kRowShape);
    l.elements[765] = triangle_element(0, 0, kHighlightShape);
    s.menu.hud = &s.hud;
    WeaponTables tables;
    tables.defs.resize(kWeaponSlots);
    for (std::uint32_t i = 0; i < kWeaponSlots; ++i) {
        tables.defs[i].name = "W" + std::to_string(i);
        // Ten slots are both owned and of kind 2, and these make up the ten rows of the page.
        tables.defs[i].kind = i < 10 ? 2 : 0;
        tables.defs[i].tiers.resize(1);
        // Icon 0 stands for none, which gives W5 a row without a picture. The others use icon 10 +
        // i, whose texture is 99 + 10 + i, the kFirstIconTexture + 9 + i looked up below.
        tables.defs[i].tiers[0].hud_icon = i == 5 ? 0 : 10 + i;
        s.world.weapon_owned[i] = i < 10;
    }
    s.world.weapon_tables = &tables;
    s.world.current_weapon = 4;
    s.menu.push_page(PausePage::weapons);
    s.menu.selection = 9;
    const std::vector<DrawnText> t = s.draw(true);
    const HudCanvas c = s.canvas();
    EXPECT_EQ(HudFrames::find(t, "W1"), nullptr);
    // Eight rows fit, so with row 9 selected the window starts at W2.
    for (int i = 2; i <= 9; ++i) {
        const DrawnText* d = HudFrames::find(t, "W" + std::to_string(i));
        ASSERT_NE(d, nullptr) << i;
        const float start = i == 5 ? 27 : 42;  // no icon, no room for one
        // The label is centred between start and 232. W9 has its middle at 137 and begins at
        // 131.4; W5 has it at 129.5 and begins at 123.9.
        EXPECT_NEAR(d->x, (start + 232 - 2 * 7 * 0.8f) / 2, 1e-3f) << i;
        EXPECT_EQ(d->colour, i == 9 ? kGold : kWhite);
        if (i != 5) {
            const std::vector<DrawnQuad> icon = HudFrames::quads(kFirstIconTexture + 9 + i);
            ASSERT_EQ(icon.size(), 1u) << i;
            EXPECT_NEAR(icon[0].min.x, c.offset_x + 20 * c.scale, 1e-3f);
            // Quads are in window pixels, unlike texts, hence the offset and scale. Rows are 30
            // units apart and the icon's top is 9 above the row's y, so W2's is at 21.
            EXPECT_NEAR(icon[0].min.y, c.offset_y + (30 + 30 * (i - 2) - 9) * c.scale, 1e-3f);
        }
    }
    expect_centred(t, "^", 127.5f, 13, 0.6f, kGold);
    EXPECT_EQ(HudFrames::find(t, "v"), nullptr);
    expect_centred(t, "WEAPONS", 241, -11, 0.9f, kWhite);
    EXPECT_NE(HudFrames::find(t, "A  Equip"), nullptr);
    ImVec2 min, max;
    // The current weapon's mark on row 4 (visible row 2).
    ASSERT_TRUE(HudFrames::colour_box(kGold, min, max));
    EXPECT_NEAR(min.x, c.offset_x + 236 * c.scale, 1e-3f);
    // Visible row 2 is at 30 + 2 * 30 = 90, and the mark begins 3 units above it.
    EXPECT_NEAR(min.y, c.offset_y + 87 * c.scale, 1e-3f);
    // The detail panel: gradient and an outline about scale pixels wide.
    ASSERT_TRUE(HudFrames::colour_box(0xbf7d6a4au, min, max));
    EXPECT_NEAR(min.x, c.offset_x + 252 * c.scale, 1e-3f);
    ASSERT_TRUE(HudFrames::colour_box(0xff00c0ccu, min, max));
    EXPECT_NEAR(max.x - min.x, 216 * c.scale, c.scale);  // ImGui strokes half a pixel inside
    // The row shape on every visible row; the highlight on the selected one only.
    int rows = 0;
    for (const ImDrawVert& v : HudFrames::drawn().VtxBuffer) rows += v.col == kRowShape;
    // Each row shape is a triangle with three vertices of its own, so eight rows make 24.
    EXPECT_EQ(rows, 8 * 3);
    ASSERT_TRUE(HudFrames::colour_box(kHighlightShape, min, max));
    EXPECT_NEAR(min.x, c.offset_x + 128 * c.scale, 1e-3f);
    // The selected row is the eighth visible one: 30 + 7 * 30 = 240.
    EXPECT_NEAR(min.y, c.offset_y + 240 * c.scale, 1e-3f);

    // A disabled row.
    s.world.weapon_tables = nullptr;
    // Selection is still 9 while the page now has a single row, so it is brought back into range
    // before drawing.
    s.menu.clamp_selection(s.world, s.text);
    const std::vector<DrawnText> shown = s.draw();
    const DrawnText* none = HudFrames::find(shown, "none");
    ASSERT_NE(none, nullptr);
    // The row is selected, yet the disabled colour takes precedence over gold.
    EXPECT_EQ(none->colour, kDisabled);
}

}  // namespace
}  // namespace pel::test
