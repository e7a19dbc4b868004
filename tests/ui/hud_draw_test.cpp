// The HUD canvas and the in-game HUD, drawn into a Dear ImGui context without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formats/weapon_tables.h"
#include "tests/ui/hud_frames.h"
#include "ui/hud_draw.h"
#include "ui/pause_menu.h"
#include "world/world.h"

namespace pel::test {
namespace {

// Packed as alpha, blue, green, red from the high byte down, so red is the low byte. Each test
// colour marks the vertices of one shape or text.
constexpr std::uint32_t kRed = 0xff0000ffu, kGreen = 0xff00ff00u, kBlue = 0xffff0000u;

// The x positions (virtual units) of every vertex of a colour, without repeats.
std::vector<float> xs_of(const HudCanvas& c, std::uint32_t colour) {
    // Undoes the canvas offset and scale, then rounds to a thousandth of a unit. Without the
    // rounding, float error would keep equal positions apart in the set and break the exact
    // comparisons with whole numbers.
    std::set<float> xs;
    for (const ImDrawVert& v : HudFrames::drawn().VtxBuffer)
        if (v.col == colour) xs.insert(std::round((v.pos.x - c.offset_x) / c.scale * 1000.0f) / 1000.0f);
    return {xs.begin(), xs.end()};
}

TEST(HudCanvas, ScaleAndOffsetsOfBothVirtualScreens) {
    // The virtual screen is 480 x 272 and the smaller of the two window ratios sets the HUD scale.
    // At 1920 x 1080 that is 1080 / 272 = 3.97, and the spare width (1920 - 1905.88) / 2 = 7.06
    // goes to each side. At 960 x 1080 it is 960 / 480 = 2, and the spare height stays below, as
    // offset_y is 0. The pause screen is smaller and centred both ways: (1080 - 272 * 3.3129) / 2
    // = 89.45.
    struct Case { float w, h; bool pause; float scale, offset_x, offset_y; };
    const HudAssets hud = test_hud(blank_layout(80));
    for (const Case& c : {Case{1920, 1080, false, 1080.0f / 272, 7.0588f, 0},
                          Case{960, 1080, false, 2, 0, 0},
                          Case{1920, 1080, true, 3.3129f, 164.9f, 89.45f}}) {
        HudFrames f(c.w, c.h);
        f.frame([&] {
            const HudCanvas canvas = c.pause ? HudCanvas::pause_screen(hud, &hud.layout) : HudCanvas::hud_screen(hud);
            EXPECT_NEAR(canvas.scale, c.scale, 1e-4f) << c.w << "x" << c.h;
            EXPECT_NEAR(canvas.offset_x, c.offset_x, 0.05f);
            EXPECT_NEAR(canvas.offset_y, c.offset_y, 0.05f);
        });
    }
}

TEST(HudCanvas, BarsFillTheirSegmentsUpToTheFraction) {
    HudLayout layout = blank_layout(80);
    layout.elements[5] = box_element(10, 10, 110, 20);
    const HudAssets hud = test_hud(layout);
    HudFrames f(480, 272);  // scale 1
    // The box is 100 units wide and each segment gives up its last unit as a gap. With 4 segments
    // of 25, a fraction of 0.6 ends at 70: two full segments, 10 to 34 and 35 to 59, then a part
    // from 60 to 69. A zero fraction or zero segments gives no fill.
    struct Case { float fraction; std::uint32_t segments; std::vector<float> xs; };
    for (const Case& c : {Case{0.5f, 4, {10, 34, 35, 59}},
                          Case{0.6f, 4, {10, 34, 35, 59, 60, 69}},
                          Case{1.0f, 1, {10, 109}},
                          Case{2.0f, 2, {10, 59, 60, 109}},  // clamped to 1
                          Case{0.0f, 1, {}},
                          Case{0.5f, 0, {}}}) {
        f.frame([&] {
            const HudCanvas canvas = HudCanvas::hud_screen(hud);
            canvas.draw_bar(5, c.fraction, c.segments, kRed, kGreen);
            EXPECT_EQ(xs_of(canvas, kRed), c.xs) << c.fraction << " / " << c.segments;
            EXPECT_EQ(xs_of(canvas, kGreen), c.xs);  // the bottom corners
            // The backing reaches one unit past the box on both sides and the black frame matches
            // the box. Both are drawn even when the bar has no fill.
            EXPECT_EQ(xs_of(canvas, 0xa0202020u), (std::vector<float>{9, 111}));
            EXPECT_EQ(xs_of(canvas, 0xff000000u), (std::vector<float>{10, 110}));
            ImVec2 min, max;
            if (!c.xs.empty()) {
                // A bar without fill has no red vertices, so there is no box to measure.
                ASSERT_TRUE(HudFrames::colour_box(kRed, min, max));
                EXPECT_FLOAT_EQ(min.y, 10);  // the top colour stays at the top edge
                EXPECT_FLOAT_EQ(max.y, 10);
            }
        });
    }
}

TEST(HudCanvas, TextsPlacedAlignedAndFitted) {
    const HudAssets hud = test_hud(blank_layout(80));
    HudFrames f(480, 272);
    f.frame([&] {
        const HudCanvas c = HudCanvas::hud_screen(hud);
        c.draw_text("12", 100, 50, false);
        // With true the text ends at x instead of starting there: three glyphs of 7 units at 0.75
        // are 15.75 wide, so it starts at 84.25.
        c.draw_text("345", 100, 80, true);
        c.draw_text_scaled("ab", 10, 20, 2.0f, kBlue);
        c.draw_text_fit("wide text", 0, 0, 40, 10, 1.0f, kRed);  // 63 wide at 1: shrunk to fit 36
        c.draw_text_fit("ok", 0, 100, 40, 110, 1.0f, kGreen);
        EXPECT_FLOAT_EQ(c.text_width("345", 0.75f), 15.75f);
        const std::vector<DrawnText> t = HudFrames::texts(c);
        ASSERT_EQ(t.size(), 5u);
        const DrawnText* a = HudFrames::find(t, "12");
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a->x, 100);
        EXPECT_FLOAT_EQ(a->top, 50 - 11.25f);  // glyph top y + (v - 15) * 0.75
        EXPECT_FLOAT_EQ(a->k, 0.75f);
        EXPECT_EQ(a->colour, 0xffffffffu);
        const DrawnText* b = HudFrames::find(t, "345");
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->x, 100 - 15.75f);
        const DrawnText* s = HudFrames::find(t, "ab");
        ASSERT_NE(s, nullptr);
        // Scaled text sits 3.4 units times its scale above the given y, here 3.4 * 2 = 6.8.
        EXPECT_NEAR(s->top, 20 - 6.8f, 1e-4f);
        EXPECT_EQ(s->colour, kBlue);
        const DrawnText* w = HudFrames::find(t, "wide text");
        ASSERT_NE(w, nullptr);
        // Nine glyphs of 7 units are 63 wide, and the box of 40 leaves 36 after a margin of 2 on
        // each side. The text is then centred in both directions with the reduced scale.
        const float k = 36.0f / 63.0f;
        EXPECT_NEAR(w->k, k, 1e-4f);
        EXPECT_NEAR(w->x, (40 - 63 * k) / 2, 1e-3f);
        EXPECT_NEAR(w->top, (10 - 15 * k) / 2 - 3.4f * k, 1e-3f);
        const DrawnText* o = HudFrames::find(t, "ok");
        ASSERT_NE(o, nullptr);
        // At 14 units the text already fits, so it keeps the requested scale and is only centred,
        // starting at 13.
        EXPECT_FLOAT_EQ(o->k, 1.0f);
        EXPECT_FLOAT_EQ(o->x, (40 - 14) / 2.0f);
        // A glyph's texture rectangle: its 16 x 16 cell, w x 15 texels of it.
        const DrawnQuad q = HudFrames::quads(kTypefaceTexture)[0];  // '1' = 0x31: column 1, row 3
        // The texture is 256 texels a side. The glyph covers u 16 to 22, 6 texels and so one less
        // than its advance of 7, and v 48 to 63.
        EXPECT_FLOAT_EQ(q.uv_min.x, 16.0f / 256);
        EXPECT_FLOAT_EQ(q.uv_min.y, 48.0f / 256);
        EXPECT_FLOAT_EQ(q.uv_max.x, 22.0f / 256);
        EXPECT_FLOAT_EQ(q.uv_max.y, 63.0f / 256);
    });
}

