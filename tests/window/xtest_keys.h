#pragma once
// Real key events for a window of this process, sent through the X server's
// XTEST extension as a player's keyboard would send them.
#include <string>

#include "host/window_run.h"
#include "platform/gl_window.h"

namespace pel::test {

class XTestKeys {
public:
    XTestKeys();
    ~XTestKeys();
    XTestKeys(const XTestKeys&) = delete;
    XTestKeys& operator=(const XTestKeys&) = delete;

    // False (with the reason) when there is no X display or no XTEST on it.
    bool ready(std::string* why) const;
    // Gives the window the keyboard focus (it must be shown); no window: no window has it.
    void focus(const platform::GlWindow& window);
    // Gives the keyboard focus to the shown window of another process (found by its
    // _NET_WM_PID, as other test processes may show windows of the same title);
    // false while it has none.
    bool focus_process(int pid);
    // A key by its X keysym name ("F12", "Escape", "Down", "Return"), pressed or released.
    void key(const char* name, bool down);
    // Pressed, held for the milliseconds (0: released at once) and released.
    void tap(const char* name, int hold_ms);
    // The pointer moved to (x, y) of the window's client area; the left or right button pressed
    // or released.
    void point_at(const platform::GlWindow& window, int x, int y);
    void left_button(bool down);
    void right_button(bool down);

private:
    void* display_ = nullptr;
    std::string why_;
};

// Runs frames until the run's window has the keyboard focus (or has lost it), as the window
// manager hands it over in its own time: the frames run, -1 when that took over 20 seconds.
int frames_until_focus(WindowRunner& runner, bool focused);

}  // namespace pel::test
