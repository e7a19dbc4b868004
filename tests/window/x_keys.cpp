#include "tests/window/x_keys.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

namespace pel::test {
namespace {

// XTEST's one call used here, looked up at run time: the extension's library is
// there wherever SDL's X11 video is, its headers need not be.
using FakeKeyEvent = int (*)(Display*, unsigned int, Bool, unsigned long);
FakeKeyEvent fake_key_event = nullptr;

Display* dpy(void* d) { return static_cast<Display*>(d); }

// A window not yet shown, or gone, is an answer, not an end of the test.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The process id a window's owner gave it (_NET_WM_PID, which SDL sets); 0 when none.
long window_pid(Display* d, Window w) {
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
        if (found == 0) found = find_window(d, children[i], pid);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

XKeys::XKeys() {
    display_ = XOpenDisplay(nullptr);
    xtest_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtest_ != nullptr) fake_key_event = reinterpret_cast<FakeKeyEvent>(dlsym(xtest_, "XTestFakeKeyEvent"));
    ready_ = display_ != nullptr && fake_key_event != nullptr;
    if (display_ != nullptr) XSetErrorHandler(ignore_errors);
}

XKeys::~XKeys() {
    if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

bool XKeys::focus_window(int pid) {
    if (!ready_) return false;
    Display* d = dpy(display_);
    const Window w = find_window(d, DefaultRootWindow(d), pid);
    if (w == 0) return false;
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(d, &focused, &revert);
    return focused == w;
}

void XKeys::escape(bool down) {
    if (!ready_) return;
    Display* d = dpy(display_);
    fake_key_event(d, XKeysymToKeycode(d, XK_Escape), down ? True : False, CurrentTime);
    XSync(d, False);
}

}  // namespace pel::test
