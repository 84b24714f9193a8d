#!/bin/sh
# Runs a test program on a private session bus with an unlocked keyring of its own, so keychain
# tests need nothing from the desktop they run on and leave nothing behind.
#
#   with-keyring.sh ./keychain_tests [args...]
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/data" "$scratch/runtime"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
# A runtime folder of its own keeps parallel runs from finding each other's keyring daemon.
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
# The keyring refuses to unlock with an empty password. The daemon does not always notice that
# its bus has gone, so it is stopped by the id of the process that owns the secrets service.
dbus-run-session -- sh -c '
    printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
    keyring=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
        awk "/uint32/ { print \$2 }")
    status=0
    "$@" || status=$?
    [ -z "$keyring" ] || kill "$keyring" 2>/dev/null || true
    exit "$status"' with-keyring "$@"
