#pragma once
// A player's key on the X display, through the XTEST extension: for window runs
// of the program as a process of its own.
namespace pel::test {

class XKeys {
public:
    // Opens the display of DISPLAY; ready() tells whether it and XTEST are there.
    XKeys();
    ~XKeys();
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;
    bool ready() const { return ready_; }

    // Gives the keyboard focus to the shown window of that process; false while
    // there is none.
    bool focus_window(int pid);
    // Presses or releases Escape.
    void escape(bool down);

private:
    void* display_ = nullptr;
    void* xtest_ = nullptr;
    bool ready_ = false;
};

}  // namespace pel::test
