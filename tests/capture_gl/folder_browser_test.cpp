// The capture window's folder browser, worked by XTEST keys and clicks on a
// shown window, with no desktop chooser to be found.
#include <X11/keysym.h>
// Needed before the GL header for the prototypes of glViewport, glClear and the other calls below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "capture/capture_controller.h"
#include "capture/folder_browser.h"
#include "platform/environment.h"
#include "platform/gl_window.h"
#include "platform/imgui_backend.h"
#include "platform/window_events.h"
#include "tests/imgui_frames.h"
#include "tests/render/render_test_support.h"
#include "xtest_input.h"

namespace pel::capture_test {
namespace {

namespace fs = std::filesystem;

// Names the window when it is opened and finds it again through X, so both uses must agree.
constexpr const char* kTitle = "pel folder browser test";

// An environment variable set for the test's time.
struct EnvFor {
    // Declared before old on purpose: members are initialised in this order, and old's initialiser
    // reads name after n has been moved from.
    std::string name;
    std::optional<std::string> old;
    EnvFor(std::string n, const std::string& value) : name(std::move(n)), old(platform::environment_variable(name)) {
        platform::set_environment_variable(name, value);
    }
    // Hands back exactly what the constructor read, the empty optional included.
    ~EnvFor() { platform::set_environment_variable(name, old); }
};

class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!input.available()) GTEST_SKIP() << "no display with XTEST";
        platform::GlWindowOptions options;
        options.title = kTitle;
        options.width = 800;
        options.height = 600;
        std::string error;
        ASSERT_TRUE(platform::open_gl_window(options, window, &error)) << error;
        ASSERT_TRUE(platform::create_gl_context(window, false, context, &error)) << error;
        ASSERT_TRUE(platform::imgui_backend_init(window, context, &error)) << error;
        // The window may not be findable at once, so frames are drawn, which also pumps its
        // events, until the title turns up or 100 frames have passed.
        for (int i = 0; i < 100 && x_window == 0; ++i) {
            frame();
            x_window = input.find_window(kTitle);
        }
        ASSERT_NE(x_window, 0u);
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there may be no backend to shut
        // down and no context for glGetError.
        if (platform::imgui_backend_running()) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            platform::imgui_backend_shutdown();
        }
    }

    // One frame of the controller's window; the texts it drew.
    std::string frame() {
        // Events are pumped before the new frame starts, so input that has arrived counts in this
        // frame rather than the next.
        platform::pump_window_events(window);
        platform::imgui_backend_new_frame();
        ImGui::NewFrame();
        // SetUp already draws frames while looking for the window, before a test has made the
        // controller.
        if (controller) controller->draw_window(false);
        ImGui::Render();
        int w = 0, h = 0;
        platform::gl_drawable_size(window, w, h);
        glViewport(0, 0, w, h);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        platform::imgui_backend_render();
        platform::swap_gl_window(context);
        return test::ImGuiFrames::drawn_text();
    }
    // Frames until the condition holds (at most 300): the last frame's texts.
    bool frames_until(const std::function<bool(const std::string&)>& done) {
        // At least one new frame is drawn before the condition is asked, so old text cannot
        // satisfy it. The last texts stay in shown for the failure messages.
        for (int i = 0; i < 300; ++i) {
            shown = frame();
            if (done(shown)) return true;
        }
        return false;
    }
    // A key goes down and comes up, each seen by ImGui before the next.
    void tap(KeySym symbol, int imgui_key) {
        input.key(symbol, true);
        // Without this wait, press and release could be pumped in one frame, and KeysDown would
        // never be seen set.
        EXPECT_TRUE(frames_until([&](const std::string&) { return ImGui::GetIO().KeysDown[imgui_key]; }));
        input.key(symbol, false);
        EXPECT_TRUE(frames_until([&](const std::string&) { return !ImGui::GetIO().KeysDown[imgui_key]; }));
    }
    // A left click on the first glyph of the text.
    void click(const std::string& text) {
        ImVec2 at;
        // A failed assertion here returns from click() alone; the calling test goes on to its next
        // check.
        ASSERT_TRUE(test::ImGuiFrames::text_at(text, at)) << text << " is not shown:\n" << shown;
        input.point_at(x_window, int(at.x), int(at.y));
        // The button must wait until ImGui has the new pointer position, or the press could count
        // at the old one. The tolerance of 1.5 pixels absorbs rounding of the coordinates.
        ASSERT_TRUE(frames_until([&](const std::string&) {
            const ImVec2 p = ImGui::GetIO().MousePos;
            return std::abs(p.x - int(at.x)) < 1.5f && std::abs(p.y - int(at.y)) < 1.5f;
        }));
        input.left_button(true);
        EXPECT_TRUE(frames_until([](const std::string&) { return ImGui::GetIO().MouseDown[0]; }));
        input.left_button(false);
        EXPECT_TRUE(frames_until([](const std::string&) { return !ImGui::GetIO().MouseDown[0]; }));
    }

    // Destruction runs from the bottom up: the controller goes before the context, and the context
    // before its window.
    test::XTestInput input;
    platform::GlWindow window;
    platform::GlContext context;
    Window x_window = 0;
    std::unique_ptr<CaptureController> controller;
    std::string shown;
};