TEST(HudCanvas, WrappedTextBreaksCountsSkipsAndClips) {
    const HudAssets hud = test_hud(blank_layout(80));
    HudFrames f(480, 272);
    struct Line { const char* text; float y; };
    // skip is the number of leading lines left out, and count is the expected return value. That
    // value covers the whole text, with skipped and clipped lines included but empty paragraphs
    // left out, so it does not have to equal the number of lines drawn.
    struct Case { const char* text; float x1, y1; std::uint32_t skip, count; std::vector<Line> lines; };
    // Glyphs advance 7 units at scale 1; lines are 17 apart.
    for (const Case& c : {
             // "aaa bbb" is 7 glyphs, 49 units: it fits a width of 50 but not the 48 of the next
             // case, which breaks after each word.
             Case{"aaa bbb ccc", 50, 200, 0, 2, {{"aaa bbb", 0}, {"ccc", 17}}},
             Case{"aaa bbb ccc", 48, 200, 0, 3, {{"aaa", 0}, {"bbb", 17}, {"ccc", 34}}},
             Case{"abcdefghij xy", 30, 200, 0, 2, {{"abcdefghij", 0}, {"xy", 17}}},  // one word wider than the box
             Case{"abcdefghij", 30, 200, 0, 1, {{"abcdefghij", 0}}},
             Case{"a\n\nb", 50, 200, 0, 2, {{"a", 0}, {"b", 25.5f}}},  // an empty paragraph: half a line
             Case{"a\nb\nc", 50, 200, 1, 3, {{"b", 0}, {"c", 17}}},
             Case{"a\n\nb\nc", 50, 200, 2, 3, {{"c", 0}}},  // no half line before the skip is done
             Case{"a\n\nb\nc", 50, 200, 1, 3, {{"b", 8.5f}, {"c", 25.5f}}},
             Case{"a b c", 50, 30, 0, 1, {{"a b c", 0}}},
             Case{"aaaaaa bbbbbb", 50, 30, 0, 2, {{"aaaaaa", 0}}},  // the second line passes the bottom
         }) {
        f.frame([&] {
            const HudCanvas canvas = HudCanvas::hud_screen(hud);
            EXPECT_EQ(canvas.draw_wrapped_text(c.text, 0, 0, c.x1, c.y1, 1.0f, c.skip), c.count) << c.text;
            const std::vector<DrawnText> t = HudFrames::texts(canvas);
            ASSERT_EQ(t.size(), c.lines.size()) << c.text;
            // Compares by index, so the lines also have to be drawn from top to bottom.
            for (std::size_t i = 0; i < t.size(); ++i) {
                EXPECT_EQ(t[i].text, c.lines[i].text) << c.text;
                EXPECT_NEAR(t[i].top, c.lines[i].y - 3.4f, 1e-4f) << c.text;
                EXPECT_FLOAT_EQ(t[i].x, 0);
            }
        });
    }
}

