#include <gtest/gtest.h>

#include <vector>

#include "input/menu_pad.h"

namespace {

using pel::KeyRepeat;
using pel::MenuPad;
using pel::PadState;

PadState buttons(std::uint32_t b) {
    PadState p;
    p.buttons = b;
    return p;
}

TEST(MenuPad, PressWithinOneTickStillReachesTheTake) {
    MenuPad pad;
    pad.reset();
    pad.feed(buttons(pel::kPadA));
    pad.feed(buttons(0));
    const pel::PadEdges e = pad.take();
    EXPECT_EQ(e.pressed & pel::kPadA, pel::kPadA);
    EXPECT_EQ(e.released & pel::kPadA, pel::kPadA);
    EXPECT_EQ(e.pad.buttons, 0u);
    const pel::PadEdges next = pad.take();
    EXPECT_EQ(next.pressed, 0u);
    EXPECT_EQ(next.released, 0u);
}

// A tap that went down and up between two frames shows in the frame's sample as held; when the
// sample before had the button too, the fresh mask still makes a new press of it.
TEST(MenuPad, AFreshPressOfAButtonSetInTheLastSampleCounts) {
    MenuPad pad;
    pad.reset();
    pad.feed(buttons(pel::kPadA), pel::kPadA);
    EXPECT_EQ(pad.take().pressed, pel::kPadA);
    pad.feed(buttons(pel::kPadA), 0);  // still held: no press
    EXPECT_EQ(pad.take().pressed, 0u);
    pad.feed(buttons(pel::kPadA | pel::kPadDown), pel::kPadA | pel::kPadDown);
    const pel::PadEdges e = pad.take();
    EXPECT_EQ(e.pressed, pel::kPadA | pel::kPadDown);
    EXPECT_EQ(e.released, pel::kPadA);
    EXPECT_EQ(e.pad.buttons, pel::kPadA | pel::kPadDown);
    // Key repeat starts its count over at the new press of a held Down: the first repeat
    // comes 12 ticks after it, not 2 ticks after the 12th of the first hold.
    KeyRepeat repeat;
    for (int tick = 0; tick < 10; ++tick) {
        pad.feed(buttons(pel::kPadDown), 0);
        repeat.apply(pad.take());
    }
    pad.feed(buttons(pel::kPadDown), pel::kPadDown);
    EXPECT_EQ(repeat.apply(pad.take()), pel::kPadDown);
    EXPECT_EQ(repeat.count, 0u);
    std::vector<int> repeats;
    for (int tick = 1; tick <= 12; ++tick) {
        pad.feed(buttons(pel::kPadDown), 0);
        if (repeat.apply(pad.take()) != 0) repeats.push_back(tick);
    }
    EXPECT_EQ(repeats, std::vector<int>{12});
}

TEST(MenuPad, StickDirectionIsGathered) {
    MenuPad pad;
    pad.reset();
    PadState up;
    up.left_y = 0;
    pad.feed(up);
    pad.feed(PadState{});
    EXPECT_EQ(pad.take().new_directions & pel::kPadUp, pel::kPadUp);
}

TEST(KeyRepeat, HeldDownRepeatsOnTwelveThenEveryFourth) {
    MenuPad pad;
    pad.reset();
    KeyRepeat repeat;
    std::vector<int> presses;
    for (int tick = 0; tick <= 20; ++tick) {
        pad.feed(buttons(pel::kPadDown));
        if (repeat.apply(pad.take()) & pel::kPadDown) presses.push_back(tick);
    }
    EXPECT_EQ(presses, (std::vector<int>{0, 12, 16, 20}));
    // Switching to up restarts the count.
    pad.feed(buttons(pel::kPadUp));
    EXPECT_EQ(repeat.apply(pad.take()), pel::kPadUp);
    EXPECT_EQ(repeat.count, 0u);
    for (int tick = 1; tick < 12; ++tick) {
        pad.feed(buttons(pel::kPadUp));
        EXPECT_EQ(repeat.apply(pad.take()), 0u) << tick;
    }
    pad.feed(buttons(pel::kPadUp));
    EXPECT_EQ(repeat.apply(pad.take()), pel::kPadUp);
}

}  // namespace
