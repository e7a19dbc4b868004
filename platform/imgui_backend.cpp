#include "platform/imgui_backend.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

namespace pel::platform {
namespace {

bool running = false;

bool fail(std::string* error, const char* message) {
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace

bool imgui_backend_init(const GlWindow& window, const GlContext& context, std::string* error) {
    if (running) return fail(error, "Dear ImGui is already running");
    if (window.handle == nullptr || context.handle == nullptr) return fail(error, "Dear ImGui needs a window and its context");
    if (!IMGUI_CHECKVERSION()) return fail(error, "Dear ImGui version mismatch");
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window.handle), context.handle)) {
        ImGui::DestroyContext();
        return fail(error, "Dear ImGui SDL back end failed to start");
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return fail(error, "Dear ImGui OpenGL back end failed to start");
    }
    running = true;
    if (error != nullptr) error->clear();
    return true;
}

bool imgui_backend_running() { return running; }

void imgui_backend_new_frame() {
    if (!running) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
}

void imgui_backend_render() {
    if (!running) return;
    if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
}

bool imgui_backend_process_event(const void* sdl_event) {
    if (!running || sdl_event == nullptr) return false;
    return ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdl_event));
}

int imgui_function_key(int number) {
    if (number < 1 || number > 12) return -1;
    return SDL_SCANCODE_F1 + (number - 1);  // F1..F12 are consecutive
}

void imgui_backend_shutdown() {
    if (!running) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    running = false;
}

}  // namespace pel::platform
