#include "host/loop_input.h"

namespace pel {

PadEdges MenuInput::take() {
    PadEdges edges = pad.take();
    // A held button let go (also one let go and pressed again since the last tick) is held no more.
    hold &= edges.pad.buttons & ~edges.released;
    if (hold != 0) {
        edges.pad.buttons &= ~hold;
        edges.pressed &= ~hold;
        edges.held &= ~hold;
        edges.idle |= hold;
    }
    return edges;
}

}  // namespace pel
