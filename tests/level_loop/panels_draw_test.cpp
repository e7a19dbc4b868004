// The prompt line and the panels, drawn into a Dear ImGui context without a window.
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include "authoring/demo_text_rel.h"
#include "level_loop/vendor_wares.h"
#include "tests/imgui_frames.h"
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

// The position checks compute their expected values from these, so they hold only for a DrawnLoop
// built without arguments.
constexpr float kWidth = 1280.0f, kHeight = 720.0f;

// A loaded level loop together with an ImGui context to draw it in. The disc and the level stand
// before the loop so that they are destroyed after it: its mechanism set keeps the addresses of
// the level data and the assets. The level is the third of five archives, so the current
// destination is row 2.
struct DrawnLoop {
    LoopDisc disc{loop_files({"/WAD/01.WAD", "/WAD/02.WAD", "/WAD/03.WAD", "/WAD/04.WAD", "/WAD/05.WAD"})};
    LoopLevel level{"/WAD/03.WAD"};
    LevelLoop loop;
    World world;
    ImGuiFrames imgui;
    // A load failure is reported with EXPECT because the ASSERT macros return from the function,
    // which a constructor does not allow.
    explicit DrawnLoop(float width = kWidth, float height = kHeight) : imgui(width, height) {
        std::string error;
        EXPECT_TRUE(disc.load(loop, level.data, error)) << error;
    }
    // Two frames: an auto-sized window takes its size from the frame before.
    std::string draw(bool pad = false) {
        imgui.frame([&] { loop.draw_panels(world, pad); });
        // The caller gets the text of the second frame; what the first one showed is dropped.
        return imgui.frame([&] { loop.draw_panels(world, pad); });
    }
};

// Every panel and the prompt line show their texts whole at both display sizes.
TEST(LevelPanelDrawing, NoTextIsCutOffAtEitherDisplaySize) {
    // The context takes its display size when it is built, so both sizes need a DrawnLoop of their
    // own.
    for (const ImVec2 size : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        DrawnLoop d(size.x, size.y);
        for (const LevelPanel panel : {kPanelNone, kPanelVendor, kPanelHelp, kPanelPlanetSelect}) {
            d.loop.panel = panel;
            // Gives the prompt line a text, so the turn with kPanelNone has something to measure.
            d.loop.near_vendor = 0;
            for (const bool pad : {false, true}) {
                d.draw(pad);
                // Comparing with an empty list, rather than checking a count, makes a failure
                // print the entries found.
                EXPECT_EQ(ImGuiFrames::clipped_windows(), std::vector<std::string>{})
                    << size.x << " x " << size.y << ", panel " << panel << (pad ? ", pad" : "");
            }
        }
    }
}

