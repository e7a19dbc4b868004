// The demo disc's settings pages in a window: the rows stand on the disc's layout and
// draw their values in the value boxes the layout gives them, and a change shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "authoring/demo_hud.h"
#include "authoring/demo_typeface.h"
#include "input/pad_state.h"
#include "tests/ui/pause_page.h"
#include "tests/window/window_test_support.h"

namespace pel {
namespace {

// The pause canvas at 1920 x 1080: scale 1080 / 326, the 480-unit band centred, y = 0 at 27 units.
constexpr double kScale = 1080.0 / 326.0;
constexpr double kOffsetX = (1920.0 - 480.0 * kScale) / 2.0, kOffsetY = 27.0 * kScale;
double px_of(double x) { return kOffsetX + x * kScale; }
double py_of(double y) { return kOffsetY + y * kScale; }

// The pixel box of the pixels that pass within the units x0..x1, y0..y1 (pixel_box).
template <typename Test>
std::array<int, 4> box_of(const Bmp& b, double x0, double x1, double y0, double y1, Test test) {
    const auto up = [](double p) { return static_cast<int>(std::ceil(p)); };
    return pixel_box(b, static_cast<int>(px_of(x0)), static_cast<int>(py_of(y0)), up(px_of(x1)), up(py_of(y1)), test);
}

// The first and last pixel column of a pixel near the colour within the units x0..x1, y0..y1; -1 without one.
std::array<int, 2> extent_of(const Bmp& b, const Rgb& colour, double x0, double x1, double y0, double y1) {
    const std::array<int, 4> box = box_of(b, x0, x1, y0, y1, [&](const Rgb& c) { return distance(c, colour) <= 40; });
    return {box[0], box[2]};
}

// A text at scale k: its width as the canvas measures it (each glyph's width plus one texel),
// and the units from its start to its first opaque texel and past its last.
struct Ink {
    double width = 0, first = -1, last = 0;
};

Ink ink_of(const std::string& text, double k) {
    const authoring::DemoTypeface& face = authoring::demo_typeface();
    Ink ink;
    double pen = 0;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        const int w = face.metrics[4 * c + 2];
        for (int tx = 0; tx < w; ++tx)
            for (int ty = 0; ty < 15; ++ty) {
                const std::uint8_t level = face.levels[std::size_t(16 * (c / 16) + ty) * 256 + 16 * (c % 16) + tx];
                if (authoring::typeface_level_alpha(level) < 128) continue;
                if (ink.first < 0) ink.first = (pen + tx) * k;
                ink.last = std::max(ink.last, (pen + tx + 1) * k);
            }
        pen += w + 1;
    }
    ink.width = pen * k;
    return ink;
}

const Rgb kGold = {0xd0, 0xa5, 0x09}, kWhite = {255, 255, 255};
constexpr double kValueLeft = authoring::kDemoPauseValueLeft, kValueRight = authoring::kDemoPauseValueRight;

// The fill (x0 + 1, cy - 2)-(x0 + 1 + (x1 - x0 - 2) * value, cy + 2), cy the middle of the row's value box.
void expect_slider(const Bmp& b, std::uint32_t row, double value, const Rgb& colour) {
    const double cy = authoring::demo_pause_row_y(row);
    const std::array<int, 2> fill = extent_of(b, colour, kValueLeft, kValueRight, cy - 0.5, cy + 0.5);
    EXPECT_NEAR(fill[0], px_of(kValueLeft + 1), 1.5) << "row " << row << " at " << value;
    EXPECT_NEAR(fill[1] + 1, px_of(kValueLeft + 1 + (kValueRight - kValueLeft - 2) * value), 1.5)
        << "row " << row << " at " << value;
}

// The width of a texel of the text at scale 0.9, in pixels.
constexpr double kTexel = 0.9 * kScale;

// The text fitted into the box x0..x1 round y at scale 0.9, less when it is wider than the box
// less 4 units, and centred: the ink seen is centred where the glyphs' ink is, within one and a half
// texels, and as wide within three (a glyph's thinnest and roundest edges do not reach the full
// colour). Returns the width seen.
double expect_fitted_text(const Bmp& b, double x0, double x1, double y, const std::string& text, const Rgb& colour) {
    const double room = x1 - x0 - 4, wide = ink_of(text, 0.9).width;
    const Ink ink = ink_of(text, wide > room ? 0.9 * room / wide : 0.9);
    const double start = (x0 + x1 - ink.width) / 2;
    const std::array<int, 2> seen = extent_of(b, colour, x0, x1, y - 8, y + 8);
    EXPECT_NEAR((seen[0] + seen[1] + 1) / 2.0, px_of(start + (ink.first + ink.last) / 2), 1.5 * kTexel)
        << text << " at " << y;
    EXPECT_NEAR(seen[1] + 1 - seen[0], (ink.last - ink.first) * kScale, 3 * kTexel) << text << " at " << y;
    return seen[1] + 1 - seen[0];
}

// A value in the row's value box.
double expect_value(const Bmp& b, std::uint32_t row, const std::string& text, const Rgb& colour) {
    return expect_fitted_text(b, kValueLeft, kValueRight, authoring::demo_pause_row_y(row), text, colour);
}

// The row's value changed from one text to the other: the ink seen grows or shrinks as the glyphs' does.
void expect_value_change(const Bmp& before, const Bmp& after, std::uint32_t row, const std::string& from,
                         const std::string& to, const Rgb& colour) {
    const double grown = expect_value(after, row, to, colour) - expect_value(before, row, from, colour);
    const Ink a = ink_of(from, 0.9), b = ink_of(to, 0.9);
    EXPECT_NEAR(grown, ((b.last - b.first) - (a.last - a.first)) * kScale, 1.5 * kTexel) << from << " to " << to;
}

// The selected row's highlight is centred on its label box, (x0, y - 6)-(x1, y + 6), within 2 pixels.
// It is told from the row piece under it by its blue; the search stays on the row piece.
void expect_highlight_on(const Bmp& b, double x0, double x1, double y) {
    const std::array<int, 4> h =
        box_of(b, x0 + 2, x1 - 2, y - 12, y + 12, [](const Rgb& c) { return c[2] - c[0] > 90; });
    ASSERT_GE(h[0], 0) << "at " << y;
    EXPECT_NEAR((h[0] + h[2] + 1) / 2.0, px_of((x0 + x1) / 2.0), 2.0) << "at " << y;
    EXPECT_NEAR((h[1] + h[3] + 1) / 2.0, py_of(y), 2.0) << "at " << y;
}

void expect_highlight_on_label(const Bmp& b, std::uint32_t row) {
    expect_highlight_on(b, 79, 283, authoring::demo_pause_row_y(row));
}

// The header and footer frames stand round the title and the hints, at (240, top) and (240, bottom),
// and no pixel of theirs lies where the texts are drawn.
void expect_frames_clear_of_texts(const Bmp& b, double top, double bottom) {
    const Rgb frame = rgb_of(authoring::kDemoPauseFrame);
    const auto is_frame = [&](const Rgb& c) { return distance(c, frame) <= 30; };
    for (const double y : {top, bottom}) {
        EXPECT_TRUE(is_frame(b.at(std::uint32_t(px_of(240)), std::uint32_t(py_of(y - 9.5))))) << y;
        EXPECT_TRUE(is_frame(b.at(std::uint32_t(px_of(240)), std::uint32_t(py_of(y + 9.5))))) << y;
        EXPECT_LT(box_of(b, 14, 468, y - 7, y + 7, is_frame)[0], 0) << "a frame under the texts at " << y;
    }
}

struct PauseSettingsWindow : ::testing::Test {
    DemoWindowSession run;
    tools::WindowSession& w = run.w;