TEST(HudCanvas, IconsShapesAndSpritesAndWhatTheyLack) {
    HudLayout layout = blank_layout(80);
    // The shape is placed at (100, 50) with an offset of (90, 40), which is subtracted when it is
    // drawn.
    layout.elements[10] = triangle_element(100, 50, kRed, 90, 40);  // own shape at (10, 10) from its offset
    layout.elements[11].type = kHudElementReference;
    layout.elements[11].reference = 10;
    layout.elements[11].offset_x = 5;
    layout.elements[11].offset_y = 7;
    layout.elements[12] = box_element(0, 0, 1, 1);
    const HudAssets hud = test_hud(layout, 96);
    HudFrames f(480, 272);
    f.frame([&] {
        const HudCanvas c = HudCanvas::hud_screen(hud);
        // Icon numbers start at 1 and 96 icons are loaded, so 0 means none and 97 is the first one
        // past the end.
        for (std::uint32_t icon : {0u, 97u, 1000u}) c.draw_texture(icon, 50, 50, 10, 10);
        c.draw_texture(96, 50, 60, 10, 20);
        c.draw_element(12, 0, 0);   // a box has no shape
        c.draw_element(500, 0, 0);  // beyond the layout
        c.draw_sprite(HudRef{0, 0, 30, 30});
        // One textured quad has 4 vertices, so a larger count would mean that one of the calls
        // above drew something it lacked.
        EXPECT_EQ(HudFrames::drawn().VtxBuffer.Size, 4);  // the one icon
        const std::vector<DrawnQuad> icon = HudFrames::quads(kFirstIconTexture + 95);
        ASSERT_EQ(icon.size(), 1u);
        // The position is the centre of the icon: 10 x 20 around (50, 60) spans 45 to 55 and 50 to
        // 70.
        EXPECT_FLOAT_EQ(icon[0].min.x, 45);
        EXPECT_FLOAT_EQ(icon[0].min.y, 50);
        EXPECT_FLOAT_EQ(icon[0].max.x, 55);
        EXPECT_FLOAT_EQ(icon[0].max.y, 70);
        EXPECT_FLOAT_EQ(icon[0].uv_max.x, 1);
        EXPECT_FLOAT_EQ(icon[0].uv_max.y, 1);
    });
    struct Case { HudRef ref; float x, y; };
    // Element 11 has no shape and points to 10, so the offsets of both add up: x is 100 + 5 - 90 =
    // 15 and y is 50 + 7 - 40 = 17. The other two rows draw element 10 from its own (10, 10),
    // moved by (30, 30) to (40, 40).
    for (const Case& s : {Case{HudRef{11, 0, 0, 0}, 100 + 5 - 90, 50 + 7 - 40},  // through the chain
                          Case{HudRef{0, 10, 30, 30}, 40, 40},                    // own shape moved
                          Case{HudRef{500, 10, 30, 30}, 40, 40}}) {               // unresolved: the element
        f.frame([&] {
            const HudCanvas c = HudCanvas::hud_screen(hud);
            c.draw_sprite(s.ref);
            ImVec2 min, max;
            ASSERT_TRUE(HudFrames::colour_box(kRed, min, max));
            EXPECT_FLOAT_EQ(min.x, s.x);
            EXPECT_FLOAT_EQ(min.y, s.y);
        });
    }
    // Icons loaded but not uploaded are missing too.
    HudAssets bare = hud;
    // The icon number stays valid, so the draw has to check the uploaded textures as well.
    bare.icon_textures.clear();
    f.frame([&] {
        HudCanvas::hud_screen(bare).draw_texture(1, 50, 50, 10, 10);
        EXPECT_EQ(HudFrames::drawn().VtxBuffer.Size, 0);
    });
}

