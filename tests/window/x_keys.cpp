#include "tests/window/x_keys.h"

#include <X11/Xlib.h>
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

Window find_window(Display* d, Window parent, const std::string& title) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (found == 0) found = find_window(d, children[i], title);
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

bool XKeys::focus_window(const std::string& title) {
    if (!ready_) return false;
    Display* d = dpy(display_);
    const Window w = find_window(d, DefaultRootWindow(d), title);
    XWindowAttributes a{};
    if (w == 0 || XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return false;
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
