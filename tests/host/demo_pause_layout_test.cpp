// The demo disc's pause pages as the level load lays them out: the options page's rows on the
// HUD elements of the level module's list, GRAPHICS on element 898, and on every level the
// settings pages' values in the value boxes of the disc's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "authoring/demo_hud.h"
#include "session/level_load.h"
#include "tests/host/demo_disc_file.h"
#include "tests/ui/hud_frames.h"
#include "tests/ui/pause_page.h"
#include "tools/level_session.h"
#include "ui/pause_menu_draw.h"

namespace pel::test {
namespace {

// The centre of the shape a piece draws at no offset through its reference chain.
void expect_piece_centred(const HudLayout& layout, const HudRef& piece, float cx, float cy, const char* what) {
    std::vector<HudVertex> v;
    ASSERT_NE(piece.reference, 0u) << what;
    ASSERT_EQ(layout.elements[piece.reference].type, kHudElementReference) << what;
    ASSERT_TRUE(layout.resolve_reference(piece.reference, v)) << what;
    ASSERT_FALSE(v.empty()) << what;
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (const HudVertex& p : v) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    EXPECT_NEAR((x0 + x1) / 2, cx, 1.0f) << what;
    EXPECT_NEAR((y0 + y1) / 2, cy, 1.0f) << what;
}

TEST(DemoPauseLayout, OptionsRowsStandOnTheElementsOfTheDiscsList) {
    TempFolder dir;
    tools::LevelSession s;
    s.open(write_demo_disc(dir));
    const SessionResult loaded = s.load("/WAD/01.WAD");
    ASSERT_TRUE(loaded) << loaded.message;
    PauseMenu& menu = s.pause_menu;
    menu.push_page(PausePage::options);
    const std::vector<PauseMenuItem> rows = test::page_rows(menu, s.world, s.frontend.text);
    const HudLayout& layout = s.hud.layout;

    // The page's own item, then its three rows, each on its label box (137, y - 6)-(341, y + 6);
    // then GRAPHICS, on element 898 below them.
    const std::uint32_t ids[] = {473, 475, 476, 477, 100000};
    ASSERT_EQ(rows.size(), std::size(ids));
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const PauseMenuItem& row = rows[i];
        const std::string what = "row " + std::to_string(i);
        EXPECT_EQ(row.id, ids[i]) << what;
        EXPECT_EQ(row.enabled, i != 0) << what;
        const float y = static_cast<float>(authoring::demo_options_row_y(i));
        EXPECT_EQ(std::vector<float>(row.label_rect, row.label_rect + 4),
                  (std::vector<float>{137, y - 6, 341, y + 6}))
            << what;
        EXPECT_FALSE(row.label.empty()) << what;
        expect_piece_centred(layout, row.row_piece, 239, y, what.c_str());
        if (i != 0) expect_piece_centred(layout, row.highlight_piece, 240, y, what.c_str());
    }
    EXPECT_EQ(rows[4].row_piece.reference, 898u);
    EXPECT_EQ(rows[4].highlight_piece.reference, 904u);
    EXPECT_EQ(rows[4].label_rect[1], layout.elements[898].offset_y - 6);
}

// The text drawn centred in the settings row's value box, (309, y - 6)-(405, y + 6); null without one.
const DrawnText* value_in_row(const std::vector<DrawnText>& drawn, std::uint32_t row, const std::string& text) {
    const float cx = (authoring::kDemoPauseValueLeft + authoring::kDemoPauseValueRight) / 2.0f;
    const float cy = static_cast<float>(authoring::demo_pause_row_y(row));
    for (const DrawnText& t : drawn) {
        const float w = static_cast<float>(t.text.size()) * (kGlyphWidth + 1) * t.k;
        const float mid_y = t.top + 7.5f * t.k + 3.4f * t.k;  // the middle of the text's line
        if (t.text == text && std::fabs(t.x + w / 2 - cx) < 0.01f && std::fabs(mid_y - cy) < 0.01f) return &t;
    }
    return nullptr;
}

// Every level of the demo disc, loaded as the program loads it, hands the pause menu the item runs of
// its own module, and the settings pages draw their values in the rows' value boxes: On and Off,
// the volume bars filled to the volumes, the camera's settings. The values differ from level to level.
// Only the glyphs the page is drawn with are the tests' own, to read the texts back; the layout and
// the lists are the load's.
TEST(DemoPauseLayout, EveryLevelsSettingsPagesDrawTheirValues) {
    TempFolder dir;
    tools::LevelSession s;
    s.open(write_demo_disc(dir));
    const HudAssets glyphs = test_hud(HudLayout{});
    HudFrames frames(480, 326);  // scale 1, y = 0 at 27 pixels
    constexpr std::uint32_t kTrack = 0xc8000000u, kGold = 0xff09a5d0u;
    const float left = authoring::kDemoPauseValueLeft, right = authoring::kDemoPauseValueRight;
    std::vector<std::uint32_t> leads;  // the disc's lists: each led by its page's own item
    for (const auto& run : authoring::demo_pause_menu_runs()) leads.push_back(run.front().id);

    struct Level { const char* path; bool subtitles; std::int32_t music; bool invert_x; bool passive; };
    const Level levels[] = {{"/WAD/01.WAD", true, 7, false, false},
                            {"/WAD/02.WAD", false, 2, true, true},
                            {"/WAD/03.WAD", true, 10, false, true},
                            {"/WAD/04.WAD", false, 0, true, false},
                            {"/WAD/05.WAD", true, 5, true, true}};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.path);
        const SessionResult loaded = s.load(level.path);
        ASSERT_TRUE(loaded) << loaded.message;
        PauseMenu& menu = s.pause_menu;
        ASSERT_EQ(menu.hud, &s.hud);
        std::vector<std::uint32_t> found;
        for (const MenuList& list : menu.layout_lists) found.push_back(list.items.empty() ? 0 : list.items.front().key);
        EXPECT_EQ(found, leads) << "the item runs the load found in " << level_module_path(level.path);
        const auto draw = [&] {
            frames.frame([&] { draw_pause_menu(menu, s.world, s.frontend.text, glyphs, false); });
            return HudFrames::texts(HudCanvas::pause_screen(glyphs, &s.hud.layout));
        };
        const auto on_off = [](bool on) { return on ? "On" : "Off"; };