// The layout and world shared by the HudDraw tests, each of which builds its own copy and may
// change it. Every used screen holds one triangle in a colour of its own, so a colour found among
// the vertices tells which screen was drawn. Element 71 is the frame of the other bar, 72 the
// health bar and 73 the box of the health text.
struct HudScene {
    HudAssets hud;
    World world;
    HudScene() {
        HudLayout l = blank_layout(80);
        l.elements[1] = triangle_element(0, 0, kRed);
        l.elements[2] = triangle_element(10, 0, kGreen);
        l.elements[3] = triangle_element(20, 0, kBlue);
        l.elements[4] = triangle_element(30, 0, 0xff123456u);
        l.elements[71] = box_element(52, 26, 140, 32);
        l.elements[72] = box_element(180, 10, 300, 20);
        l.elements[73] = box_element(180, 10, 300, 26);
        l.screens[7] = {1};
        l.screens[17] = {2};
        l.screens[15] = {3};
        l.screens[3] = {4};
        hud = test_hud(l);
        world.bolts = 1234;
        world.ammo = 12;
        world.ammo_capacity = 40;
        world.health = 5;
        world.max_health = 10;
    }
};

TEST(HudDraw, ScreensIconsCountersAndBarsAt1080p) {
    HudScene s;
    HudFrames f(1920, 1080);
    f.frame([&] { draw_hud(s.hud, s.world); });
    // Built again after the frame to get the same scale and offsets, which turn the expected
    // virtual units into pixels.
    const HudCanvas c = HudCanvas::hud_screen(s.hud);
    // Screens 7, 17 and 15 in that order.
    const ImVector<ImDrawVert>& v = HudFrames::drawn().VtxBuffer;
    // Keeps one entry per run of a colour and passes over vertices of other colours, so a screen
    // drawn twice or out of order changes the list.
    std::vector<std::uint32_t> order;
    for (const ImDrawVert& x : v)
        if ((x.col == kRed || x.col == kGreen || x.col == kBlue) && (order.empty() || order.back() != x.col))
            order.push_back(x.col);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{kRed, kGreen, kBlue}));
    ImVec2 min, max;
    // Screen 3 is in the layout but does not belong to the normal HUD.
    EXPECT_FALSE(HudFrames::colour_box(0xff123456u, min, max));

    // The bolt icon 7 and the default weapon icon 94.
    const std::vector<DrawnQuad> bolt = HudFrames::quads(kFirstIconTexture + 6);
    // Textures count from 0 and icons from 1, so icon 7 is found at offset 6.
    ASSERT_EQ(bolt.size(), 1u);
    EXPECT_NEAR(bolt[0].min.x, c.offset_x + 444 * c.scale, 1e-3f);
    EXPECT_NEAR(bolt[0].max.y, 29 * c.scale, 1e-3f);
    // No weapon tables are bound in this scene, which is why the default icon shows.
    const std::vector<DrawnQuad> weapon = HudFrames::quads(kFirstIconTexture + 93);
    ASSERT_EQ(weapon.size(), 1u);
    EXPECT_NEAR(weapon[0].min.x, c.offset_x + 11 * c.scale, 1e-3f);
    EXPECT_NEAR(weapon[0].max.x, c.offset_x + 33 * c.scale, 1e-3f);
    EXPECT_NEAR(weapon[0].min.y, 7 * c.scale, 1e-3f);

    const std::vector<DrawnText> t = HudFrames::texts(c);
    struct Expected { const char* text; float x; float y; };
    // Glyphs advance 7 * 0.75 = 5.25 units. The bolts end at 432, so "1234" starts at 411; the
    // ammo starts at 52; the health text is centred between 180 and 300 and starts at 229.5.
    for (const Expected& e : {Expected{"1234", 432 - 4 * 5.25f, 16}, Expected{"12/40", 52, 16},
                              Expected{"5/10", (180 + 300 - 4 * 5.25f) / 2, 18}}) {
        const DrawnText* d = HudFrames::find(t, e.text);
        ASSERT_NE(d, nullptr) << e.text;
        EXPECT_NEAR(d->x, e.x, 1e-3f) << e.text;
        EXPECT_NEAR(d->top, e.y - 11.25f, 1e-3f) << e.text;
    }
    // The health bar half full in its colours; the other bar only its frame.
    EXPECT_EQ(xs_of(c, 0xff09a5d0u), (std::vector<float>{180, 239}));
    EXPECT_EQ(xs_of(c, 0xff1c35ffu), (std::vector<float>{180, 239}));
    EXPECT_TRUE(xs_of(c, 0xffffff80u).empty());
    ASSERT_TRUE(HudFrames::colour_box(0xff000000u, min, max));
    // 52 is the left edge of element 71, while the health bar starts at 180, so this proves that
    // the other bar's frame was drawn.
    EXPECT_NEAR(min.x, c.offset_x + 52 * c.scale, 1e-3f);
}

