#include "tests/window/xtest_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace pel::test {
namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// A focus request for a window that is not viewable yet fails; the caller waits for the focus instead.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XTestKeys::XTestKeys() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        why_ = "no X display";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        why_ = "no XTEST extension";
        return;
    }
    XSetErrorHandler(ignore_errors);
    display_ = d;
}

XTestKeys::~XTestKeys() {
    if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

bool XTestKeys::ready(std::string* why) const {
    if (why != nullptr) *why = why_;
    return display_ != nullptr;
}

void XTestKeys::focus(const platform::GlWindow& window) {
    if (display_ == nullptr) return;
    if (window.handle == nullptr) {
        XSetInputFocus(dpy(display_), None, RevertToNone, CurrentTime);
        XSync(dpy(display_), False);
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.handle), &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetInputFocus(dpy(display_), info.info.x11.window, RevertToParent, CurrentTime);
    XSync(dpy(display_), False);
}

void XTestKeys::key(const char* name, bool down) {
    if (display_ == nullptr) return;
    const KeyCode code = XKeysymToKeycode(dpy(display_), XStringToKeysym(name));
    XTestFakeKeyEvent(dpy(display_), code, down ? True : False, CurrentTime);
    // Once the server has answered, it has sent the event on to the focused window's client.
    XSync(dpy(display_), False);
}

void XTestKeys::tap(const char* name, int hold_ms) {
    key(name, true);
    if (hold_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    key(name, false);
}

}  // namespace pel::test
