#include "platform/imgui_backend.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/out_of_memory.h"

namespace pel::platform {
namespace {

bool running = false;

// Dear ImGui 1.86 reads keys, mouse buttons and pad buttons as held at each new
// frame and has no input queue of its own: a press that begins and ends between
// two frames would never be seen, nor the second of two presses within a frame,
// and two keys changed in one frame lose their order. So every SDL event ImGui
// reads waits here, in arrival order, and each frame takes events from the front
// until one would change an input that already changed in that frame: that event
// and all after it wait for the next frame. Each press thus gets a frame of its
// own, and nothing overtakes it. ImGui also reads the modifiers once a frame, so a
// modifier change after another key's change waits, and a click may give a field the
// keyboard only in its frame, so the keys after a mouse button change wait too.
constexpr std::size_t kKeyCount = 512;  // io.KeysDown, indexed by scancode
constexpr std::size_t kMouseButtons = 3;
constexpr std::size_t kPadButtons = SDL_CONTROLLER_BUTTON_MAX;
constexpr std::size_t kStickDirections = 4;  // left, right, up, down of the left stick
constexpr std::size_t kMouseId = kKeyCount;
constexpr std::size_t kButtonId = kMouseId + kMouseButtons;
constexpr std::size_t kStickId = kButtonId + kPadButtons;
constexpr std::size_t kInputIds = kStickId + kStickDirections;
constexpr std::size_t kQueueStart = 256;    // events the queue holds at first
constexpr std::size_t kQueueLimit = 16384;  // it grows up to this; past it the oldest joins the frame at once
// A stick direction starts past the dead zone (the SDL back end's) and ends only inside the
// release zone, so that a stick resting at the edge changes nothing.
constexpr int kStickDeadZone = 8000;
constexpr int kStickRelease = 6000;

using InputSet = std::bitset<kInputIds>;

// The pad buttons that ImGui navigates with, as the SDL back end maps them.
struct ButtonNav {
    SDL_GameControllerButton button;
    ImGuiNavInput nav;
};
constexpr ButtonNav kButtonNav[] = {
    {SDL_CONTROLLER_BUTTON_A, ImGuiNavInput_Activate},
    {SDL_CONTROLLER_BUTTON_B, ImGuiNavInput_Cancel},
    {SDL_CONTROLLER_BUTTON_X, ImGuiNavInput_Menu},
    {SDL_CONTROLLER_BUTTON_Y, ImGuiNavInput_Input},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ImGuiNavInput_DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ImGuiNavInput_DpadRight},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, ImGuiNavInput_DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ImGuiNavInput_DpadDown},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ImGuiNavInput_FocusPrev},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ImGuiNavInput_FocusNext},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ImGuiNavInput_TweakSlow},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ImGuiNavInput_TweakFast},
};

struct InputQueue {
    std::vector<SDL_Event> events;  // a ring; it grows as the waiting events need and never shrinks
    std::size_t first = 0, count = 0;
    InputSet down;  // as the events taken so far leave them
    InputSet held;  // down at a change of screen: shown up until released
    InputSet shown;  // as ImGui saw them at the last frame
    std::array<std::int16_t, 2> stick{};  // left stick x and y, as taken
    // As all the waiting events leave down and stick, and how many of the last waiting events
    // are stick motions that change no direction (at most one per axis: they merge).
    InputSet tail_down;
    std::array<std::int16_t, 2> tail_stick{};
    std::size_t quiet = 0;
    float wheel = 0.0f, wheel_h = 0.0f;   // taken in this frame
    bool clicked = false;                 // a mouse button event taken in this frame, at:
    float click_x = 0.0f, click_y = 0.0f;
};

InputQueue input;

bool is_modifier(std::size_t code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

// The pad whose buttons the SDL back end reads (device 0).
bool from_nav_pad(SDL_JoystickID which) { return which == SDL_JoystickGetDeviceInstanceID(0); }

std::size_t mouse_index(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return kMouseButtons;
    }
}

