// The front end's window drawn into a Dear ImGui context without a window.
#include <gtest/gtest.h>

#include "host/frontend_draw.h"
#include "host/window_textures.h"
#include "render/renderer.h"
#include "session/game_session.h"
#include "tests/host/host_test_support.h"
#include "tests/imgui_frames.h"

namespace pel::test {
namespace {

LocTable frontend_texts() {
    LocTable t;
    t.languages.emplace_back();
    for (const auto& [id, text] : std::initializer_list<std::pair<std::uint32_t, std::string>>{
             {9000, "New Game"}, {9001, "Continue"}, {9002, "Options"}, {591, "Start a new game?"}, {452, "OPTIONS"}})
        t.languages[0].texts.push_back(LocText{id, 0, text});
    return t;
}

MenuList title_menu() {
    MenuList menu;
    for (auto [label, action] : {std::pair{9000u, 98u}, std::pair{9001u, 99u}, std::pair{9002u, 79u}}) {
        MenuItem item;
        item.key = label;
        item.label = label;
        item.action = action;
        item.enabled = 1;
        item.visible = 1;
        menu.items.push_back(item);
    }
    return menu;
}

struct FrontendScene {
    ImGuiFrames imgui;
    GameSession session;
    Frontend& frontend = session.screens;
    Renderer renderer;  // never initialised: every resize fails
    const DisplaySettings& applied = session.settings.display;
    DisplaySettings edit;
    TempFolder folder;
    const std::filesystem::path settings = folder / "display.ini";
    std::string message;

    explicit FrontendScene(float w = 1920, float h = 1080) : imgui(w, h) {
        frontend = Frontend(title_menu());
        session.frontend.text = frontend_texts();
        session.settings.display_path = settings;
        session.renderer = &renderer;
    }

    std::string draw(bool pad = false) {
        const auto once = [&] { draw_frontend(session, edit, pad, message); };
        imgui.frame(once);
        return imgui.frame(once);  // an auto-sized window takes its size from the frame before
    }
    // A click where the text is drawn; false when it is not.
    bool click(const std::string& label) {
        const auto once = [&] { draw_frontend(session, edit, false, message); };
        imgui.frame(once);  // an auto-sized window takes its size from the frame before
        return imgui.click(label, once);
    }
};

TEST(FrontendDraw, WindowWidthTopAndFlags) {
    struct Case { float w, h, width, top; };
    for (const Case& c : {Case{1920, 1080, 510, 194.4f}, Case{500, 100, 420, 24}, Case{1280, 720, 510, 129.6f}}) {
        FrontendScene s(c.w, c.h);
        s.draw();
        const ImGuiWindow* w = ImGuiFrames::shown_window("##native_frontend");
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Size.x, c.width) << c.w;
        EXPECT_FLOAT_EQ(w->Pos.x, 40);
        EXPECT_FLOAT_EQ(w->Pos.y, std::floor(c.top)) << c.h;  // ImGui places windows on whole pixels
        EXPECT_FLOAT_EQ(w->FontWindowScale, 1.35f);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoNav);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoTitleBar);
    }
    FrontendScene s;
    s.frontend.screen = FrontendScreen::options;
    s.draw();
    s.frontend.screen = FrontendScreen::display;  // entered from another screen of the same window
    s.draw();
    ImGuiWindow* graphics = ImGuiFrames::shown_window("##native_frontend");
    ASSERT_NE(graphics, nullptr);
    EXPECT_FALSE(graphics->Flags & ImGuiWindowFlags_NoNav);
    EXPECT_EQ(GImGui->NavId, graphics->GetID("Resolution"));  // keyboard focus on the first widget
    EXPECT_EQ(GImGui->NavWindow, graphics);
    s.frontend.enter_gameplay();
    s.draw();
    EXPECT_EQ(ImGuiFrames::shown_window("##native_frontend"), nullptr);
}

