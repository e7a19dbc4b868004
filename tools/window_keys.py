#!/usr/bin/env python3
"""Plays keys into the window of a program it starts, as a player's keyboard would, then ends it.

    window_keys.py KEYS PROGRAM [ARGUMENTS...]

Starts PROGRAM, waits for its shown window (found by _NET_WM_PID), gives it the keyboard focus
and sends KEYS through the X server's XTEST extension. KEYS is a comma-separated list of X
keysym names ("Escape", "Return", "Down", "r"), each pressed and released once; NAME*N taps it
N times and wait:MS waits MS milliseconds. Then the program gets SIGTERM, which ends a window run
as a closed window does, and this exits with the program's exit code; 1 when no window came up
or the display has no XTEST, 2 for keys it cannot type.
"""
import ctypes
import ctypes.util
import signal
import subprocess
import sys
import time

TAP_HOLD = 0.03  # seconds a key is held
TAP_GAP = 0.25  # seconds after a key is released: several frames of a slow run
WINDOW_WAIT = 60.0  # seconds the window may take to come up
SETTLE = 1.5  # seconds of frames before the first key and after the last
END_WAIT = 60.0  # seconds the program may take to end after SIGTERM


def load(name):
    path = ctypes.util.find_library(name)
    if path is None:
        raise OSError(f"lib{name} is not installed")
    return ctypes.CDLL(path)


x11 = load("X11")
xtst = load("Xtst")
c_window = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = c_window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, c_window, ctypes.POINTER(c_window), ctypes.POINTER(c_window),
                           ctypes.POINTER(ctypes.POINTER(c_window)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, c_window, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, c_window]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_ulong]
x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(c_window), ctypes.POINTER(ctypes.c_int)]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A focus request for a window that is not viewable yet fails; the focus is asked for again.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
XA_CARDINAL = 6
REVERT_TO_PARENT = 2


def window_pid(d, atom, w):
    kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    pid = 0
    if x11.XGetWindowProperty(d, w, atom, 0, 1, 0, XA_CARDINAL, ctypes.byref(kind), ctypes.byref(fmt),
                              ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) == 0 and data:
        if fmt.value == 32 and count.value == 1:
            pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0]
        x11.XFree(data)
    return pid


def find_windows(d, atom, parent, pid):
    root, up = c_window(), c_window()
    children, count = ctypes.POINTER(c_window)(), ctypes.c_uint()
    if x11.XQueryTree(d, parent, ctypes.byref(root), ctypes.byref(up), ctypes.byref(children),
                      ctypes.byref(count)) == 0:
        return []
    found = []
    for i in range(count.value):
        w = children[i]
        if window_pid(d, atom, w) == pid:
            found.append(w)
        found += find_windows(d, atom, w, pid)
    if children:
        x11.XFree(children)
    return found


def focus(d, atom, pid):
    """True once a window of the process has the keyboard focus."""
    windows = find_windows(d, atom, x11.XDefaultRootWindow(d), pid)
    focused, revert = c_window(), ctypes.c_int()
    x11.XGetInputFocus(d, ctypes.byref(focused), ctypes.byref(revert))
    if focused.value in windows:
        return True
    for w in windows:
        x11.XRaiseWindow(d, w)
        x11.XSetInputFocus(d, w, REVERT_TO_PARENT, 0)
        x11.XSync(d, 0)
        x11.XGetInputFocus(d, ctypes.byref(focused), ctypes.byref(revert))
        if focused.value == w:
            return True
    return False


def steps(keys):
    for token in filter(None, keys.split(",")):
        if token.startswith("wait:"):
            yield None, int(token[5:]) / 1000.0
            continue
        name, _, times = token.partition("*")
        for _ in range(int(times or 1)):
            yield name, 0.0


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    keys, command = argv[1], argv[2:]
    d = x11.XOpenDisplay(None)
    if not d:
        print("window_keys: no X display", file=sys.stderr)
        return 1
    ints = [ctypes.c_int() for _ in range(4)]
    if not xtst.XTestQueryExtension(d, *[ctypes.byref(i) for i in ints]):
        print("window_keys: no XTEST extension", file=sys.stderr)
        return 1
    x11.XSetErrorHandler(ERROR_HANDLER)
    atom = x11.XInternAtom(d, b"_NET_WM_PID", 0)
    try:
        plan = list(steps(keys))
    except ValueError:
        print(f"window_keys: a count or wait is no number in {keys}", file=sys.stderr)
        return 2
    codes = {}
    for name in {name for name, _ in plan if name}:
        keysym = x11.XStringToKeysym(name.encode())
        codes[name] = x11.XKeysymToKeycode(d, keysym) if keysym != 0 else 0
        if codes[name] == 0:
            print(f"window_keys: no key {name}", file=sys.stderr)
            return 2
    # Ended from outside, this still ends the program it started.
    for ended in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(ended, lambda number, frame: sys.exit(128 + number))
    program = subprocess.Popen(command)
    try:
        give_up = time.monotonic() + WINDOW_WAIT
        while not focus(d, atom, program.pid):
            if program.poll() is not None:
                print("window_keys: the program ended before its window came up", file=sys.stderr)
                return program.returncode or 1
            if time.monotonic() > give_up:
                print("window_keys: no window of the program came up", file=sys.stderr)
                return 1
            time.sleep(0.05)
        time.sleep(SETTLE)
        for name, seconds in plan:
            if program.poll() is not None:
                print("window_keys: the program ended before its keys were played", file=sys.stderr)
                return program.returncode or 1
            if name is None:
                time.sleep(seconds)
                continue
            focus(d, atom, program.pid)
            xtst.XTestFakeKeyEvent(d, codes[name], 1, 0)
            x11.XSync(d, 0)
            time.sleep(TAP_HOLD)
            xtst.XTestFakeKeyEvent(d, codes[name], 0, 0)
            x11.XSync(d, 0)
            time.sleep(TAP_GAP)
        time.sleep(SETTLE)
        program.send_signal(signal.SIGTERM)
        try:
            return program.wait(END_WAIT)
        except subprocess.TimeoutExpired:
            print(f"window_keys: the program did not end within {END_WAIT:.0f} s of SIGTERM", file=sys.stderr)
            return 1
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        x11.XCloseDisplay(d)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
