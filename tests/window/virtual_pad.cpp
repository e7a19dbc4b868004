/*
 * Attaches a virtual SDL joystick for the object's lifetime and feeds it button and axis values;
 * if set-up fails, the joystick stays null and input calls do nothing.
 */
#include "tests/window/virtual_pad.h"

#include <SDL.h>

namespace pel::test {

VirtualPad::VirtualPad() {
    subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Returning here leaves index_ at -1 and joystick_ null, so the destructor skips every step.
    if (!subsystem_) {
        why_ = SDL_GetError();
        return;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "pel test pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    if (joystick_ == nullptr) why_ = SDL_GetError();
}

// Undoes set-up in reverse: the joystick is closed before its device is detached, and the
// subsystem goes last.
VirtualPad::~VirtualPad() {
    if (joystick_ != nullptr) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool VirtualPad::ready(std::string* why) const {
    if (why != nullptr) *why = why_;
    return joystick_ != nullptr;
}

void VirtualPad::button(int sdl_button, bool down) {
    if (joystick_ == nullptr) return;
    SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), sdl_button, down ? 1 : 0);
    SDL_GameControllerUpdate();
}

void VirtualPad::axis(int sdl_axis, int value) {
    if (joystick_ == nullptr) return;
    // The cast does not clamp: 32768 would wrap to -32768, the opposite end.
    SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), sdl_axis, static_cast<Sint16>(value));
    SDL_GameControllerUpdate();
}

}  // namespace pel::test