TEST(FrontendDraw, TitleRowsAndTheirClicks) {
    FrontendScene s;
    const std::string shown = s.draw();
    for (const char* line : {"VANDREL & GORBU", "PELLAMORE", ">  New Game", "Continue", "Options", "Enter: Select    Esc: Back"})
        EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    EXPECT_NE(shown.find("Native engine development build."), std::string::npos);
    EXPECT_TRUE(has_line(s.draw(true), "A: Select    B: Back"));

    ASSERT_TRUE(s.click("Continue"));  // disabled: nothing
    EXPECT_EQ(s.frontend.screen, FrontendScreen::title);
    EXPECT_EQ(s.frontend.title_menu.selected, 0u);
    ASSERT_TRUE(s.click("Options"));  // selected and accepted at once
    EXPECT_EQ(s.frontend.title_menu.selected, 2u);
    EXPECT_EQ(s.frontend.screen, FrontendScreen::options);
}

TEST(FrontendDraw, ScreensAndTheirRows) {
    struct Case { FrontendScreen screen; std::uint32_t row; std::vector<const char*> lines; };
    for (const Case& c : {Case{FrontendScreen::new_game, 1, {"Start a new game?", "Start", ">  Cancel"}},
                          Case{FrontendScreen::loading, 0, {"Loading Vozadado..."}},
                          Case{FrontendScreen::options, 0, {"OPTIONS", ">  Graphics", "712", "Back"}},  // 712 missing
                          Case{FrontendScreen::controls, 0, {"712", ">  Back"}},
                          Case{FrontendScreen::notice, 0, {"No disc level", ">  Back"}}}) {
        FrontendScene s;
        s.frontend.screen = c.screen;
        s.frontend.row = c.row;
        s.frontend.notice = "No disc level";
        const std::string shown = s.draw();
        for (const char* line : c.lines) EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    }
    FrontendScene s;
    s.frontend.screen = FrontendScreen::options;
    ASSERT_TRUE(s.click("Back"));  // options reached from the title returns there
    EXPECT_EQ(s.frontend.screen, FrontendScreen::title);
}

TEST(FrontendDraw, GraphicsCombosApplyFailureAndBack) {
    FrontendScene s;
    s.frontend.screen = FrontendScreen::display;
    s.edit = DisplaySettings{1600, 900, 60, false};  // set from the pause menu: no choice matches
    std::string shown = s.draw();
    for (const char* line : {"GRAPHICS", "V-sync", "Apply and save", "Back"})
        EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    EXPECT_NE(shown.find("1600 x 900"), std::string::npos);
    EXPECT_NE(shown.find("Resolution"), std::string::npos);

    ASSERT_TRUE(s.click("1600 x 900"));  // opens the combo
    shown = s.draw();
    for (const char* choice : {"1280 x 720", "1920 x 1080", "2560 x 1440", "3840 x 2160"})
        EXPECT_TRUE(has_line(shown, choice)) << choice << "\n" << shown;
    const ImU32 header = ImGui::GetColorU32(ImGuiCol_Header);
    const auto highlighted = [&] {
        for (int l = 0; l < ImGui::GetDrawData()->CmdListsCount; ++l)
            for (const ImDrawVert& v : ImGui::GetDrawData()->CmdLists[l]->VtxBuffer)
                if (v.col == header) return true;
        return false;
    };
    EXPECT_FALSE(highlighted());
    ASSERT_TRUE(s.click("2560 x 1440"));
    EXPECT_EQ(s.edit.width, 2560u);
    EXPECT_EQ(s.edit.height, 1440u);
    ASSERT_TRUE(s.click("2560 x 1440"));  // the preview opens it again, with the choice marked
    s.draw();
    EXPECT_TRUE(highlighted());
    ASSERT_TRUE(s.click("2560 x 1440"));  // and closes it

    // The renderer cannot resize: its message shows and nothing is applied or written.
    ASSERT_TRUE(s.click("Apply and save"));
    EXPECT_EQ(s.message, "Native backbuffer is unavailable");
    EXPECT_TRUE(has_line(s.draw(), "Native backbuffer is unavailable"));
    EXPECT_EQ(s.applied, DisplaySettings{});
    EXPECT_FALSE(std::filesystem::exists(s.settings));

    ASSERT_TRUE(s.click("Back"));
    EXPECT_EQ(s.frontend.screen, FrontendScreen::options);
}