// The stick directions a position of the left stick is in, from those it was in.
InputSet stick_directions(std::int16_t x, std::int16_t y, const InputSet& was) {
    const auto past = [&](int v, std::size_t d) { return v > (was[kStickId + d] ? kStickRelease : kStickDeadZone); };
    InputSet s;
    s[kStickId + 0] = past(-x, 0);
    s[kStickId + 1] = past(x, 1);
    s[kStickId + 2] = past(-y, 2);
    s[kStickId + 3] = past(y, 3);
    return s;
}

// What one event changes: the inputs it sets down or up (`changes`), and their new state.
struct EventChange {
    InputSet changes;
    InputSet now_down;
    bool key_press = false;  // a key other than a modifier went down
    bool key_change = false;  // a key other than a modifier went down or up
    bool modifier_change = false;
    bool text = false;
    bool ignored = true;  // no input ImGui reads
};

EventChange change_of(const SDL_Event& e, const InputSet& down, const std::array<std::int16_t, 2>& stick) {
    EventChange c;
    const auto set = [&](std::size_t id, bool is_down) {
        c.ignored = false;
        if (down[id] == is_down) return;
        c.changes[id] = true;
        c.now_down[id] = is_down;
    };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto code = static_cast<std::size_t>(e.key.keysym.scancode);
            if (code >= kKeyCount || (e.type == SDL_KEYDOWN && e.key.repeat != 0)) break;
            set(code, e.type == SDL_KEYDOWN);
            c.modifier_change = is_modifier(code) && c.changes[code];
            c.key_change = !is_modifier(code) && c.changes[code];
            c.key_press = c.key_change && e.type == SDL_KEYDOWN;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const std::size_t b = mouse_index(e.button.button);
            if (b < kMouseButtons) set(kMouseId + b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.button < kPadButtons && from_nav_pad(e.cbutton.which))
                set(kButtonId + e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            if (!from_nav_pad(e.caxis.which)) break;
            if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
            std::array<std::int16_t, 2> moved = stick;
            moved[e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1] = e.caxis.value;
            const InputSet directions = stick_directions(moved[0], moved[1], down);
            for (std::size_t d = kStickId; d < kInputIds; ++d) set(d, directions[d]);
            break;
        }
        case SDL_MOUSEWHEEL: c.ignored = false; break;
        case SDL_TEXTINPUT:
            c.ignored = false;
            c.text = true;
            break;
        default: break;
    }
    return c;
}

void apply(const SDL_Event& e, const EventChange& c, InputSet& down, std::array<std::int16_t, 2>& stick) {
    down = (down & ~c.changes) | c.now_down;
    if (e.type == SDL_CONTROLLERAXISMOTION) stick[e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1] = e.caxis.value;
}

// The event's change made, without showing anything of it but its state.
void take_state(const SDL_Event& e, const EventChange& c) {
    apply(e, c, input.down, input.stick);
    input.held &= ~(c.changes & ~c.now_down);  // a held input let go is held no more
}

SDL_Event& waiting(std::size_t i) { return input.events[(input.first + i) % input.events.size()]; }
const SDL_Event& front() { return waiting(0); }
void pop() {
    input.first = (input.first + 1) % input.events.size();
    --input.count;
    input.quiet = std::min(input.quiet, input.count);
}

// The state the waiting events leave, worked out afresh (after a change made outside them).
void refresh_tail() {
    input.tail_down = input.down;
    input.tail_stick = input.stick;
    for (std::size_t i = 0; i < input.count; ++i)
        apply(waiting(i), change_of(waiting(i), input.tail_down, input.tail_stick), input.tail_down, input.tail_stick);
    input.quiet = 0;
}

// Twice the room, the waiting events kept in order.
void grow_queue() {
    std::vector<SDL_Event> room(std::min(input.events.size() * 2, kQueueLimit));
    for (std::size_t i = 0; i < input.count; ++i) room[i] = waiting(i);
    input.events.swap(room);
    input.first = 0;
}

