// The demo disc's options page as the level load lays it out: the rows of the level module's
// list on the HUD elements the list names, and GRAPHICS on element 898.
#include <gtest/gtest.h>

#include <algorithm>

#include "authoring/demo_hud.h"
#include "tests/host/demo_disc_file.h"
#include "tests/ui/pause_page.h"
#include "tools/level_session.h"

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

}  // namespace
}  // namespace pel::test
