// Dear ImGui's SDL and OpenGL back ends draw a frame on the renderer's context, and
// the back end's input queue hands SDL events to ImGui's frames.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imgui_backend.h"
#include "tests/render/render_test_support.h"

namespace pel::render_test {
namespace {

TEST_F(RendererTest, ImGuiBackEndsDrawAFrameWithoutGlErrors) {
    std::string error;
    ASSERT_TRUE(platform::imgui_backend_init(test_window(), *renderer.context(), &error)) << error;
    EXPECT_TRUE(platform::imgui_backend_running());
    EXPECT_FALSE(platform::imgui_backend_init(test_window(), *renderer.context(), &error));
    EXPECT_EQ(error, "Dear ImGui is already running");
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.IniFilename, nullptr);
    EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
    EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);

    for (int frame = 0; frame < 3; ++frame) {
        platform::imgui_backend_new_frame();
        ImGui::NewFrame();
        ImGui::Begin("##backend_test");
        ImGui::TextUnformatted("Checkpoint reached");
        ImGui::End();
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), 0x82000000);
        ImGui::Render();
        platform::imgui_backend_render();
    }
    // The SDL back end sized the display from the window.
    EXPECT_FLOAT_EQ(io.DisplaySize.x, float(kWidth));
    EXPECT_FLOAT_EQ(io.DisplaySize.y, float(kHeight));
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    EXPECT_TRUE(io.Fonts->IsBuilt());

    platform::imgui_backend_shutdown();
    EXPECT_FALSE(platform::imgui_backend_running());
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    platform::imgui_backend_shutdown();  // twice is harmless
    ASSERT_TRUE(platform::imgui_backend_init(test_window(), *renderer.context(), &error)) << error;
    platform::imgui_backend_shutdown();
}

TEST(ImGuiBackEnd, NeedsAWindowAndAContext) {
    std::string error;
    EXPECT_FALSE(platform::imgui_backend_init(platform::GlWindow{}, platform::GlContext{}, &error));
    EXPECT_EQ(error, "Dear ImGui needs a window and its context");
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    platform::imgui_backend_new_frame();  // nothing without a running back end
    platform::imgui_backend_render();
    EXPECT_FALSE(platform::imgui_backend_process_event(nullptr));
}

// Three text fields in a window, fed SDL events through the back end, one frame at a time.
struct ImGuiInput : RendererTest {
    static constexpr std::size_t kFieldSize = 32768;
    std::array<std::array<char, kFieldSize>, 3> fields{};
    std::array<ImVec2, 3> centres{};
    int focus = -1;  // the field the next frame gives the keyboard
    int active = -1;  // the field active in the last frame

    void SetUp() override {
        RendererTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(platform::imgui_backend_init(test_window(), *renderer.context(), &error)) << error;
    }
    void TearDown() override {
        platform::imgui_backend_shutdown();
        RendererTest::TearDown();
    }
    // A fresh context and queue, for the next case.
    void restart() {
        platform::imgui_backend_shutdown();
        std::string error;
        ASSERT_TRUE(platform::imgui_backend_init(test_window(), *renderer.context(), &error)) << error;
    }
    // Field 1 holds the text and has the keyboard, its cursor at the end.
    void start_in_field(const char* text) {
        std::strcpy(fields[1].data(), text);
        focus = 1;
        frames(3);
        ASSERT_EQ(active, 1);
        send({key(SDL_SCANCODE_END, true)});
        frames(2);
        send({key(SDL_SCANCODE_END, false)});
        frames(2);
    }
    void frame() {
        platform::imgui_backend_new_frame(1.0f / 60.0f);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = centres[2];  // the pointer rests on field 2 (the hidden window has none)
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kWidth), float(kHeight)));
        ImGui::Begin("##fields", nullptr, ImGuiWindowFlags_NoDecoration);
        active = -1;
        for (int i = 0; i < 3; ++i) {
            if (focus == i) ImGui::SetKeyboardFocusHere();
            const std::string label = "##field" + std::to_string(i);
            ImGui::InputText(label.c_str(), fields[i].data(), kFieldSize);
            if (ImGui::IsItemActive()) active = i;
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            centres[i] = ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2);
        }
        focus = -1;
        ImGui::End();
        ImGui::Render();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static void send(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) EXPECT_TRUE(platform::imgui_backend_process_event(&e));
    }
    static bool key_down(SDL_Scancode code) { return ImGui::GetIO().KeysDown[code]; }
    static SDL_Event key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        return e;
    }
    static SDL_Event text(char c) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.text[0] = c;
        return e;
    }
    // A letter typed: its key's press, its character and the release.
    static void type(std::vector<SDL_Event>& events, char letter) {
        const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
        events.insert(events.end(), {key(code, true), text(letter), key(code, false)});
    }
    static SDL_Event stick(std::int16_t value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = SDL_JoystickGetDeviceInstanceID(0);
        e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
        e.caxis.value = value;
        return e;
    }
    static SDL_Event left_button(bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
};

