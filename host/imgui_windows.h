#pragma once
// Dear ImGui's windows brought back onto the display when its size changes.

namespace pel {

class WindowsOnDisplay {
public:
    // Right after ImGui::NewFrame, before any window is begun. When the display
    // size differs from the last one seen, every window that lies partly outside
    // it moves inside: a resizable window longer than a side is shrunk to it, any
    // other window longer than a side starts at that side's start. A display of
    // no size (a minimised window) changes nothing and is not remembered.
    void frame_started();

private:
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace pel