// The sources are added from the weakest to the strongest and none is taken away: message, vendor,
// object prompt, mechanism. A line that appears has therefore won over all those set before it.
TEST(LevelPanelDrawing, PromptLineInItsOrderOfPreference) {
    DrawnLoop d;
    d.draw();
    EXPECT_EQ(ImGuiFrames::shown_window("##level_prompt"), nullptr);  // nothing to show
    d.loop.message = "Checkpoint reached";
    d.loop.message_timer = 0.0f;
    d.draw();
    EXPECT_EQ(ImGuiFrames::shown_window("##level_prompt"), nullptr);  // the message timed out

    struct Case { bool pad; const char* line; };
    d.loop.message_timer = 2.0f;
    EXPECT_TRUE(has_line(d.draw(), "Checkpoint reached"));
    d.loop.near_vendor = 0;
    for (const Case& c : {Case{false, "R  Open vendor"}, Case{true, "Y  Open vendor"}})
        EXPECT_TRUE(has_line(d.draw(c.pad), c.line)) << c.line;
    d.loop.objects.prompt = "Open crate";
    for (const Case& c : {Case{false, "R  Open crate"}, Case{true, "Y  Open crate"}})
        EXPECT_TRUE(has_line(d.draw(c.pad), c.line)) << c.line;
    Mechanism terminal;
    terminal.kind = kMechPlanetTerminal;
    d.loop.mechanisms.mechanisms = {terminal};
    // An index into the list assigned just above, so the list has to be filled first.
    d.loop.mechanisms.nearest_mechanism = 0;
    for (const Case& c : {Case{false, "R  Planet select"}, Case{true, "Y  Planet select"}}) {
        const std::string shown = d.draw(c.pad);
        EXPECT_TRUE(has_line(shown, c.line)) << shown;
        // The message still has its 2 seconds on the timer; it is hidden because the prompt has
        // taken the line.
        EXPECT_FALSE(has_line(shown, "Checkpoint reached"));
    }
    // Centred at half the width, 65 above the bottom, once it has its size.
    const ImGuiWindow* w = ImGuiFrames::shown_window("##level_prompt");
    ASSERT_NE(w, nullptr);
    // Pos is the top left corner, so half the size is added to reach the centre, here (640, 655).
    // One pixel of tolerance allows for rounding to whole pixels.
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2, kWidth / 2, 1.0f);
    EXPECT_NEAR(w->Pos.y + w->Size.y / 2, kHeight - 65, 1.0f);
    EXPECT_FLOAT_EQ(w->FontWindowScale, 1.3f);
    // Without this flag the prompt could catch clicks meant for what lies under it.
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMouseInputs);
    EXPECT_EQ(ImGuiFrames::shown_window("##level_panel"), nullptr);
}

TEST(LevelPanelDrawing, VendorShowsItsRowsAndMessage) {
    DrawnLoop d;
    const WeaponTables tables = authoring::demo_weapon_tables();
    // Has to come before vendor_wares, which reads the weapons on sale from the world.
    d.world.bind_weapons(&tables, 5, false);
    const std::vector<std::uint32_t> sale = vendor_wares(d.world);
    // Two wares are needed: the first is given a name, the second stays unnamed and must fall back
    // to "Item" and its number.
    ASSERT_GE(sale.size(), 2u);
    d.loop.weapon_names[sale[0]] = "Scattergun";
    d.world.bolts = 500;
    d.world.ammo = 10;
    d.loop.panel = kPanelVendor;
    d.loop.message = "Not enough bolts.";
    // The expected prices come from the same functions the game uses, so other demo prices do not
    // break the test.
    const std::string shown = d.draw();
    for (const std::string& line :
         {std::string("WEAPON VENDOR"), std::string("Bolts: 500"), "Ammo: 10 / " + std::to_string(d.world.ammo_capacity),
          "Refill ammo  -  " + std::to_string(d.loop.ammo_refill_price(d.world)) + " bolts",
          "Scattergun  -  " + std::to_string(ware_price(d.world, sale[0])) + " bolts",
          "Item " + std::to_string(sale[1]) + "  -  " + std::to_string(ware_price(d.world, sale[1])) + " bolts",
          std::string("Leave vendor"), std::string("Not enough bolts."), std::string("Enter: buy    Esc: leave")})
        EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    // ImGui hides a label from "##" on and uses it just for the id; finding it here would mean an
    // id had leaked into the visible text.
    EXPECT_EQ(shown.find("##item"), std::string::npos);
    EXPECT_TRUE(has_line(d.draw(true), "A: buy    B: leave"));

    // The shade behind the panel covers the display.
    const ImDrawList* back = ImGui::GetBackgroundDrawList();
    ASSERT_GE(back->VtxBuffer.Size, 4);
    // Packed with alpha in the top byte: black at 0x82, which is 130 of 255.
    EXPECT_EQ(back->VtxBuffer[0].col, 0x82000000u);
    // A filled rectangle is written as four corners clockwise from the top left, so vertex 2 is
    // the bottom right one.
    EXPECT_FLOAT_EQ(back->VtxBuffer[2].pos.x, kWidth);
    EXPECT_FLOAT_EQ(back->VtxBuffer[2].pos.y, kHeight);
    const ImGuiWindow* w = ImGuiFrames::shown_window("##level_panel");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Size.x, 640.0f);
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2, kWidth / 2, 1.0f);
}