// Dear ImGui reads the modifiers once a frame: each key keeps those down when it was pressed.
// Each case has its control, the modifier in the other order.
TEST_F(ImGuiInput, KeysKeepTheModifiersTheyWerePressedWith) {
    constexpr SDL_Scancode kCtrl = SDL_SCANCODE_LCTRL, kShift = SDL_SCANCODE_LSHIFT, kBack = SDL_SCANCODE_BACKSPACE,
                           kTab = SDL_SCANCODE_TAB, kA = SDL_SCANCODE_A;
    const auto down = [](SDL_Scancode code) { return key(code, true); };
    const auto up = [](SDL_Scancode code) { return key(code, false); };
    std::vector<SDL_Event> typed_x;
    type(typed_x, 'x');
    struct Case {
        const char* name;
        std::vector<std::vector<SDL_Event>> batches;  // each sent before the frames that take it
        const char* text;
        int active;
    };
    const Case cases[] = {
        {"BackSpace, then Ctrl", {{down(kBack), down(kCtrl), up(kBack), up(kCtrl)}}, "hello worl", 1},
        {"Ctrl, then BackSpace", {{down(kCtrl), down(kBack), up(kBack), up(kCtrl)}}, "hello ", 1},
        {"A with Ctrl held, Ctrl let go", {{down(kCtrl)}, {down(kA), up(kCtrl), up(kA)}, typed_x}, "x", 1},
        {"Ctrl let go, then A", {{down(kCtrl)}, {up(kCtrl), down(kA), text('a'), up(kA)}, typed_x}, "hello worldax", 1},
        {"Tab, then Shift", {{down(kTab), down(kShift), up(kTab), up(kShift)}}, "hello world", 2},
        {"Shift, then Tab", {{down(kShift), down(kTab), up(kTab), up(kShift)}}, "hello world", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_in_field("hello world");
        if (HasFatalFailure()) return;
        for (const std::vector<SDL_Event>& batch : c.batches) {
            send(batch);
            frames(6);
        }
        EXPECT_EQ(active, c.active);
        EXPECT_STREQ(fields[1].data(), c.text);
        restart();
        if (HasFatalFailure()) return;
    }
}

// A click gives field 2 the keyboard in its frame only: an h typed while the button is down,
// all before that frame, goes there, not to field 1, which still had the keyboard as the click's
// frame began.
TEST_F(ImGuiInput, KeysAfterAClickGoToTheFieldItActivates) {
    start_in_field("hello");
    if (HasFatalFailure()) return;
    send({left_button(true), key(SDL_SCANCODE_H, true), text('h'), left_button(false), key(SDL_SCANCODE_H, false)});
    frames(6);
    EXPECT_EQ(active, 2);
    EXPECT_STREQ(fields[1].data(), "hello");
    EXPECT_STREQ(fields[2].data(), "h");
}

// A stick resting at the edge of the dead zone: its noise changes no direction, so it holds back
// no key and takes no room from the keys. A direction ends only well inside the dead zone, and one
// that ended and started again is two changes, so the key after it waits a frame.
TEST_F(ImGuiInput, StickNoiseHoldsNoKeyBack) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> moves;
        int frames_to_return;  // until Return, sent after the moves, shows down
    };
    std::vector<std::int16_t> noise;
    for (int i = 0; i < 200; ++i) noise.push_back(i % 2 == 0 ? 7990 : 8010);
    std::vector<std::int16_t> pulled = noise;
    for (std::int16_t& v : pulled) v = std::int16_t(-v);
    const Case cases[] = {
        {"noise at the edge, pushed", noise, 1},
        {"noise at the edge, pulled", pulled, 1},
        {"back to 6010 and out again", {6010, 8010}, 1},
        {"back to 5990 and out again", {5990, 8010}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int16_t out = c.moves.back() < 0 ? -8010 : 8010;
        send({stick(out)});
        frames(2);
        std::vector<SDL_Event> events;
        for (const std::int16_t v : c.moves) events.push_back(stick(v));
        events.push_back(key(SDL_SCANCODE_RETURN, true));
        send(events);
        int shown = 0;
        while (shown < 300 && !key_down(SDL_SCANCODE_RETURN)) {
            frame();
            ++shown;
        }
        EXPECT_EQ(shown, c.frames_to_return);
        send({key(SDL_SCANCODE_RETURN, false), stick(0)});
        frames(3);
    }
    // A tap of Return before 20,000 motions of noise, more than the queue's limit, is seen.
    std::vector<SDL_Event> events{key(SDL_SCANCODE_RETURN, true), key(SDL_SCANCODE_RETURN, false)};
    for (int i = 0; i < 20000; ++i) events.push_back(stick(i % 2 == 0 ? 8010 : 7990));
    send(events);
    bool seen = false;
    for (int f = 0; f < 5; ++f) {
        frame();
        seen = seen || key_down(SDL_SCANCODE_RETURN);
    }
    EXPECT_TRUE(seen);
}

