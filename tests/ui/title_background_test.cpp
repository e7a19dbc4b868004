// The title background on ImGui's background draw list.
#include <gtest/gtest.h>

#include "tests/ui/hud_frames.h"
#include "ui/texture_id.h"
#include "ui/title_background.h"

namespace pel::test {
namespace {

// Reads the quads back from the draw list once the frame is done, so positions, texture
// coordinates and draw order are checked without comparing pixels.
TEST(TitleBackground, TwoHalvesThenTheShade) {
    HudFrames f(1920, 1080);
    f.frame([] { draw_title_background({11, 12}); });
    const ImDrawList& l = *ImGui::GetBackgroundDrawList();
    struct Half { std::uint32_t texture; float x0, x1, u1; };
    // The second half is cut at the display's right edge: 1920 - 1024 = 896 of its 1024 units
    // show, so u ends at 896 / 1024 = 0.875.
    for (const Half& h : {Half{11, 0, 1024, 1}, Half{12, 1024, 1920, 0.875f}}) {
        int found = 0;
        for (const ImDrawCmd& cmd : l.CmdBuffer) {
            if (cmd.TextureId != imgui_texture(h.texture)) continue;
            ASSERT_EQ(cmd.ElemCount, 6u);
            // ImGui indexes a quad as 0, 1, 2 and 0, 2, 3, so the first and third indices give
            // opposite corners.
            const ImDrawVert& a = l.VtxBuffer[cmd.VtxOffset + l.IdxBuffer[cmd.IdxOffset]];
            const ImDrawVert& c = l.VtxBuffer[cmd.VtxOffset + l.IdxBuffer[cmd.IdxOffset + 2]];
            EXPECT_NEAR(a.pos.x, h.x0, 0.01f);
            EXPECT_NEAR(c.pos.x, h.x1, 0.01f);
            EXPECT_FLOAT_EQ(a.pos.y, 0);
            EXPECT_FLOAT_EQ(c.pos.y, 1080);
            EXPECT_FLOAT_EQ(a.uv.x, 0);
            EXPECT_FLOAT_EQ(c.uv.x, h.u1);
            EXPECT_FLOAT_EQ(c.uv.y, 1);
            ++found;
        }
        // Without this count a half that was never drawn would pass, its checks skipped.
        EXPECT_EQ(found, 1) << h.texture;
    }
    // Vertices 0 to 7 belong to the halves, so the shade's corners start at 8.
    ASSERT_GE(l.VtxBuffer.Size, 12);
    EXPECT_EQ(l.VtxBuffer[8].col, 0x46000000u);  // black at alpha 0x46 over the whole display
    EXPECT_FLOAT_EQ(l.VtxBuffer[10].pos.x, 1920);

    // Any other number of halves: only the shade.
    f.frame([] { draw_title_background({11}); });
    EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 4);
}

}  // namespace
}  // namespace pel::test
