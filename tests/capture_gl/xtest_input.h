#pragma once
// Key presses and mouse clicks sent to the display through the XTEST
// extension, as a player's would arrive, at points of a window found by title.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <string>

namespace pel::test {

class XTestInput {
public:
    XTestInput() : display_(XOpenDisplay(nullptr)) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (display_ != nullptr && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }
    ~XTestInput() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool available() const { return display_ != nullptr; }

    // The top-level window with this title; 0 when there is none.
    Window find_window(const std::string& title) { return find_in(DefaultRootWindow(display_), title); }

    // Moves the pointer to (x, y) of the window and gives it the keyboard focus.
    void point_at(Window window, int x, int y) {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(display_, -1, rx, ry, CurrentTime);
        XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        XFlush(display_);
    }
    void key(KeySym symbol, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False, CurrentTime);
        XFlush(display_);
    }
    void left_button(bool down) {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XFlush(display_);
    }

private:
    Window find_in(Window parent, const std::string& title) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name != nullptr) {
                if (title == name) found = children[i];
                XFree(name);
            }
            if (found == 0) found = find_in(children[i], title);
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    Display* display_ = nullptr;
};

}  // namespace pel::test