// However many events a stopped frame gathers, no typed character or press is lost: "abc", 600
// stick motions at the edge of the dead zone and "x"; 300 and 2,000 letters, each fifth taken back
// with BackSpace; 20,000 letters, more than the queue holds at its limit (their characters still
// reach the field).
TEST_F(ImGuiInput, NothingTypedIsLostInALongFrame) {
    struct Case {
        const char* name;
        std::string before;
        int stick_motions = 0;
        std::string after;
        int letters = 0;
        bool take_back = false;
    };
    const Case cases[] = {
        {"x after the stick's noise", "abc", 600, "x"},
        {"300 letters", "", 0, "", 300, true},
        {"2,000 letters", "", 0, "", 2000, true},
        {"20,000 letters", "", 0, "", 20000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_in_field("");
        if (HasFatalFailure()) return;
        std::vector<SDL_Event> events;
        std::string wanted = c.before + c.after;
        std::size_t keys = wanted.size();
        for (const char l : c.before) type(events, l);
        for (int i = 0; i < c.stick_motions; ++i) events.push_back(stick(i % 2 == 0 ? 8010 : 7990));
        for (const char l : c.after) type(events, l);
        for (int i = 0; i < c.letters; ++i) {
            const char l = char('a' + i * 7 % 26);
            type(events, l);
            if (c.take_back && i % 5 == 4) {
                events.insert(events.end(), {key(SDL_SCANCODE_BACKSPACE, true), key(SDL_SCANCODE_BACKSPACE, false)});
                ++keys;
            } else {
                wanted += l;
            }
            ++keys;
        }
        send(events);
        frames(int(keys) + 10);
        const std::string got = fields[1].data();
        EXPECT_EQ(got.size(), wanted.size());
        const auto differs = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end()).first - got.begin();
        EXPECT_TRUE(got == wanted) << "differs from character " << differs;
        send({stick(0)});
        frames(2);
        restart();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace pel::render_test