TEST(LevelPanelDrawing, HelpDeskPagesAndTheirGlyphs) {
    DrawnLoop d;
    d.loop.panel = kPanelHelp;
    d.loop.row = 0;
    std::string shown = d.draw(true);
    for (const char* line : {"HELP DESK", "Original game manual  |  1 / 3",
                             "Press A to jump and X to swing the wrench.", "Previous  Next  Close",
                             "Planet select ? all destinations",  // the default font has no dash
                             "D-pad: browse    Y: planet select    B: close"})
        EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    // A row past the pages (the planet-select row) shows the last page.
    d.loop.row = 3;
    // There are three pages, rows 0 to 2, so row 3 has to be clamped for drawing. Passing false
    // also swaps the pad's button names in the page text for keys.
    shown = d.draw(false);
    EXPECT_TRUE(has_line(shown, "Original game manual  |  3 / 3")) << shown;
    EXPECT_TRUE(has_line(shown, "Hold Space in the air to glide; Tab talks to a vendor.")) << shown;
    EXPECT_TRUE(has_line(shown, "Arrow keys: browse    R: planet select    Esc: close"));

    // A table without pages draws page 0 of 0.
    d.loop.help.languages.assign(1, {});
    // With no pages even row 0 lies past the end, and a last index of count minus one would wrap
    // below zero.
    d.loop.row = 0;
    EXPECT_TRUE(has_line(d.draw(), "Original game manual  |  0 / 0"));
}

// The bounding box of the vertices of one colour in the panel's child window.
bool find_colour(ImU32 colour, ImVec2& centre) {
    const ImDrawData* data = ImGui::GetDrawData();
    // The box starts inside out so that the first matching vertex sets both corners. Without a
    // match x0 stays above x1 and the result is false.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // All draw lists of the frame are searched, so the colour must appear in one place or the
    // centre falls between the places.
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == colour) {
                x0 = std::min(x0, v.pos.x), y0 = std::min(y0, v.pos.y);
                x1 = std::max(x1, v.pos.x), y1 = std::max(y1, v.pos.y);
            }
    centre = ImVec2((x0 + x1) / 2, (y0 + y1) / 2);
    return x0 < x1;
}

TEST(LevelPanelDrawing, PlanetSelectListsDestinationsAndAClickTravels) {
    DrawnLoop d;
    d.loop.open_planet_select();
    ASSERT_EQ(d.loop.row, 2u);
    std::string shown = d.draw();
    for (const char* line : {"PLANET SELECT", "All destinations unlocked", "Arrow keys: choose    Enter: travel    Esc: back",
                             "Back"})
        EXPECT_TRUE(has_line(shown, line)) << line;
    for (const Destination& dest : d.loop.destinations) EXPECT_TRUE(has_line(shown, dest.name)) << dest.name;
    EXPECT_EQ(shown.find("##/WAD/"), std::string::npos);
    EXPECT_NE(shown.find("Campaign worlds, races and bonus areas."), std::string::npos);

    // The selected row is drawn highlighted; with the selection moved away,
    // a click on that place still travels to the row clicked.
    ImVec2 at;
    ASSERT_TRUE(find_colour(ImGui::GetColorU32(ImGuiCol_Header), at));
    // Moves the selection off row 2, so the travel below can come only from the row under the
    // mouse.
    d.loop.row = 0;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    // Lets ImGui see the mouse over the row before the button goes down.
    d.draw();
    io.MouseDown[0] = true;
    // Press and release need frames of their own; changing both between two draws would show ImGui
    // no click.
    d.draw();
    io.MouseDown[0] = false;
    d.draw();
    EXPECT_EQ(d.loop.pending_travel, "/WAD/03.WAD");
    EXPECT_EQ(d.loop.panel, kPanelNone);
}

}  // namespace
}  // namespace pel::test