// Takes this frame's events from the front of the queue into ImGui's input.
void take_frame_events() {
    ImGuiIO& io = ImGui::GetIO();
    // What changes from the last frame without an event of this one (a hold, a change of screen)
    // already changed: a press after it waits, so that ImGui sees it up in between.
    InputSet changed = (input.down & ~input.held) ^ input.shown;
    bool earlier_key_press = false;  // taken in this frame before the last event taken
    bool last_key_press = false;     // the last event taken
    bool key_changed = false;        // a key other than a modifier changed in this frame
    input.wheel = input.wheel_h = 0.0f;
    input.clicked = false;
    while (input.count > 0) {
        const SDL_Event& e = front();
        const EventChange c = change_of(e, input.down, input.stick);
        if ((c.changes & changed).any()) break;
        // A text field reads a frame's characters before its keys: text after a key press (but
        // that of its own key) waits for the next frame.
        if (c.text && earlier_key_press) break;
        // The frame's last modifiers apply to all its keys: they keep those they were pressed with.
        if (c.modifier_change && key_changed) break;
        // Keys after a click go to the field it makes active, the frame after.
        if (input.clicked && (c.text || c.key_change || c.modifier_change)) break;
        changed |= c.changes;
        key_changed = key_changed || c.key_change;
        take_state(e, c);
        if (e.type == SDL_MOUSEWHEEL) {
            input.wheel += e.wheel.y > 0 ? 1.0f : e.wheel.y < 0 ? -1.0f : 0.0f;
            input.wheel_h += e.wheel.x > 0 ? 1.0f : e.wheel.x < 0 ? -1.0f : 0.0f;
        } else if (c.text) {
            io.AddInputCharactersUTF8(e.text.text);
        } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && c.changes.any()) {
            input.clicked = true;
            input.click_x = static_cast<float>(e.button.x);
            input.click_y = static_cast<float>(e.button.y);
        }
        if (!c.ignored) {
            earlier_key_press = earlier_key_press || last_key_press;
            last_key_press = c.key_press;
        }
        pop();
    }
}

// Every input up and nothing waiting (the window lost the keyboard, or a new run); the queue's
// room is kept.
void clear_input() {
    std::vector<SDL_Event> room;
    room.swap(input.events);
    input = InputQueue{};
    input.events.swap(room);
    if (input.events.empty()) input.events.resize(kQueueStart);
}

// Queues an event ImGui reads (false for any other). A stick motion that changes no direction
// merges with the last such motion of its axis; a queue full at its limit lets its oldest event's
// state in at once, and its characters.
bool queue_event(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        clear_input();
        return false;
    }
    // A pad gone sends no releases; once it is gone device 0 may be another pad, so any removal
    // lets go of the pad's inputs.
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        for (std::size_t b = kButtonId; b < kInputIds; ++b) input.down[b] = input.held[b] = false;
        input.stick = {};
        refresh_tail();
    }
    if (input.count == 0) refresh_tail();
    const EventChange c = change_of(e, input.tail_down, input.tail_stick);
    if (c.ignored) return false;
    apply(e, c, input.tail_down, input.tail_stick);
    // Motions that change no direction never end a frame, so those in a row are taken together
    // and the last of each axis is all they show.
    const bool quiet = e.type == SDL_CONTROLLERAXISMOTION && c.changes.none();
    if (quiet) {
        for (std::size_t back = 1; back <= std::min<std::size_t>(input.quiet, 2); ++back) {
            SDL_Event& last = waiting(input.count - back);
            if (last.caxis.axis != e.caxis.axis) continue;
            if (last.caxis.which != e.caxis.which) break;
            last = e;
            return true;
        }
    }
    if (input.count == input.events.size()) {
        if (input.events.size() < kQueueLimit) {
            grow_queue();
        } else {
            const SDL_Event& oldest = front();
            if (oldest.type == SDL_TEXTINPUT) ImGui::GetIO().AddInputCharactersUTF8(oldest.text.text);
            take_state(oldest, change_of(oldest, input.down, input.stick));
            pop();
        }
    }
    waiting(input.count) = e;
    ++input.count;
    input.quiet = quiet ? input.quiet + 1 : 0;
    return true;
}

