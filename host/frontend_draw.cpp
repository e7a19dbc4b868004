/*
 * Draws the current front-end screen as one ImGui window and passes clicks back to Frontend, which
 * holds the selected row and the current screen. draw_frontend sets up the window and remembers
 * which screen it drew last, and draw_screen fills it with text and frontend_row buttons. The
 * graphics screen differs: its ImGui widgets edit the caller's DisplaySettings and rely on ImGui's
 * own navigation. For that, frontend_enter_selects has to run before ImGui's new frame.
 */
#include "host/frontend_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "host/imgui_text.h"
#include "input/pad_state.h"
#include "session/game_session.h"

namespace pel {
namespace {

constexpr float kRowHeight = 38.0f;
constexpr std::uint32_t kResolutions[][2] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
constexpr std::uint32_t kFrameCaps[] = {30, 60, 120, 144, 240};

// The text goes through "%s" so that a percent sign in it is not read as a format.
void wrapped(const std::string& s) { ImGui::TextWrapped("%s", s.c_str()); }

// A negative width makes ImGui align the button to the right edge; -FLT_MIN leaves no margin
// there.
bool full_width_button(const char* label) { return ImGui::Button(label, ImVec2(-FLT_MIN, kRowHeight)); }

// The widgets change only edit, and the session gets the values when "Apply and save" is clicked.
// The result's message stays in the caller's string, so it is shown on later frames too.
void draw_graphics(GameSession& session, DisplaySettings& edit, std::string& message, bool entered) {
    text_line("GRAPHICS");
    // Focus is requested on the first frame only. Asking for it on every frame would hold the
    // cursor on the Resolution box.
    if (entered) ImGui::SetKeyboardFocusHere();
    // The preview comes from edit and not from the list, so a size outside kResolutions still
    // shows; no row is then marked as chosen.
    const std::string preview = std::to_string(edit.width) + " x " + std::to_string(edit.height);
    if (ImGui::BeginCombo("Resolution", preview.c_str())) {
        for (const auto& r : kResolutions) {
            const std::string label = std::to_string(r[0]) + " x " + std::to_string(r[1]);
            const bool chosen = edit.width == r[0] && edit.height == r[1];
            if (ImGui::Selectable(label.c_str(), chosen)) {
                edit.width = r[0];
                edit.height = r[1];
            }
            if (chosen) ImGui::SetItemDefaultFocus();  // the opened list starts on it
        }
        ImGui::EndCombo();
    }
    if (ImGui::BeginCombo("Frame cap", std::to_string(edit.fps).c_str())) {
        for (const std::uint32_t fps : kFrameCaps) {
            if (ImGui::Selectable(std::to_string(fps).c_str(), edit.fps == fps)) edit.fps = fps;
            if (edit.fps == fps) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::Checkbox("V-sync", &edit.vsync);
    wrapped("V-sync can limit the frame rate to your monitor's refresh rate.");
    if (full_width_button("Apply and save")) message = session.apply_display(edit).message;
    if (!message.empty()) wrapped(message);
    // The button takes the same path as a B press, so leaving the screen has one implementation.
    if (full_width_button("Back")) session.screens.handle_input(kPadB);
}

void draw_screen(GameSession& session, DisplaySettings& edit, std::string& message, bool entered) {
    Frontend& frontend = session.screens;
    const LocTable& text = session.frontend.text;
    switch (frontend.screen) {
    case FrontendScreen::title: {
        const MenuList& menu = frontend.title_menu;
        // Disabled entries keep their index, so the row numbers agree with title_menu.selected and
        // with what activate_row receives.
        for (std::size_t i = 0; i < menu.items.size(); ++i)
            frontend_row(frontend, static_cast<std::uint32_t>(i), frontend_text(text, menu.items[i].label),
                         menu.items[i].enabled != 0);
        wrapped("Native engine development build. Game progress loading is not available yet.");
        break;
    }
    case FrontendScreen::new_game:
        wrapped(frontend_text(text, 591));
        ImGui::Spacing();
        wrapped("This build loads Vozadado's scenery and collision. Player gameplay and progress saving are still in "
                "development.");
        frontend_row(frontend, 0, "Start", true);
        frontend_row(frontend, 1, "Cancel", true);
        break;
    case FrontendScreen::loading: text_line("Loading Vozadado..."); break;
    case FrontendScreen::options:
        text_line(frontend_text(text, 452));
        frontend_row(frontend, 0, "Graphics", true);
        frontend_row(frontend, 1, frontend_text(text, 712), true);
        frontend_row(frontend, 2, "Back", true);
        break;
    case FrontendScreen::display: draw_graphics(session, edit, message, entered); break;
    case FrontendScreen::controls:
        text_line(frontend_text(text, 712));
        wrapped("Menus: Arrow keys / D-pad or left stick. Enter / A selects; Esc / B goes back.");
        ImGui::Spacing();
        wrapped("Vandrel: WASD / left stick moves. Space / A jumps; hold it in the air to glide. E or left mouse / B "
                "fires. Tap F / X for the wrench combo. G or C + F / LT + X throws the wrench. F / X in the air "
                "performs a hyper strike. R / Y opens a nearby vendor; H / Back opens Help Desk.");
        ImGui::Spacing();
        wrapped("Level inspection: hold right mouse and use WASD to move, Q / E vertically. Controller sticks "
                "move/look; bumpers move vertically. Esc or Start pauses. F1 opens the development tools. F2 opens "
                "photo mode.");
        frontend_row(frontend, 0, "Back", true);
        break;
    case FrontendScreen::notice:
        wrapped(frontend.notice);
        frontend_row(frontend, 0, "Back", true);
        break;
    case FrontendScreen::level_bootstrap:
    case FrontendScreen::pause: break;
    }
}

}  // namespace

std::string frontend_text(const LocTable& text, std::uint32_t id) {
    const LocText* t = text.find(id, 0);
    return t != nullptr ? loc_text_to_utf8(*t) : std::to_string(id);
}

void frontend_row(Frontend& frontend, std::uint32_t row, const std::string& label, bool enabled) {
    const bool selected =
        frontend.screen == FrontendScreen::title ? row == frontend.title_menu.selected : row == frontend.row;
    // Every push here has its pop before the click is acted on, and selected is read once so that
    // the colour's push and pop agree. The row id keeps two rows with equal labels apart.
    ImGui::BeginDisabled(!enabled);
    ImGui::PushID(static_cast<int>(row));
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.13f, 0.40f, 0.57f, 1.00f));
    const bool clicked = full_width_button(((selected ? ">  " : "   ") + label).c_str());
    if (selected) ImGui::PopStyleColor();
    ImGui::PopID();
    ImGui::EndDisabled();
    // This can change the screen while draw_screen is still in the old screen's case, so the
    // remaining rows of that screen are drawn for the rest of the frame.
    if (clicked) frontend.activate_row(row);
}

void frontend_enter_selects(const Frontend& frontend) {
    if (frontend.screen != FrontendScreen::display) return;
    ImGuiIO& io = ImGui::GetIO();
    // A press is Enter going down on this screen; one held since before (the press that chose
    // this screen) is none until it is released. Held on, it holds the activation it started.
    const bool activating = io.NavInputsDownDuration[ImGuiNavInput_Activate] >= 0.0f;
    // The durations are still those of the previous frame, negative for a key that was up. An
    // Enter held over from the options screen has a duration of 0 or more and no activation, so it
    // is ignored; after a release the next press counts. An unmapped key has index -1, hence the
    // range test.
    const auto pressed = [&](int key) {
        if (key < 0 || key >= IM_ARRAYSIZE(io.KeysDown) || !io.KeysDown[key]) return false;
        return activating || io.KeysDownDuration[key] < 0.0f;  // up at the frame before
    };
    if (pressed(io.KeyMap[ImGuiKey_Enter]) || pressed(io.KeyMap[ImGuiKey_KeyPadEnter]))
        io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
}

void draw_frontend(GameSession& session, DisplaySettings& edit, bool pad_hints, std::string& message) {
    const Frontend& frontend = session.screens;
    if (frontend.screen == FrontendScreen::level_bootstrap) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // On a 1280 x 720 display the window sits at y 129.6 and is 510 wide; at a width of 500 it
    // narrows to 420. The height of 0 leaves it to fit the contents.
    ImGui::SetNextWindowPos(ImVec2(40.0f, std::max(0.18f * display.y, 24.0f)), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 80.0f, 510.0f), 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.94f);
    const bool graphics = frontend.screen == FrontendScreen::display;
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_AlwaysAutoResize;
    // The other screens show the selection kept in Frontend, so ImGui's navigation is turned off
    // there and does not add a second cursor.
    if (!graphics) flags |= ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##native_frontend", nullptr, flags)) {
        ImGui::SetWindowFontScale(1.35f);
        // The screen drawn last lives in the window's own storage.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID last_id = ImGui::GetID("##last_screen");
        const bool entered = graphics && storage->GetInt(last_id, -1) != static_cast<int>(FrontendScreen::display);
        // Stored before draw_screen, because a click there can change the screen. Stored
        // afterwards, a click that opens the graphics screen would already have recorded it, and
        // entered would be false on its first frame.
        storage->SetInt(last_id, static_cast<int>(frontend.screen));

        text_line("VANDREL & GORBU");
        ImGui::TextColored(ImVec4(0.5f, 0.85f, 1.0f, 1.0f), "PELLAMORE");
        ImGui::Separator();
        draw_screen(session, edit, message, entered);
        ImGui::Separator();
        text_line(pad_hints ? "A: Select    B: Back" : "Enter: Select    Esc: Back");
    }
    // ImGui requires End even when Begin returns false.
    ImGui::End();
}

}  // namespace pel
