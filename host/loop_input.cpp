/*
 * Filters keyboard and pad readings through a set of held bits before the menu ticks see them. In
 * a frame, read strips the held keys and buttons first, read_pad then notes the finished pad word,
 * and feed or feed_frame passes samples on to the gatherer that take empties. hold_down copies
 * what is down into the hold and masks the current frame's buttons.
 */
#include "host/loop_input.h"

#include "platform/imgui_backend.h"

namespace pel {

std::uint32_t stick_directions(const PadState& pad) {
    PadEdges none;
    none.directions = 0;
    return make_pad_edges(none, pad).directions;
}

void MenuInput::hold_down() {
    hold = down;
    frame_hold = frame_buttons;
    untaken_taps = 0;  // taps of the screen that is gone
    // Bits already gathered are removed too, or a press meant for the old screen would still come
    // out of a later take.
    pad.latest.pad.buttons &= ~frame_hold;
    pad.base.pad.buttons &= ~frame_hold;
    pad.gathered_pressed &= ~frame_hold;
    pad.gathered_released &= ~frame_hold;
    platform::imgui_backend_hold_inputs();
}

void MenuInput::read(platform::KeyboardState& keys, XInputReading& xinput, bool text_field, bool ui_keyboard) {
    frame_hold = 0;
    // A tapped input is up again already, so it does not count as down and hold_down cannot hold
    // it.
    down.keys = keys.down_bits & ~keys.tapped_bits & ~kHeldControls;
    down.pad_buttons = xinput.pad.buttons & ~xinput.tapped;
    // Up since the last reading, or pressed anew: held no more.
    hold.keys &= keys.down_bits & ~keys.pressed_bits;
    hold.pad_buttons &= xinput.pad.buttons & ~xinput.pressed;
    // The window that had the keyboard let it go at the last frame: what was down then was
    // pressed for it; a key pressed since acts.
    if (ui_had_keyboard && !ui_keyboard) hold.keys |= down.keys & ~keys.pressed_bits;
    ui_had_keyboard = ui_keyboard;
    if (text_field) {
        const std::uint64_t typed = ~(kFunctionKeys | kMouseKeys);
        hold.keys |= down.keys & typed;
        keys.down_bits &= ~typed;
        keys.pressed_bits &= ~typed;
        keys.tapped_bits &= ~typed;
    }
    keys.down_bits &= ~hold.keys;
    keys.pressed_bits &= ~hold.keys;
    keys.tapped_bits &= ~hold.keys;
    xinput.pad.buttons &= ~hold.pad_buttons;
    xinput.pressed &= ~hold.pad_buttons;
    xinput.tapped &= ~hold.pad_buttons;
}

void MenuInput::read_pad(const PadState& frame_pad) {
    frame_buttons = frame_pad.buttons;
    down.directions = stick_directions(frame_pad);
    // Letting the stick go drops the direction from the hold, so the next push acts.
    hold.directions &= down.directions;
}

void MenuInput::feed(PadState sample, std::uint32_t fresh) {
    sample.buttons &= ~frame_hold;
    pad.feed(sample, fresh & ~frame_hold);
}

void MenuInput::feed_frame(PadState& frame_pad, std::uint32_t fresh) {
    frame_pad.buttons |= untaken_taps & ~frame_hold;
    untaken_taps = 0;
    feed(frame_pad, fresh);
}

void MenuInput::clock_advanced(std::uint32_t ticks, const PadState& frame_pad, const PadState& later_pad) {
    // Buttons 0x3 now and 0x1 later leave 0x2 waiting when no tick runs.
    untaken_taps = ticks == 0 ? frame_pad.buttons & ~later_pad.buttons & ~frame_hold : 0;
}

PadEdges MenuInput::take() {
    PadEdges edges = pad.take();
    edges.directions &= ~hold.directions;
    edges.new_directions &= ~hold.directions;
    return edges;
}

}  // namespace pel