// A plain substring search, so the tests look for "alpha/" with its slash to mean a list entry;
// the path of the open folder ends in "alpha" without one.
bool has(const std::string& shown, const std::string& text) { return shown.find(text) != std::string::npos; }

// Walks from the root into beta, back up, into alpha and out through Choose, then checks the
// choice in the settings, on the screen and in the file.
TEST_F(FolderBrowserTest, ListsOpensGoesUpAndChoosesWithKeysAndClicks) {
    render_test::TempFolder dir;
    const fs::path root = dir / "root";
    // One empty folder, one with a subfolder, and two entries, a hidden folder and a plain file,
    // that the list must leave out.
    fs::create_directories(root / "alpha");
    fs::create_directories(root / "beta" / "inner");
    fs::create_directories(root / ".hidden");
    std::ofstream(root / "file.txt") << "x";
    // No portal and no chooser program: the browser in the window takes over.
    const fs::path no_programs = dir / "bin";
    fs::create_directories(no_programs);
    // Both variables are changed before the controller is made and stay so until the test body
    // ends. Nothing creates the bus socket's path, so a connection to it fails.
    const EnvFor path("PATH", no_programs.string());
    const EnvFor bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no_bus").string());
    const fs::path settings = dir / "capture.ini";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // controller is given its path. The folder in it is where the browser is expected to start.
    std::ofstream(settings) << "folder=" << root.string() << "\n";
    controller = std::make_unique<CaptureController>("Pellamore", "pel", settings);

    tap(XK_F11, platform::imgui_function_key(11));
    ASSERT_TRUE(frames_until([](const std::string& s) { return has(s, "Browse..."); })) << shown;
    click("Browse...");
    // Waits for an entry as well as the title, so the checks below look at a filled list.
    ASSERT_TRUE(frames_until([](const std::string& s) { return has(s, kChooseFolderTitle) && has(s, "beta/"); }))
        << shown;
    EXPECT_TRUE(has(shown, "alpha/"));
    EXPECT_FALSE(has(shown, ".hidden"));
    EXPECT_FALSE(has(shown, "file.txt"));

    // The keys start on the first folder: Down goes to beta, Space opens it.
    tap(XK_Down, ImGui::GetIO().KeyMap[ImGuiKey_DownArrow]);
    // KeyMap turns ImGui's named key into the index used in KeysDown, which is what tap() watches.
    tap(XK_space, ImGui::GetIO().KeyMap[ImGuiKey_Space]);
    ASSERT_TRUE(frames_until([](const std::string& s) { return has(s, "inner/"); })) << shown;
    EXPECT_TRUE(has(shown, (root / "beta").string()));
    EXPECT_FALSE(has(shown, "alpha/"));
    click("Up");
    ASSERT_TRUE(frames_until([](const std::string& s) { return has(s, "alpha/") && has(s, "beta/"); })) << shown;
    // Space opens alpha, which has no folders: the keys are then on Choose.
    tap(XK_space, ImGui::GetIO().KeyMap[ImGuiKey_Space]);
    // An empty folder shows no entry of its own, so the vanishing of beta is the sign that alpha
    // has opened.
    ASSERT_TRUE(frames_until([](const std::string& s) { return !has(s, "beta/"); })) << shown;
    // Presses Choose through the keyboard focus; the title's disappearance then shows that the
    // browser has closed.
    tap(XK_space, ImGui::GetIO().KeyMap[ImGuiKey_Space]);
    ASSERT_TRUE(frames_until([](const std::string& s) { return !has(s, kChooseFolderTitle); })) << shown;

    EXPECT_EQ(controller->settings().folder, root / "alpha");
    EXPECT_TRUE(has(shown, (root / "alpha").string()));  // the typed field shows it
    std::stringstream saved;
    saved << std::ifstream(settings).rdbuf();
    // The newline is part of the match, so a longer path that merely begins with this one would
    // not pass.
    EXPECT_TRUE(has(saved.str(), "folder=" + (root / "alpha").string() + "\n")) << saved.str();
}

}  // namespace
}  // namespace pel::capture_test
