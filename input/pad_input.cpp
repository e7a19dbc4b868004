/*
 * Turns a polled XInput controller into the 8-byte pad word. read_xinput_pad polls into a local
 * slot array, first_connected_pad takes the lowest connected slot, and xinput_to_pad_state maps
 * the buttons through a table, the triggers to two more bits and the sticks to bytes. Nothing is
 * kept here between calls, so the press and tap bits rest wholly on what the poll reports.
 */
#include "input/pad_input.h"

namespace pel {
namespace {

struct ButtonRow {
    std::uint16_t xinput;
    std::uint32_t pad;
};

constexpr ButtonRow kButtonRows[] = {
    {platform::kControllerBack, kPadBack},
    {platform::kControllerStart, kPadStart},
    {platform::kControllerDpadUp, kPadUp},
    {platform::kControllerDpadRight, kPadRight},
    {platform::kControllerDpadDown, kPadDown},
    {platform::kControllerDpadLeft, kPadLeft},
    {platform::kControllerLeftShoulder, kPadL1},
    {platform::kControllerRightShoulder, kPadR1},
    {platform::kControllerA, kPadA},
    {platform::kControllerB, kPadB},
    {platform::kControllerX, kPadX},
    {platform::kControllerY, kPadY},
    {platform::kControllerLeftThumb, kPadL3},
    {platform::kControllerRightThumb, kPadR3},
};

constexpr std::uint8_t kTriggerThreshold = 30;

// Full range onto 0..255 with rounding; 32-bit arithmetic cannot overflow here.
std::uint8_t x_axis(std::int16_t v) { return static_cast<std::uint8_t>((std::int32_t{v} * 255 + 8388607) / 65535); }
// Y is flipped because XInput counts up as positive while the pad word has 0 at the top: 32767
// gives 32767 / 65535 = 0, and -32768 gives 16744192 / 65535 = 255.
std::uint8_t y_axis(std::int16_t v) { return static_cast<std::uint8_t>((8388352 - std::int32_t{v} * 255) / 65535); }

std::uint32_t pad_buttons(std::uint16_t buttons) {
    std::uint32_t bits = 0;
    for (const ButtonRow& row : kButtonRows)
        if (buttons & row.xinput) bits |= row.pad;
    return bits;
}

}  // namespace

PadState xinput_to_pad_state(std::uint16_t buttons, std::int16_t left_x, std::int16_t left_y, std::int16_t right_x,
                             std::int16_t right_y, std::uint8_t left_trigger, std::uint8_t right_trigger) {
    PadState pad;
    pad.buttons = pad_buttons(buttons);
    // The comparison is strict: a trigger at 30 leaves the bit clear, 31 sets it.
    if (left_trigger > kTriggerThreshold) pad.buttons |= kPadL2;
    if (right_trigger > kTriggerThreshold) pad.buttons |= kPadR2;
    pad.left_x = x_axis(left_x);
    pad.left_y = y_axis(left_y);
    pad.right_x = x_axis(right_x);
    pad.right_y = y_axis(right_y);
    return pad;
}

XInputReading first_connected_pad(const std::array<platform::ControllerState, platform::kControllerSlots>& slots) {
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
        const platform::ControllerState& c = slots[i];
        if (!c.connected) continue;
        XInputReading r;
        r.connected = true;
        r.user_index = i;
        // A press and release between two polls counts as a press; the sticks and triggers are as they are now.
        r.pad = xinput_to_pad_state(static_cast<std::uint16_t>(c.buttons | c.pressed), c.left_x, c.left_y, c.right_x,
                                    c.right_y, c.left_trigger, c.right_trigger);
        r.pressed = pad_buttons(c.pressed);
        // With pressed 0x3 and buttons 0x1 this keeps 0x2, the button that is already up again.
        r.tapped = pad_buttons(static_cast<std::uint16_t>(c.pressed & ~c.buttons));
        return r;
    }
    return {};
}

XInputReading read_xinput_pad(bool enabled) {
    if (!enabled) return {};
    std::array<platform::ControllerState, platform::kControllerSlots> slots;
    platform::poll_game_controllers(slots);
    return first_connected_pad(slots);
}

}  // namespace pel
