// Dear ImGui's SDL and OpenGL back ends draw a frame on the renderer's context.
#include <imgui.h>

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

}  // namespace
}  // namespace pel::render_test