TEST(HudDraw, WeaponIconFromTheTierAndHealthOverZeroMaximum) {
    HudScene s;
    WeaponTables tables;
    tables.defs.resize(kWeaponSlots);
    // Each weapon needs at least one tier, since weapon_tier holds an index into this list.
    for (WeaponDef& d : tables.defs) d.tiers.resize(1);
    tables.defs[0].tiers[0].hud_icon = 12;
    s.world.bind_weapons(&tables, 0, false);
    s.world.current_weapon = 0;
    s.world.weapon_tier[0] = 0;
    // Without a current tier the HUD would show the default icon, and the checks below would not
    // test the tier's icon.
    ASSERT_NE(s.world.current_weapon_tier(), nullptr);
    s.world.max_health = 0;
    s.world.health = 1;
    HudFrames f(480, 272);
    f.frame([&] { draw_hud(s.hud, s.world); });
    EXPECT_EQ(HudFrames::quads(kFirstIconTexture + 11).size(), 1u);
    EXPECT_TRUE(HudFrames::quads(kFirstIconTexture + 93).empty());
    const HudCanvas c = HudCanvas::hud_screen(s.hud);
    EXPECT_EQ(xs_of(c, 0xff09a5d0u), (std::vector<float>{180, 299}));  // 1 / max(0, 1), clamped
    // The text shows the maximum as it is; only the bar's divisor is raised to 1.
    EXPECT_NE(HudFrames::find(HudFrames::texts(c), "1/0"), nullptr);
}

