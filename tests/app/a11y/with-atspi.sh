#!/bin/sh
# Runs a test program the way the app runs under a screen reader: a real X server of its own
# (Xvfb), the AT-SPI accessibility bus started before the program, and Qt's AT-SPI bridge on.
# Needs a private session bus (run it under with-keyring.sh or dbus-run-session); the test
# program then starts its accessibility client (tests/app/a11y/atspi_client.py) itself.
#
#   with-keyring.sh with-atspi.sh ./app_a11y_tests [args...]
set -eu
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "with-atspi.sh: no session bus; run it under dbus-run-session" >&2
    exit 1
fi
scratch=$(mktemp -d)
xvfb=
launcher=
cleanup() {
    [ -z "$launcher" ] || kill "$launcher" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
tries=0
until [ -s "$scratch/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with-atspi.sh: Xvfb does not start" >&2
        cat "$scratch/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(cat "$scratch/display")"
export DISPLAY

# The accessibility bus must answer before the program asks for it, as on a desktop.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/launcher.log" 2>&1 &
launcher=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$launcher" 2>/dev/null; then
        echo "with-atspi.sh: the AT-SPI bus does not start" >&2
        cat "$scratch/launcher.log" >&2
        exit 1
    fi
    sleep 0.05
done

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
status=0
"$@" || status=$?
exit "$status"