        // AUDIO VISUAL SETTINGS, Music Volume (row 1) selected: Subtitles, the volumes' bars, the helpdesk's
        // and the wide screen's On or Off.
        menu.reset();
        menu.options.subtitles = level.subtitles;
        menu.options.helpdesk_text = !level.subtitles;
        menu.options.music = level.music;
        menu.options.effects = 10 - level.music;
        menu.push_page(PausePage::audio_visual);
        menu.selection = 1;
        const std::vector<DrawnText> audio = draw();
        EXPECT_NE(value_in_row(audio, 0, on_off(level.subtitles)), nullptr) << "Subtitles";
        EXPECT_NE(value_in_row(audio, 3, on_off(!level.subtitles)), nullptr) << "Helpdesk Text";
        EXPECT_NE(value_in_row(audio, 4, "On"), nullptr) << "Helpdesk Voice";
        EXPECT_NE(value_in_row(audio, 5, "On"), nullptr) << "16:9 (WIDESCREEN)";
        // The tracks of both volumes, 6 high round the middles of rows 1 and 2; the selected one filled in gold.
        ImVec2 min, max;
        const bool bars = HudFrames::colour_box(kTrack, min, max);
        EXPECT_TRUE(bars) << "no volume bars";
        if (bars) {
            EXPECT_EQ(std::vector<float>({min.x, min.y, max.x, max.y}),
                      std::vector<float>({left, 27.0f + authoring::demo_pause_row_y(1) - 3, right,
                                          27.0f + authoring::demo_pause_row_y(2) + 3}));
        }
        if (level.music > 0) {
            const bool fill = HudFrames::colour_box(kGold, min, max);
            EXPECT_TRUE(fill) << "no music fill";
            if (fill) {
                EXPECT_FLOAT_EQ(min.x, left + 1);
                EXPECT_NEAR(max.x, left + 1 + (right - left - 2) * level.music / 10.0f, 1e-3f);
                EXPECT_FLOAT_EQ(min.y, 27.0f + authoring::demo_pause_row_y(1) - 2);
            }
        } else {
            EXPECT_FALSE(HudFrames::colour_box(kGold, min, max) && max.x > min.x) << "a fill at volume 0";
        }

        // CAMERA & CONTROLS: the page's own item (the camera), then Left/Right, Up/Down, the camera's mode,
        // Quick Select Pause and the fly controls.
        menu.reset();
        menu.options.invert_x = level.invert_x;
        menu.options.passive_camera = level.passive;
        menu.push_page(PausePage::camera_controls);
        menu.selection = 1;
        const std::vector<DrawnText> camera = draw();
        EXPECT_NE(value_in_row(camera, 0, "3rd Person"), nullptr) << "Camera";
        EXPECT_NE(value_in_row(camera, 1, level.invert_x ? "Inverted" : "Normal"), nullptr) << "Camera Left/Right";
        EXPECT_NE(value_in_row(camera, 2, "Normal"), nullptr) << "Camera Up/Down";
        EXPECT_NE(value_in_row(camera, 3, level.passive ? "Passive" : "Follow"), nullptr) << "Camera Mode";
        EXPECT_NE(value_in_row(camera, 4, "On"), nullptr) << "Quick Select Pause";
        EXPECT_NE(value_in_row(camera, 5, "Normal"), nullptr) << "Fly Controls Up/Down";
    }
    s.pause_menu.reset();
}

}  // namespace
}  // namespace pel::test
