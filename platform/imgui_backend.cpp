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

// ImGui (1.86) reads keys and pad buttons as held at each new frame, so a press
// that begins and ends between two frames would never be seen, nor the second of
// two presses within one frame or in two frames in a row. Each press is counted
// and shown as its own: down for a frame, with a frame up before it when the one
// before showed it down; then the real state returns.
constexpr std::size_t kKeyCount = 512;  // io.KeysDown, indexed by scancode
constexpr std::uint8_t kMostPresses = 16;  // presses waiting for their frames, a key or button

struct ImGuiPresses {
    std::uint8_t waiting = 0;
    bool shown_down = false;  // as ImGui saw it at the last frame

    void press() {
        if (waiting < kMostPresses) ++waiting;
    }
    // Down or up for this frame: a waiting press, else the held state.
    bool show(bool held) {
        if (waiting == 0) return shown_down = held;
        if (shown_down) return shown_down = false;
        --waiting;
        return shown_down = true;
    }
};

std::array<bool, kKeyCount> key_held{};
std::array<ImGuiPresses, kKeyCount> key_presses{};

// The same for the pad the SDL back end polls (device 0): a face button or D-pad
// direction shows as its navigation input.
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
std::array<ImGuiPresses, SDL_CONTROLLER_BUTTON_MAX> button_presses{};

void forget_presses() {
    key_presses.fill(ImGuiPresses{});
    button_presses.fill(ImGuiPresses{});
}

void note_key(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) forget_presses();
    if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX &&
        e.cbutton.which == SDL_JoystickGetDeviceInstanceID(0))
        button_presses[e.cbutton.button].press();
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    const auto code = static_cast<std::size_t>(e.key.keysym.scancode);
    if (code >= kKeyCount) return;
    key_held[code] = e.type == SDL_KEYDOWN;
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0) key_presses[code].press();
}

// After the SDL back end's new frame, which sets the pad's navigation inputs as held.
void show_key_presses() {
    ImGuiIO& io = ImGui::GetIO();
    const bool focus = ui_window != nullptr && SDL_GetKeyboardFocus() == ui_window;
    if (!focus) forget_presses();
    for (std::size_t k = 0; k < kKeyCount; ++k) io.KeysDown[k] = key_presses[k].show(key_held[k]);
    const bool pad = (io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0;
    for (std::size_t b = 0; b < button_presses.size(); ++b) {
        const int nav = kButtonNav[b];
        if (nav < 0) continue;
        const bool down = button_presses[b].show(pad && io.NavInputs[nav] > 0.0f);
        if (pad) io.NavInputs[nav] = down ? 1.0f : 0.0f;
    }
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
    forget_presses();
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

void imgui_backend_forget_presses() { forget_presses(); }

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
