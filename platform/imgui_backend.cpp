#include "platform/imgui_backend.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <array>
#include <cstdlib>

#include "platform/out_of_memory.h"

namespace pel::platform {
namespace {

bool running = false;
SDL_Window* ui_window = nullptr;

// ImGui (1.86) reads keys as held at each new frame, so a key pressed and
// released between two frames would never be seen. Such a key is shown down
// for one frame as a fresh press; its real state returns at the next frame.
constexpr std::size_t kKeyCount = 512;  // io.KeysDown, indexed by scancode
std::array<bool, kKeyCount> key_held{};
std::array<bool, kKeyCount> key_went_down{};
std::array<bool, kKeyCount> key_shown{};

// The same for the pad the SDL back end polls (device 0): a face button or D-pad
// direction pressed since the frame before shows as its navigation input.
constexpr std::array<int, SDL_CONTROLLER_BUTTON_MAX> kButtonNav = [] {
    std::array<int, SDL_CONTROLLER_BUTTON_MAX> nav{};
    nav.fill(-1);
    nav[SDL_CONTROLLER_BUTTON_A] = ImGuiNavInput_Activate;
    nav[SDL_CONTROLLER_BUTTON_B] = ImGuiNavInput_Cancel;
    nav[SDL_CONTROLLER_BUTTON_X] = ImGuiNavInput_Menu;
    nav[SDL_CONTROLLER_BUTTON_Y] = ImGuiNavInput_Input;
    nav[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = ImGuiNavInput_DpadLeft;
    nav[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = ImGuiNavInput_DpadRight;
    nav[SDL_CONTROLLER_BUTTON_DPAD_UP] = ImGuiNavInput_DpadUp;
    nav[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = ImGuiNavInput_DpadDown;
    return nav;
}();
std::array<bool, SDL_CONTROLLER_BUTTON_MAX> button_went_down{};

void note_key(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        key_went_down.fill(false);
        button_went_down.fill(false);
    }
    if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX &&
        e.cbutton.which == SDL_JoystickGetDeviceInstanceID(0))
        button_went_down[e.cbutton.button] = true;
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    const auto code = static_cast<std::size_t>(e.key.keysym.scancode);
    if (code >= kKeyCount) return;
    key_held[code] = e.type == SDL_KEYDOWN;
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0) key_went_down[code] = true;
}

void show_key_presses() {
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t k = 0; k < kKeyCount; ++k)
        if (key_shown[k]) io.KeysDown[k] = key_held[k];
    key_shown.fill(false);
    const bool focus = ui_window != nullptr && SDL_GetKeyboardFocus() == ui_window;
    for (std::size_t k = 0; focus && k < kKeyCount; ++k) {
        if (!key_went_down[k]) continue;
        io.KeysDown[k] = true;
        io.KeysDownDuration[k] = -1.0f;  // so that this frame sees it go down
        key_shown[k] = true;
    }
    key_went_down.fill(false);
    const bool pad = (io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0;
    for (std::size_t b = 0; focus && pad && b < button_went_down.size(); ++b)
        if (button_went_down[b] && kButtonNav[b] >= 0) io.NavInputs[kButtonNav[b]] = 1.0f;
    button_went_down.fill(false);
}

void* imgui_allocate(std::size_t bytes, void*) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw OutOfMemory("Dear ImGui", bytes);
    return block;
}

void imgui_free(void* block, void*) { std::free(block); }

bool fail(std::string* error, const char* message) {
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace

void install_imgui_allocator() { ImGui::SetAllocatorFunctions(imgui_allocate, imgui_free); }

bool imgui_backend_init(const GlWindow& window, const GlContext& context, std::string* error) {
    if (running) return fail(error, "Dear ImGui is already running");
    if (window.handle == nullptr || context.handle == nullptr) return fail(error, "Dear ImGui needs a window and its context");
    if (!IMGUI_CHECKVERSION()) return fail(error, "Dear ImGui version mismatch");
    install_imgui_allocator();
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
    ui_window = static_cast<SDL_Window*>(window.handle);
    key_held.fill(false);
    key_went_down.fill(false);
    key_shown.fill(false);
    button_went_down.fill(false);
    if (error != nullptr) error->clear();
    return true;
}

bool imgui_backend_running() { return running; }

void imgui_backend_new_frame() {
    if (!running) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    show_key_presses();
}

void imgui_backend_render() {
    if (!running) return;
    if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
}

bool imgui_backend_process_event(const void* sdl_event) {
    if (!running || sdl_event == nullptr) return false;
    const auto* event = static_cast<const SDL_Event*>(sdl_event);
    note_key(*event);
    return ImGui_ImplSDL2_ProcessEvent(event);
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
    ui_window = nullptr;
}

}  // namespace pel::platform
