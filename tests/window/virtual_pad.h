#pragma once
// A game controller of SDL's own (a virtual joystick in the game controller
// layout), whose buttons a test presses as a player's pad would.
#include <string>

namespace pel::test {

class VirtualPad {
public:
    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // False (with the reason) when SDL could not attach it.
    bool ready(std::string* why) const;
    // An SDL_GameControllerButton pressed or released, then an SDL update that
    // turns it into the controller's state and events, as a poll of the device would.
    void button(int sdl_button, bool down);
    // An SDL_GameControllerAxis moved to a value of -32768..32767, then an SDL update.
    void axis(int sdl_axis, int value);

private:
    void* joystick_ = nullptr;
    int index_ = -1;
    bool subsystem_ = false;
    std::string why_;
};

}  // namespace pel::test