// Every screen shows its texts whole at both display sizes, also a long notice.
TEST(FrontendDraw, NoTextIsCutOffAtEitherDisplaySize) {
    for (const ImVec2 size : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        for (const FrontendScreen screen : {FrontendScreen::title, FrontendScreen::new_game, FrontendScreen::loading,
                                            FrontendScreen::options, FrontendScreen::display,
                                            FrontendScreen::controls, FrontendScreen::notice}) {
            for (const bool pad : {false, true}) {
                FrontendScene s(size.x, size.y);
                s.frontend.screen = screen;
                s.frontend.notice = "Level WAD is absent from ISO: /WAD/01.WAD (the disc image ends at sector 1024)";
                s.message = "Native backbuffer is unavailable";
                s.draw(pad);
                EXPECT_EQ(ImGuiFrames::clipped_windows(), std::vector<std::string>{})
                    << size.x << " x " << size.y << " " << frontend_screen_name(screen) << (pad ? " pad" : "");
            }
        }
    }
}

// On the graphics screen Enter opens the Resolution list and chooses in it, as the footer says.
TEST(FrontendDraw, EnterOpensTheResolutionListAndChooses) {
    FrontendScene s;
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    constexpr int kEnterKey = 40;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = 100 + k;  // keyboard navigation needs every key mapped
    io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    s.frontend.screen = FrontendScreen::display;
    s.edit = DisplaySettings{1600, 900, 60, false};
    s.draw();  // the first widget, the Resolution list, has the keyboard focus
    const auto enter = [&] {
        for (const bool down : {true, false}) {
            io.KeysDown[kEnterKey] = down;
            io.NavInputs[ImGuiNavInput_Activate] = 0.0f;
            frontend_enter_selects(s.frontend);
            s.draw();
        }
    };
    enter();
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    enter();  // the list's first choice has the focus
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(s.edit.width, 1280u);
    EXPECT_EQ(s.edit.height, 720u);
    // Elsewhere Enter is the front end's own accept and leaves ImGui's navigation alone.
    s.frontend.screen = FrontendScreen::options;
    io.KeysDown[kEnterKey] = true;
    io.NavInputs[ImGuiNavInput_Activate] = 0.0f;
    frontend_enter_selects(s.frontend);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Activate], 0.0f);
}

// Without a renderer context every upload fails at the first texture and keeps no name.
TEST(WindowTextures, FirstFailureStopsTheUpload) {
    Renderer renderer;
    HudAssets hud;
    hud.icons.resize(3);
    hud.typeface_texture = 5;
    hud.icon_textures = {6};
    std::string error;
    EXPECT_FALSE(upload_hud_textures(renderer, hud, &error));
    EXPECT_EQ(error, "Native backbuffer is unavailable");
    EXPECT_EQ(hud.typeface_texture, 0u);
    EXPECT_TRUE(hud.icon_textures.empty());
    std::vector<std::uint32_t> title = {1, 2};
    const std::vector<NamedImage> none = {NamedImage{1, 0, "logo.gim", {}}};
    EXPECT_TRUE(upload_title_textures(renderer, none, title, &error));  // nothing to upload
    EXPECT_TRUE(title.empty());
    const std::vector<NamedImage> halves = {NamedImage{1, 0, "a/hiresfrontend.gim", {}}};
    EXPECT_FALSE(upload_title_textures(renderer, halves, title, &error));
}

}  // namespace
}  // namespace pel::test
