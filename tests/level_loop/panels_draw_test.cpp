// The prompt line and the panels, drawn into a Dear ImGui context without a window.
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include "authoring/demo_text_rel.h"
#include "level_loop/vendor_wares.h"
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

constexpr float kWidth = 1280.0f, kHeight = 720.0f;

// One ImGui context with a built font and no settings file.
struct ImGuiFrames {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiFrames() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~ImGuiFrames() { ImGui::DestroyContext(context); }
    ImGuiFrames(const ImGuiFrames&) = delete;
    ImGuiFrames& operator=(const ImGuiFrames&) = delete;

    // One frame; returns the texts it showed, one per line.
    std::string frame(const std::function<void()>& draw) {
        ImGui::NewFrame();
        draw();
        EXPECT_EQ(GImGui->CurrentWindowStack.Size, 1);  // every Begin has its End
        ImGui::Render();
        EXPECT_TRUE(ImGui::GetDrawData()->Valid);
        return drawn_text();
    }
    // The frame's text read back from its glyph quads: one line per draw list
    // and baseline, a space wherever the pen skipped a space's advance.
    static std::string drawn_text() {
        const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
        const float space = font->FindGlyph(' ')->AdvanceX;
        struct Quad { float top, pen; const ImFontGlyph* glyph; float scale; };
        std::string out;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
            std::vector<Quad> quads;
            for (int i = 0; i + 3 < v.Size; ++i) {
                for (const ImFontGlyph& g : font->Glyphs) {
                    if (!g.Visible || v[i].uv.x != g.U0 || v[i].uv.y != g.V0 || v[i + 2].uv.x != g.U1 ||
                        v[i + 2].uv.y != g.V1 || v[i + 1].uv.x != g.U1 || v[i + 1].uv.y != g.V0)
                        continue;
                    const float scale = (v[i + 1].pos.x - v[i].pos.x) / (g.X1 - g.X0);
                    quads.push_back({v[i].pos.y - g.Y0 * scale, v[i].pos.x - g.X0 * scale, &g, scale});
                    i += 3;
                    break;
                }
            }
            std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) {
                return a.top < b.top - 0.5f || (std::abs(a.top - b.top) <= 0.5f && a.pen < b.pen);
            });
            for (std::size_t q = 0; q < quads.size(); ++q) {
                if (q > 0 && std::abs(quads[q].top - quads[q - 1].top) <= 0.5f) {
                    const float expected = quads[q - 1].pen + quads[q - 1].glyph->AdvanceX * quads[q - 1].scale;
                    const long gaps = std::lround((quads[q].pen - expected) / (space * quads[q].scale));
                    if (gaps > 0) out.append(static_cast<std::size_t>(gaps), ' ');
                } else if (q > 0) {
                    out += '\n';
                }
                const unsigned c = quads[q].glyph->Codepoint;
                if (c < 0x80) {
                    out += static_cast<char>(c);
                } else {  // the font's Latin-1 glyphs, in UTF-8
                    out += static_cast<char>(0xC0 | (c >> 6));
                    out += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
            out += '\n';
        }
        return out;
    }
    // Window of the name drawn in the last frame; null when it was not.
    static ImGuiWindow* shown_window(const char* name) {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->WasActive ? w : nullptr;
    }
};

bool has_line(const std::string& shown, const std::string& line) {
    std::size_t start = 0;
    while (start <= shown.size()) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos) end = shown.size();
        std::string l = shown.substr(start, end - start);
        while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
        std::size_t first = l.find_first_not_of(' ');
        if (first != std::string::npos && l.substr(first) == line) return true;
        start = end + 1;
    }
    return false;
}

