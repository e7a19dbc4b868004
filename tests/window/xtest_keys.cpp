/*
 * Sends key, button and pointer events through the X server over a connection of its own, and
 * moves the keyboard focus to a window of this process or of another one. The constructor keeps
 * the connection only when the server also has XTEST; otherwise it stores the reason, and the
 * focus and input calls return without doing anything. Requests are followed by XSync, so the
 * server has handled them before the caller goes on. Key events go to whatever has the focus, so a
 * caller gives the focus first.
 */
#include "tests/window/xtest_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

#include "platform/keyboard.h"

namespace pel::test {
namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// A focus request for a window that is not viewable yet fails; the caller waits for the focus instead.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The process id a window's owner gave it (_NET_WM_PID, which SDL sets); 0 when none.
long window_pid(Display* d, Window w) {
    // True looks the atom up without creating it: if no client has named it on this server, no
    // window can carry the property.
    const Atom property = XInternAtom(d, "_NET_WM_PID", True);
    if (property == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // Xlib hands over format 32 items as C longs, 8 bytes each on 64-bit Linux, so the data is
        // read as a long.
        if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

bool viewable(Display* d, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable;
}

// The shown window of that process (other test processes may show windows of the same title).
Window find_window(Display* d, Window parent, long pid) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (window_pid(d, children[i]) == pid && viewable(d, children[i])) found = children[i];
        // A window manager may put the program's window inside a frame window of its own, so the
        // search goes down the whole tree and stops at the first match.
        if (found == 0) found = find_window(d, children[i], pid);
    }
    if (children != nullptr) XFree(children);
    return found;
}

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
    // The handler holds for the whole process, not just this connection; Xlib's default one would
    // end the test at a failed request.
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
    // SDL checks this version before it fills the structure, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.handle), &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetInputFocus(dpy(display_), info.info.x11.window, RevertToParent, CurrentTime);
    XSync(dpy(display_), False);
}

bool XTestKeys::focus_process(int pid) {
    if (display_ == nullptr) return false;
    Display* d = dpy(display_);
    const Window w = find_window(d, DefaultRootWindow(d), pid);
    if (w == 0) return false;
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    // A refused focus request only reaches ignore_errors, so success is judged by asking the
    // server which window has the focus now.
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(d, &focused, &revert);
    return focused == w;
}

void XTestKeys::key(const char* name, bool down) {
    if (display_ == nullptr) return;
    const KeyCode code = XKeysymToKeycode(dpy(display_), XStringToKeysym(name));
    XTestFakeKeyEvent(dpy(display_), code, down ? True : False, CurrentTime);
    // Once the server has answered, it has sent the event on to the focused window's client.
    XSync(dpy(display_), False);
}

void XTestKeys::point_at(const platform::GlWindow& window, int x, int y) {
    if (display_ == nullptr || window.handle == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.handle), &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* d = dpy(display_);
    int rx = 0, ry = 0;
    Window child = 0;
    // XTEST moves the pointer in root coordinates: with the window's client area at (100, 50), the
    // point (10, 20) becomes (110, 70). Screen -1 is the one the pointer is on.
    XTranslateCoordinates(d, info.info.x11.window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XSync(d, False);
}

void XTestKeys::left_button(bool down) {
    if (display_ == nullptr) return;
    XTestFakeButtonEvent(dpy(display_), 1, down ? True : False, CurrentTime);
    XSync(dpy(display_), False);
}

void XTestKeys::right_button(bool down) {
    if (display_ == nullptr) return;
    XTestFakeButtonEvent(dpy(display_), 3, down ? True : False, CurrentTime);
    XSync(dpy(display_), False);
}

void XTestKeys::tap(const char* name, int hold_ms) {
    key(name, true);
    // The calling thread sleeps here, so a runner driven by the same thread runs no frame between
    // press and release.
    if (hold_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    key(name, false);
}

int frames_until_focus(WindowRunner& runner, bool focused) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int frames = 0;
    // The focus is checked before a frame is run, so a window already in the wanted state gives 0.
    while (platform::window_has_keyboard_focus(runner.window()) != focused) {
        if (std::chrono::steady_clock::now() > give_up) return -1;
        runner.frame(false);
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return frames;
}

}  // namespace pel::test