    // Paused at 1920 x 1080.
    void SetUp() override {
        ASSERT_TRUE(w.start(run.disc, {1920, 1080, 60, false})) << w.error;
        w.s.screens.handle_input(kPadStart);
        frame_of("paused.bmp");
        ASSERT_EQ(w.s.screens.screen, FrontendScreen::pause);
    }
    void press(std::initializer_list<std::uint32_t> buttons) {
        for (const std::uint32_t b : buttons) w.s.pause_menu.handle_input(b, w.s.world, w.s.frontend.text);
    }
    std::uint32_t selected_id() {
        const std::vector<PauseMenuItem> rows = test::page_rows(w.s.pause_menu, w.s.world, w.s.frontend.text);
        return w.s.pause_menu.selection < rows.size() ? rows[w.s.pause_menu.selection].id : 0u;
    }
    Bmp frame_of(const std::string& name) { return run.frame_of(name); }
};

TEST_F(PauseSettingsWindow, DemoPagesDrawSlidersAndValuesInTheirValueBoxes) {
    PauseMenu& menu = w.s.pause_menu;

    // AUDIO VISUAL SETTINGS (OPTIONS, its second enabled row), its rows in the order of their label boxes:
    // Subtitles, Music Volume, Effects Volume. Music Volume selected at 7, then Subtitles turned
    // off and music down by 3.
    press({kPadDown, kPadDown, kPadDown, kPadDown, kPadA, kPadDown, kPadA, kPadDown});
    ASSERT_EQ(menu.page, PausePage::audio_visual);
    ASSERT_EQ(menu.options.music, 7);
    const Bmp audio = frame_of("audio.bmp");
    press({kPadUp, kPadA, kPadDown, kPadLeft, kPadLeft, kPadLeft});
    ASSERT_EQ(menu.options.music, 4);
    const Bmp changed = frame_of("audio_changed.bmp");
    ASSERT_EQ(audio.width, 1920u);
    ASSERT_EQ(changed.width, 1920u);
    expect_slider(audio, 1, 0.7, kGold);
    expect_slider(changed, 1, 0.4, kGold);
    expect_slider(audio, 2, 0.9, kWhite);  // effects, not selected
    expect_slider(changed, 2, 0.9, kWhite);
    expect_value_change(audio, changed, 0, "On", "Off", kWhite);
    expect_highlight_on_label(audio, 1);
    expect_frames_clear_of_texts(audio, -11, 274);

    // CAMERA & CONTROLS (the first enabled row of OPTIONS): its first row is the page's own item, disabled;
    // Camera Left/Right, the first enabled row, is selected, and Right inverts it.
    press({kPadB, kPadUp, kPadA});
    ASSERT_EQ(menu.page, PausePage::camera_controls);
    const Bmp camera = frame_of("camera.bmp");
    press({kPadRight});
    ASSERT_TRUE(menu.options.invert_x);
    const Bmp inverted = frame_of("inverted.bmp");
    expect_value_change(camera, inverted, 1, "Normal", "Inverted", kGold);
    expect_value_change(camera, inverted, 2, "Normal", "Normal", kWhite);  // Camera Up/Down
    expect_highlight_on_label(camera, 1);
    expect_frames_clear_of_texts(camera, -4, 282);

    // GRAPHICS (the last row of OPTIONS): Frame cap, selected, from 60 to 120; V-sync stays.
    press({kPadB});
    for (int i = 0; i < 8 && selected_id() != 100000; ++i) press({kPadDown});
    press({kPadA, kPadDown});
    ASSERT_EQ(menu.page, PausePage::graphics);
    ASSERT_EQ(menu.graphics.fps, 60u);
    const Bmp graphics = frame_of("graphics.bmp");
    press({kPadRight});
    ASSERT_EQ(menu.graphics.fps, 120u);
    const Bmp capped = frame_of("capped.bmp");
    expect_value_change(graphics, capped, 1, "60", "120", kGold);
    expect_value_change(graphics, capped, 2, menu.graphics.vsync ? "On" : "Off", menu.graphics.vsync ? "On" : "Off",
                        kWhite);
    expect_highlight_on_label(graphics, 1);
    expect_frames_clear_of_texts(graphics, -11, 274);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// OPTIONS on the disc's layout: its own item at the top, its rows and GRAPHICS under it,
// each label fitted and centred in its label box (137, y - 6)-(341, y + 6) and the selected row's
// highlight on it; GRAPHICS at the y of element 898.
TEST_F(PauseSettingsWindow, OptionsRowsStandWhereTheDiscsElementsPlaceThem) {
    PauseMenu& menu = w.s.pause_menu;
    press({kPadDown, kPadDown, kPadDown, kPadDown, kPadA});
    ASSERT_EQ(menu.page, PausePage::options);
    press({0});  // the selection moves off the page's own item
    ASSERT_EQ(selected_id(), 475u);
    const Bmp options = frame_of("options.bmp");
    ASSERT_EQ(options.width, 1920u);
    struct Row { const char* label; const Rgb& colour; };
    const Row rows[] = {{"CAMERA & CONTROLS", kGold}, {"AUDIO VISUAL SETTINGS", kWhite}, {"QUIT", kWhite},
                        {"GRAPHICS", kWhite}};
    for (std::uint32_t i = 0; i < std::size(rows); ++i)
        expect_fitted_text(options, 137, 341, authoring::demo_options_row_y(i + 1), rows[i].label, rows[i].colour);
    expect_highlight_on(options, 137, 341, authoring::demo_options_row_y(1));

    for (int i = 0; i < 8 && selected_id() != 100000; ++i) press({kPadDown});
    ASSERT_EQ(selected_id(), 100000u);
    const Bmp graphics = frame_of("options_graphics.bmp");
    const double y = w.s.hud.layout.elements[898].offset_y;
    EXPECT_EQ(y, authoring::demo_options_row_y(4));
    expect_fitted_text(graphics, 137, 341, y, "GRAPHICS", kGold);
    expect_highlight_on(graphics, 137, 341, y);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// SPECIAL's CHEATS and SKINS pages in their own layout: the cheats' rows (y = 44 + 15.5 j, labels
// from x 131, values to 344) and their detail text below them in (14, 172)-(466, 238); the skins'
// chosen skin named in gold at (120.5, 52), left of the list.
TEST_F(PauseSettingsWindow, CheatsAndSkinsKeepTheirDetailTextsOffTheRows) {
    PauseMenu& menu = w.s.pause_menu;
    press({kPadUp, kPadA, kPadA});  // SPECIAL, the main page's last row; CHEATS
    ASSERT_EQ(menu.page, PausePage::cheats);
    const Bmp cheats = frame_of("cheats.bmp");
    ASSERT_EQ(cheats.width, 1920u);
    const auto is_white = [](const Rgb& c) { return distance(c, kWhite) <= 60; };
    // Glyphs of a text at (x, y) and scale k stand from y - 3.4 k, 15 k high.
    const double rows_top = 44 - 0.75 * 3.4, rows_bottom = 44 + 15.5 * 5 + 0.75 * 15;
    const std::array<int, 4> detail = box_of(cheats, 14, 466, 140, 250, is_white);
    ASSERT_GE(detail[0], 0) << "no detail text";
    EXPECT_GT(detail[1], py_of(rows_bottom));
    EXPECT_GE(detail[1], py_of(172 - 0.65 * 3.4) - 1);
    EXPECT_LE(detail[3], py_of(238));
    // Beside the rows' columns, over all the rows' bands, no text.
    const auto is_gold = [](const Rgb& c) { return distance(c, kGold) <= 60; };
    const auto is_text = [&](const Rgb& c) { return is_white(c) || is_gold(c); };
    EXPECT_LT(box_of(cheats, 14, 120, rows_top, rows_bottom, is_text)[0], 0);
    EXPECT_LT(box_of(cheats, 352, 466, rows_top, rows_bottom, is_text)[0], 0);
    // The first row's label, selected, in gold.
    EXPECT_GE(box_of(cheats, 131, 200, rows_top, 44 + 15.5 - 3, is_gold)[0], 0);

    press({kPadB, kPadDown, kPadA});
    ASSERT_EQ(menu.page, PausePage::skins);
    const Bmp skins = frame_of("skins.bmp");
    const std::array<int, 4> name = box_of(skins, 10, 232, 40, 62, is_gold);
    ASSERT_GE(name[0], 0) << "no skin named";
    EXPECT_NEAR((name[0] + name[2] + 1) / 2.0, px_of(120.5), 3 * kScale);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

}  // namespace
}  // namespace pel
