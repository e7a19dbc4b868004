#pragma once
// Pad words from a game controller in the XInput layout.
#include <array>
#include <cstdint>

#include "input/pad_state.h"
#include "platform/game_controller.h"

namespace pel {

struct XInputReading {
    bool connected = false;
    std::uint32_t user_index = 0;  // slot 0..3 that answered; 0 when none
    PadState pad;                  // neutral when none answered; a button pressed since the last poll is held
    std::uint32_t pressed = 0;     // pad bits of the buttons pressed since the last poll
    std::uint32_t tapped = 0;      // of those, the buttons up again: held for the frame's first tick only
};

// Buttons word and thumb values as XInput reports them (positive Y is up).
PadState xinput_to_pad_state(std::uint16_t buttons, std::int16_t left_x, std::int16_t left_y, std::int16_t right_x,
                             std::int16_t right_y, std::uint8_t left_trigger, std::uint8_t right_trigger);

// The first connected slot, converted; not connected and neutral when none is.
XInputReading first_connected_pad(const std::array<platform::ControllerState, platform::kControllerSlots>& slots);

// Polls the controllers when enabled; a disabled call queries nothing.
XInputReading read_xinput_pad(bool enabled);

}  // namespace pel