// After the SDL back end's new frame: ImGui's keys, mouse buttons and pad navigation as
// the events taken for this frame leave them; a held input shows up.
void show_frame_input() {
    take_frame_events();
    ImGuiIO& io = ImGui::GetIO();
    const InputSet shown = input.down & ~input.held;
    input.shown = shown;
    for (std::size_t k = 0; k < kKeyCount; ++k) io.KeysDown[k] = shown[k];
    io.KeyCtrl = shown[SDL_SCANCODE_LCTRL] || shown[SDL_SCANCODE_RCTRL];
    io.KeyShift = shown[SDL_SCANCODE_LSHIFT] || shown[SDL_SCANCODE_RSHIFT];
    io.KeyAlt = shown[SDL_SCANCODE_LALT] || shown[SDL_SCANCODE_RALT];
    io.KeySuper = shown[SDL_SCANCODE_LGUI] || shown[SDL_SCANCODE_RGUI];
    for (std::size_t b = 0; b < kMouseButtons; ++b) io.MouseDown[b] = shown[kMouseId + b];
    io.MouseWheel += input.wheel;
    io.MouseWheelH += input.wheel_h;
    // A click is where it was made (the back end has the pointer's position now).
    if (input.clicked && io.MousePos.x > -FLT_MAX) io.MousePos = ImVec2(input.click_x, input.click_y);
    if ((io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) == 0 || (io.BackendFlags & ImGuiBackendFlags_HasGamepad) == 0)
        return;
    for (const ButtonNav& n : kButtonNav) io.NavInputs[n.nav] = shown[kButtonId + n.button] ? 1.0f : 0.0f;
    // The stick's analog amounts past the release zone, so that a direction shown is never 0.
    const auto amount = [](std::int16_t v, int v0, int v1) {
        const float a = static_cast<float>(v - v0) / static_cast<float>(v1 - v0);
        return a > 1.0f ? 1.0f : a > 0.0f ? a : 0.0f;
    };
    const std::int16_t x = input.stick[0], y = input.stick[1];
    io.NavInputs[ImGuiNavInput_LStickLeft] = shown[kStickId + 0] ? amount(x, -kStickRelease, -32768) : 0.0f;
    io.NavInputs[ImGuiNavInput_LStickRight] = shown[kStickId + 1] ? amount(x, kStickRelease, 32767) : 0.0f;
    io.NavInputs[ImGuiNavInput_LStickUp] = shown[kStickId + 2] ? amount(y, -kStickRelease, -32767) : 0.0f;
    io.NavInputs[ImGuiNavInput_LStickDown] = shown[kStickId + 3] ? amount(y, kStickRelease, 32767) : 0.0f;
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
    clear_input();
    if (error != nullptr) error->clear();
    return true;
}

bool imgui_backend_running() { return running; }

void imgui_backend_new_frame(float delta_seconds) {
    if (!running) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (delta_seconds > 0.0f) ImGui::GetIO().DeltaTime = delta_seconds;
    show_frame_input();
}

void imgui_backend_render() {
    if (!running) return;
    if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
}

bool imgui_backend_process_event(const void* sdl_event) {
    if (!running || sdl_event == nullptr) return false;
    const auto& event = *static_cast<const SDL_Event*>(sdl_event);
    if (event.type == SDL_WINDOWEVENT) {
        queue_event(event);
        return ImGui_ImplSDL2_ProcessEvent(&event);
    }
    return queue_event(event);
}

void imgui_backend_hold_inputs() {
    if (!running) return;
    // The events still waiting were made on the screen that is gone: their state is taken,
    // their presses never shown.
    while (input.count > 0) {
        take_state(front(), change_of(front(), input.down, input.stick));
        pop();
    }
    input.held = input.down;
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
