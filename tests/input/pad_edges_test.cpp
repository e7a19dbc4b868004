/*
 * Checks how a pad sample, set against the tick before it, becomes button masks, scaled axes and
 * stick directions. make_pad_edges takes the last PadEdges and the new PadState, and the tests
 * hand its result back in as the next call's first argument, so the history travels in that value
 * alone. A default PadEdges serves as the tick before the first, with nothing held.
 */
#include <gtest/gtest.h>

#include "input/pad_edges.h"

namespace {

pel::PadState pad(std::uint32_t buttons, std::uint8_t lx = 0x80, std::uint8_t ly = 0x80, std::uint8_t rx = 0x80,
                  std::uint8_t ry = 0x80) {
    pel::PadState p;
    p.buttons = buttons;
    p.left_x = lx;
    p.left_y = ly;
    p.right_x = rx;
    p.right_y = ry;
    return p;
}

}  // namespace

TEST(PadEdges, DefaultIsNeutral) {
    const pel::PadEdges d;
    EXPECT_EQ(d.pad, pel::PadState{});
    EXPECT_EQ(d.pad.left_x, 0x80);
    EXPECT_EQ(d.pad.right_y, 0x80);
    EXPECT_EQ(d.idle, 0xFFFFFFFFu);
    EXPECT_EQ(d.pressed | d.released | d.held | d.directions | d.new_directions, 0u);
}

TEST(PadEdges, ByteToAxis) {
    struct Row { std::uint8_t byte; float axis; };
    // Travel inside a dead zone of 0.5 reads 0, and the rest is stretched to the full range. Byte
    // 63 gives 63 / 255 * 2 - 1 = -0.506, then plus 0.5 and times 2 about -0.0118; byte 64 gives
    // -0.498, inside the zone.
    const float small = (63.0f / 255.0f * 2.0f - 1.0f + 0.5f) * 2.0f;  // about -0.0118
    const Row rows[] = {{0, -1.0f}, {63, small}, {64, 0.0f}, {128, 0.0f}, {191, 0.0f}, {192, -small}, {255, 1.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.byte));
        EXPECT_FLOAT_EQ(pel::pad_axis(r.byte), r.axis);
        // Each stick byte lands in its own axis.
        const pel::PadEdges e = pel::make_pad_edges({}, pad(0, r.byte, 0x80, 0x80, r.byte));
        EXPECT_FLOAT_EQ(e.left_x, r.axis);
        EXPECT_EQ(e.left_y, 0.0f);
        EXPECT_EQ(e.right_x, 0.0f);
        EXPECT_FLOAT_EQ(e.right_y, r.axis);
    }
    // The ends must be exact; EXPECT_FLOAT_EQ in the loop lets a few units in the last place pass.
    EXPECT_EQ(pel::pad_axis(0), -1.0f);
    EXPECT_EQ(pel::pad_axis(255), 1.0f);
    EXPECT_NEAR(small, -0.0118f, 0.0001f);
}

TEST(PadEdges, ButtonHeldForThreeTicksThenReleased) {
    const std::uint32_t a = pel::kPadA, b = pel::kPadB;
    pel::PadEdges e = pel::make_pad_edges({}, pad(a));
    EXPECT_EQ(e.pressed, a);
    EXPECT_EQ(e.held, 0u);
    EXPECT_EQ(e.idle, ~a);
    e = pel::make_pad_edges(e, pad(a | b));
    EXPECT_EQ(e.pressed, b);
    EXPECT_EQ(e.held, a);
    EXPECT_EQ(e.idle, ~(a | b));
    e = pel::make_pad_edges(e, pad(a | b));  // identical words: nothing new
    EXPECT_EQ(e.pressed, 0u);
    EXPECT_EQ(e.released, 0u);
    EXPECT_EQ(e.held, a | b);
    e = pel::make_pad_edges(e, pad(b));
    EXPECT_EQ(e.released, a);
    EXPECT_EQ(e.held, b);
    EXPECT_EQ(e.pressed, 0u);
    // A went up in this very tick, so it is not idle yet: idle needs the bit up in both samples.
    EXPECT_EQ(e.idle, ~(a | b));
    // All 32 bits take part.
    e = pel::make_pad_edges(e, pad(0x80000000u));
    EXPECT_EQ(e.pressed, 0x80000000u);
    EXPECT_EQ(e.released, b);
}

TEST(PadEdges, LeftStickDirections) {
    struct Row { std::uint8_t lx, ly; std::uint32_t dirs; };
    // The bits are 0x10 up, 0x20 right, 0x40 down and 0x80 left, and diagonals combine them: (0,
    // 255) is left and down, 0xC0. 0x40 is still inside the dead zone, 0x3F just past it.
    const Row rows[] = {
        {0x80, 0x80, 0}, {0x40, 0x40, 0}, {0x3F, 0x80, 0x80}, {0x80, 0x3F, 0x10},
        {255, 0, 0x30}, {0, 255, 0xC0}, {192, 192, 0x60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.lx) << "," << int(r.ly));
        const pel::PadEdges e = pel::make_pad_edges({}, pad(0, r.lx, r.ly));
        EXPECT_EQ(e.directions, r.dirs);
        EXPECT_EQ(e.new_directions, r.dirs);
    }
    const pel::PadEdges full = pel::make_pad_edges({}, pad(0, 255, 0));
    EXPECT_EQ(full.left_x, 1.0f);
    EXPECT_EQ(full.left_y, -1.0f);
}

TEST(PadEdges, NewDirectionsOnlyForNewlyEnteredBits) {
    pel::PadEdges e = pel::make_pad_edges({}, pad(0, 255, 0x80));
    EXPECT_EQ(e.new_directions, 0x20u);
    e = pel::make_pad_edges(e, pad(0, 255, 0));
    EXPECT_EQ(e.directions, 0x30u);
    // Right was set in the tick before, so 0x30 without 0x20 leaves only up as new.
    EXPECT_EQ(e.new_directions, 0x10u);
    e = pel::make_pad_edges(e, pad(0, 255, 0));
    EXPECT_EQ(e.new_directions, 0u);
}

TEST(PadEdges, RightStickAndDpadSetNoDirections) {
    const pel::PadEdges e = pel::make_pad_edges({}, pad(pel::kPadUp | pel::kPadLeft, 0x80, 0x80, 0, 255));
    EXPECT_EQ(e.right_x, -1.0f);
    EXPECT_EQ(e.right_y, 1.0f);
    EXPECT_EQ(e.directions, 0u);
    EXPECT_EQ(e.new_directions, 0u);
    EXPECT_EQ(e.pressed, pel::kPadUp | pel::kPadLeft);
}