TEST(HudDraw, PreviewScreenAndLayoutsTooShortDrawNothingOfWhatTheyLack) {
    HudScene s;
    HudFrames f(480, 272);
    s.hud.preview_screen = 3;
    f.frame([&] { draw_hud(s.hud, s.world); });
    ImVec2 min, max;
    EXPECT_TRUE(HudFrames::colour_box(0xff123456u, min, max));
    EXPECT_FALSE(HudFrames::colour_box(kRed, min, max));  // only that screen
    // The counters and bars go as well, since a preview replaces the whole HUD.
    s.hud.preview_screen = 20;  // beyond the layout: nothing at all
    f.frame([&] { draw_hud(s.hud, s.world); });
    EXPECT_EQ(HudFrames::drawn().VtxBuffer.Size, 0);

    // A layout ending before the bars and the health box: the rest is drawn.
    s.hud.preview_screen = -1;
    // Keeps elements 0 to 71 and screens 0 to 15. Screens 7 and 15 and the first bar's frame
    // survive, while screen 17, the health bar and the health text box are cut off.
    s.hud.layout.elements.resize(72);
    s.hud.layout.screens.resize(16);
    f.frame([&] { draw_hud(s.hud, s.world); });
    const HudCanvas c = HudCanvas::hud_screen(s.hud);
    EXPECT_TRUE(xs_of(c, 0xff09a5d0u).empty());
    EXPECT_FALSE(xs_of(c, 0xff000000u).empty());  // element 71's frame
    EXPECT_FALSE(HudFrames::colour_box(kGreen, min, max));  // screen 17 is gone
    const std::vector<DrawnText> t = HudFrames::texts(c);
    EXPECT_NE(HudFrames::find(t, "1234"), nullptr);
    EXPECT_EQ(HudFrames::find(t, "5/10"), nullptr);

    // Element 1179 of a screen is never drawn.
    s.hud.layout = blank_layout(1200);
    // The layout has 1200 elements and this one has a visible shape, so it is left out because of
    // its number and not for lying out of range. Previewing screen 0 keeps the counters from
    // adding vertices.
    s.hud.layout.elements[1179] = triangle_element(0, 0, kRed);
    s.hud.layout.screens[0] = {1179};
    s.hud.preview_screen = 0;
    f.frame([&] { draw_hud(s.hud, s.world); });
    EXPECT_EQ(HudFrames::drawn().VtxBuffer.Size, 0);
}

}  // namespace
}  // namespace pel::test