struct DrawnLoop {
    LoopDisc disc{loop_files({"/WAD/01.WAD", "/WAD/02.WAD", "/WAD/03.WAD", "/WAD/04.WAD", "/WAD/05.WAD"})};
    LoopLevel level{"/WAD/03.WAD"};
    LevelLoop loop;
    World world;
    ImGuiFrames imgui;
    DrawnLoop() {
        std::string error;
        EXPECT_TRUE(disc.load(loop, level.data, error)) << error;
    }
    // Two frames: an auto-sized window takes its size from the frame before.
    std::string draw(bool pad = false) {
        imgui.frame([&] { loop.draw_panels(world, pad); });
        return imgui.frame([&] { loop.draw_panels(world, pad); });
    }
};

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
    d.loop.mechanisms.nearest_mechanism = 0;
    for (const Case& c : {Case{false, "R  Planet select"}, Case{true, "Y  Planet select"}}) {
        const std::string shown = d.draw(c.pad);
        EXPECT_TRUE(has_line(shown, c.line)) << shown;
        EXPECT_FALSE(has_line(shown, "Checkpoint reached"));
    }
    // Centred at half the width, 65 above the bottom, once it has its size.
    const ImGuiWindow* w = ImGuiFrames::shown_window("##level_prompt");
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2, kWidth / 2, 1.0f);
    EXPECT_NEAR(w->Pos.y + w->Size.y / 2, kHeight - 65, 1.0f);
    EXPECT_FLOAT_EQ(w->FontWindowScale, 1.3f);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMouseInputs);
    EXPECT_EQ(ImGuiFrames::shown_window("##level_panel"), nullptr);
}

TEST(LevelPanelDrawing, VendorShowsItsRowsAndMessage) {
    DrawnLoop d;
    const WeaponTables tables = authoring::demo_weapon_tables();
    d.world.bind_weapons(&tables, 5, false);
    const std::vector<std::uint32_t> sale = vendor_wares(d.world);
    ASSERT_GE(sale.size(), 2u);
    d.loop.weapon_names[sale[0]] = "Scattergun";
    d.world.bolts = 500;
    d.world.ammo = 10;
    d.loop.panel = kPanelVendor;
    d.loop.message = "Not enough bolts.";
    const std::string shown = d.draw();
    for (const std::string& line :
         {std::string("WEAPON VENDOR"), std::string("Bolts: 500"), "Ammo: 10 / " + std::to_string(d.world.ammo_capacity),
          "Refill ammo  -  " + std::to_string(d.loop.ammo_refill_price(d.world)) + " bolts",
          "Scattergun  -  " + std::to_string(ware_price(d.world, sale[0])) + " bolts",
          "Item " + std::to_string(sale[1]) + "  -  " + std::to_string(ware_price(d.world, sale[1])) + " bolts",
          std::string("Leave vendor"), std::string("Not enough bolts."), std::string("Enter: buy    Esc: leave")})
        EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    EXPECT_EQ(shown.find("##item"), std::string::npos);
    EXPECT_TRUE(has_line(d.draw(true), "A: buy    B: leave"));

    // The shade behind the panel covers the display.
    const ImDrawList* back = ImGui::GetBackgroundDrawList();
    ASSERT_GE(back->VtxBuffer.Size, 4);
    EXPECT_EQ(back->VtxBuffer[0].col, 0x82000000u);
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
    shown = d.draw(false);
    EXPECT_TRUE(has_line(shown, "Original game manual  |  3 / 3")) << shown;
    EXPECT_TRUE(has_line(shown, "Hold Space in the air to glide; Tab talks to a vendor.")) << shown;
    EXPECT_TRUE(has_line(shown, "Arrow keys: browse    R: planet select    Esc: close"));

    // A table without pages draws page 0 of 0.
    d.loop.help.languages.assign(1, {});
    d.loop.row = 0;
    EXPECT_TRUE(has_line(d.draw(), "Original game manual  |  0 / 0"));
}

// The bounding box of the vertices of one colour in the panel's child window.
bool find_colour(ImU32 colour, ImVec2& centre) {
    const ImDrawData* data = ImGui::GetDrawData();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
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
    d.loop.row = 0;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    d.draw();
    io.MouseDown[0] = true;
    d.draw();
    io.MouseDown[0] = false;
    d.draw();
    EXPECT_EQ(d.loop.pending_travel, "/WAD/03.WAD");
    EXPECT_EQ(d.loop.panel, kPanelNone);
}

}  // namespace
}  // namespace pel::test
