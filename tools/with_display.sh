#!/usr/bin/env bash
# Runs a command with an X display: the current one, else a private Xvfb
# (display chosen by the server itself, so parallel runs do not collide).
#   tools/with_display.sh --own COMMAND...   always a private Xvfb: for tests that
#   move the keyboard focus or send keys, which must not meet other tests' windows.
set -u
if [ "${1:-}" = "--own" ]; then
    shift
    unset DISPLAY
fi
# The leak check's suppressions (see the file).
# The sanitizer runtime of clang 16 takes a dynamic TLS block that starts 16 bytes into a page for
# an old glibc's and reads its bounds from the 16 bytes before it; this glibc takes the block from
# malloc, so those bytes are the allocator's chunk header, and the leak check at exit scans from a
# wild address ("Tracer caught signal 11"; the block of Mesa's libLLVM in a window program, where
# the heap's layout puts it). Without that bookkeeping the block is scanned as the heap chunk it is.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan_display.supp:intercept_tls_get_addr=0"
# Without a session bus, libdbus would auto-launch one for SDL's video start-up (a bus daemon that
# outlives the run or, without dbus-launch, a leak of its error text): a missing bus fails at once.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && ! [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
    export DBUS_SESSION_BUS_ADDRESS=disabled:
fi
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb > /dev/null; then exec "$@"; fi
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$ready" 2> /dev/null &
server=$!
for _ in $(seq 200); do
    [ -s "$ready" ] && break
    kill -0 "$server" 2> /dev/null || break
    sleep 0.025
done
display=$(tr -d '[:space:]' < "$ready")
rm -f "$ready"
if [ -z "$display" ]; then
    kill "$server" 2> /dev/null
    echo "with_display: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
rc=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
exit $rc
