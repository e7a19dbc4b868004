/*
 * Keeps SDL game controllers open in a fixed set of slots and reports their state with its own
 * button bits and XInput's axis directions. Two sources meet in g_presses: note_controller_event
 * records button events as they come, and poll_game_controllers reads what is held, hands over the
 * recorded presses and clears them. A tap that begins and ends between two polls is therefore
 * still reported. Both use g_open and g_presses without a lock, so they belong on the same thread.
 */
#include "platform/game_controller.h"

#include <SDL.h>

#include <algorithm>

namespace pel::platform {
namespace {

struct ButtonBit {
    SDL_GameControllerButton button;
    std::uint16_t bit;
};

constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kControllerDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kControllerDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kControllerDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kControllerDpadRight},
    {SDL_CONTROLLER_BUTTON_START, kControllerStart},
    {SDL_CONTROLLER_BUTTON_BACK, kControllerBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kControllerLeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kControllerRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kControllerLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kControllerRightShoulder},
    {SDL_CONTROLLER_BUTTON_A, kControllerA},
    {SDL_CONTROLLER_BUTTON_B, kControllerB},
    {SDL_CONTROLLER_BUTTON_X, kControllerX},
    {SDL_CONTROLLER_BUTTON_Y, kControllerY},
};

// Open controllers by slot; only touched from the thread that polls.
SDL_GameController* g_open[kControllerSlots] = {};

// By slot, from the button events: the buttons the last poll saw held or that went
// down since, and those that went down since it. A press the poll already saw
// (its event comes after) is no new press.
struct Presses {
    std::uint16_t known_down = 0;
    std::uint16_t pressed = 0;
};
Presses g_presses[kControllerSlots] = {};

bool ensure_subsystem() {
    // Initialised once, on the first poll; a failure is remembered, not retried, and every later
    // poll returns false.
    static bool ready = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return ready;
}

// Compares instance IDs, which stay with a controller while it is connected; device indexes shift
// as others come and go.
bool is_open(SDL_JoystickID id) {
    for (SDL_GameController* c : g_open)
        if (c != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return true;
    return false;
}

// 0 for a button that has no bit, which note_controller_event then ignores.
std::uint16_t bit_of(Uint8 button) {
    for (const ButtonBit& b : kButtons)
        if (b.button == button) return b.bit;
    return 0;
}

// Detached controllers are closed first, so their slots are free for new ones in the same pass. A
// controller keeps its slot while attached, and a freed slot's presses are cleared so that the
// next one does not inherit them.
void refresh_slots() {
    for (std::size_t s = 0; s < kControllerSlots; ++s) {
        SDL_GameController*& c = g_open[s];
        if (c != nullptr && !SDL_GameControllerGetAttached(c)) {
            SDL_GameControllerClose(c);
            c = nullptr;
            g_presses[s] = {};
        }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i) || is_open(SDL_JoystickGetDeviceInstanceID(i))) continue;
        auto free_slot = std::find(std::begin(g_open), std::end(g_open), nullptr);
        // With every slot taken, further controllers wait until one is detached.
        if (free_slot == std::end(g_open)) return;
        *free_slot = SDL_GameControllerOpen(i);
    }
}

// SDL's Y axes grow downwards; XInput's grow upwards.
std::int16_t flip_axis(Sint16 v) { return static_cast<std::int16_t>(std::min(32767, -static_cast<int>(v))); }

std::uint8_t trigger_byte(Sint16 v) {
    const int t = std::clamp(static_cast<int>(v), 0, 32767);
    // Adding 16383, half the divisor, rounds to the nearest: 32767 gives 255 and 16384 gives 128.
    // The largest product, 32767 * 255, fits an int.
    return static_cast<std::uint8_t>((t * 255 + 16383) / 32767);
}

}  // namespace

void note_controller_event(const void* sdl_event) {
    if (sdl_event == nullptr) return;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Presses not yet polled are dropped with the focus, but known_down stays, so a button
        // still held is not taken for a new press.
        for (Presses& p : g_presses) p.pressed = 0;
        return;
    }
    if (e.type != SDL_CONTROLLERBUTTONDOWN && e.type != SDL_CONTROLLERBUTTONUP) return;
    const std::uint16_t bit = bit_of(e.cbutton.button);
    for (std::size_t s = 0; s < kControllerSlots; ++s) {
        SDL_GameController* c = g_open[s];
        if (bit == 0 || c == nullptr || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cbutton.which)
            continue;
        Presses& p = g_presses[s];
        if (e.type == SDL_CONTROLLERBUTTONUP) {
            // A release leaves pressed alone, so a short tap lasts until the next poll.
            p.known_down = static_cast<std::uint16_t>(p.known_down & ~bit);
        } else {
            if ((p.known_down & bit) == 0) p.pressed |= bit;
            p.known_down |= bit;
        }
    }
}

bool poll_game_controllers(std::array<ControllerState, kControllerSlots>& slots) {
    // Cleared before anything can fail, so no state of an earlier poll is left, even when the
    // result is false.
    slots = {};
    if (!ensure_subsystem()) return false;
    // Brings SDL's view of the controllers up to date before attachment, buttons and axes are
    // read.
    SDL_GameControllerUpdate();
    refresh_slots();
    for (std::size_t s = 0; s < kControllerSlots; ++s) {
        SDL_GameController* c = g_open[s];
        if (c == nullptr) continue;
        ControllerState& out = slots[s];
        out.connected = true;
        for (const ButtonBit& b : kButtons)
            if (SDL_GameControllerGetButton(c, b.button)) out.buttons |= b.bit;
        out.pressed = g_presses[s].pressed;
        // Must follow the copy of pressed. The held buttons become known_down, so a down event
        // that arrives late for one of them adds no second press.
        g_presses[s] = {out.buttons, 0};
        out.left_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        out.left_y = flip_axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        out.right_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        out.right_y = flip_axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        out.left_trigger = trigger_byte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        out.right_trigger = trigger_byte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    }
    return true;
}

}  // namespace pel::platform
