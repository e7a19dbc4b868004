/*
 * Checks the way from XInput values to the game's pad word. xinput_to_pad_state converts one
 * controller's buttons, sticks and triggers; first_connected_pad picks a slot, converts it and
 * adds the presses gathered since the last poll. The slots are filled by hand, so these checks
 * need no controller.
 */
#include <gtest/gtest.h>

#include "input/pad_input.h"

namespace pel {
namespace {

using platform::ControllerState;

TEST(PadInput, ButtonsAndTriggers) {
    struct Row { std::uint16_t buttons; std::uint8_t lt, rt; std::uint32_t want; };
    // Triggers become plain button bits once they pass 30: 30 gives nothing, 31 gives 0x400 for
    // the left one and 0x800 for the right.
    const Row rows[] = {
        {0x0020, 0, 0, 0x1},       {0x0010, 0, 0, 0x8},      {0x0001, 0, 0, 0x10},     {0x0008, 0, 0, 0x20},
        {0x0002, 0, 0, 0x40},      {0x0004, 0, 0, 0x80},     {0x0100, 0, 0, 0x100},    {0x0200, 0, 0, 0x200},
        {0x1000, 0, 0, 0x4000},    {0x2000, 0, 0, 0x2000},   {0x4000, 0, 0, 0x8000},   {0x8000, 0, 0, 0x1000},
        {0x0040, 0, 0, 0x40000},   {0x0080, 0, 0, 0x80000},  {0x0300, 0, 0, 0x300},    {0x5000, 0, 0, 0xC000},
        {0x0000, 30, 30, 0},       {0x0000, 31, 0, 0x400},   {0x0000, 0, 31, 0x800},   {0x0000, 255, 255, 0xC00},
        {0xFFFF, 255, 255, 0xCFFF9}, // unused XInput bits 0x0400 and 0x0800 map to nothing
    };
    for (const Row& r : rows)
        EXPECT_EQ(xinput_to_pad_state(r.buttons, 0, 0, 0, 0, r.lt, r.rt).buttons, r.want) << std::hex << r.buttons;
}

TEST(PadInput, SticksMapOntoBytes) {
    struct Row { std::int16_t v; std::uint8_t x, y; };
    // XInput counts up as positive while the pad byte is 0 at the top, so y is flipped and x + y
    // is 255 in each row. The byte range has no exact middle, hence 128 and 127 for a stick at
    // rest.
    const Row rows[] = {
        {0, 128, 127}, {32767, 255, 0}, {-32768, 0, 255}, {-32767, 0, 255}, {1, 128, 127}, {-1, 127, 128},
        {16384, 191, 64}, {-16384, 64, 191},
    };
    for (const Row& r : rows) {
        const PadState p = xinput_to_pad_state(0, r.v, r.v, r.v, r.v, 0, 0);
        EXPECT_EQ(p.left_x, r.x) << r.v;
        EXPECT_EQ(p.right_x, r.x) << r.v;
        EXPECT_EQ(p.left_y, r.y) << r.v;
        EXPECT_EQ(p.right_y, r.y) << r.v;
    }
    const PadState mixed = xinput_to_pad_state(0, -32768, 32767, 32767, -32768, 0, 0);
    EXPECT_EQ(mixed.left_x, 0);
    EXPECT_EQ(mixed.left_y, 0);
    EXPECT_EQ(mixed.right_x, 255);
    EXPECT_EQ(mixed.right_y, 255);
}

TEST(PadInput, FirstConnectedSlotIsRead) {
    std::array<ControllerState, 4> slots{};
    XInputReading none = first_connected_pad(slots);
    EXPECT_FALSE(none.connected);
    // Index 0 here does not mean slot 0; connected has to be looked at first.
    EXPECT_EQ(none.user_index, 0u);
    EXPECT_EQ(none.pad, PadState{});

    slots[2] = {true, 0x1000, 0, 0, 0, 0, 0, 0};
    slots[3] = {true, 0x2000, 0, 0, 0, 0, 0, 0};
    const XInputReading r = first_connected_pad(slots);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.user_index, 2u);
    // The lowest connected slot wins and slot 3's button is not merged in.
    EXPECT_EQ(r.pad.buttons, 0x4000u);
    EXPECT_EQ(r.pad.left_y, 127);

    const XInputReading disabled = read_xinput_pad(false);
    EXPECT_FALSE(disabled.connected);
    EXPECT_EQ(disabled.pad, PadState{});
}

// A button pressed since the last poll is held in the reading, also when it is up
// again; the triggers and sticks are read as they are.
TEST(PadInput, ButtonsPressedSinceTheLastPollAreHeld) {
    std::array<ControllerState, 4> slots{};
    ControllerState& c = slots[1];
    c.connected = true;
    c.buttons = platform::kControllerA;  // held, and pressed anew since the last poll
    c.pressed = platform::kControllerA | platform::kControllerB | platform::kControllerDpadDown;
    c.left_trigger = 200;
    const XInputReading r = first_connected_pad(slots);
    EXPECT_EQ(r.pad.buttons, kPadA | kPadB | kPadDown | kPadL2);
    // The trigger shows in the pad word but is not reported as a press.
    EXPECT_EQ(r.pressed, kPadA | kPadB | kPadDown);
    // Tapped is pressed without what is still down: A, B and Down less A.
    EXPECT_EQ(r.tapped, kPadB | kPadDown);
    EXPECT_EQ(r.pad.left_x, 128);
}

}  // namespace
}  // namespace pel
