#!/usr/bin/env bash
# Checks that the viewer starts: runs it under an Xvfb of its own, waits for the viewer's main
# window to show, then ends the viewer and the Xvfb.
#   tools/run-check.sh            the README's `./dev.sh run`, which may install and build first
#   tools/run-check.sh PROGRAM    a built or installed program, e.g. /usr/bin/lindavo (the
#                                 package's autopkgtest, debian/tests/control)
# Xvfb and xdotool are test packages of debian/control: without PROGRAM it installs what is
# missing of its Build-Depends first, those with them (as root, or with sudo); the
# autopkgtest's Depends name them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
window_timeout=900 # seconds: ./dev.sh run may install and build first

fail() {
    echo "run-check: FAILED: $*" >&2
    exit 1
}

xvfb_pid=
bus_pid=
viewer_pid=
scratch=$(mktemp -d)
cleanup() {
    [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
    [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

if [ $# -eq 0 ]; then
    source "$here/tools/install.sh"
    install_build_deps
    start=("$here/dev.sh" run)
    program="${LINDAVO_BUILD_DIR:-$here/build}/src/lindavo"
else
    start=("$1")
    program=$(command -v "$1") || fail "no program $1"
fi
mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/displayfd" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
read -r -t 30 display <"$scratch/displayfd" || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$display"

# The viewer runs in a session of its own, whatever the caller's: a fresh home and runtime
# folder, and a session bus of its own where dbus-daemon is installed, so that nothing it starts
# (an accessibility bus, settings) reaches the caller's desktop.
mkdir -m 700 "$scratch/home" "$scratch/runtime"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME DBUS_SESSION_BUS_ADDRESS \
    AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
if command -v dbus-daemon >/dev/null; then
    mkfifo "$scratch/busaddress"
    dbus-daemon --session --nofork --print-address=3 3>"$scratch/busaddress" \
        2>"$scratch/bus.log" &
    bus_pid=$!
    read -r -t 30 address <"$scratch/busaddress" || fail "dbus-daemon did not start: $(cat "$scratch/bus.log")"
    export DBUS_SESSION_BUS_ADDRESS="$address"
fi

# dev.sh execs the viewer, so this process becomes the viewer.
"${start[@]}" &
viewer_pid=$!
deadline=$((SECONDS + window_timeout))
window=
while [ -z "$window" ]; do
    kill -0 "$viewer_pid" 2>/dev/null || {
        wait "$viewer_pid" && status=0 || status=$?
        viewer_pid=
        fail "${start[*]} ended with status $status before a window showed"
    }
    [ $SECONDS -lt $deadline ] || fail "no window of the viewer within $window_timeout s"
    sleep 1
    window=$(xdotool search --onlyvisible --classname '^lindavo$' 2>/dev/null | head -n1 || true)
done
[ "$(readlink "/proc/$viewer_pid/exe")" = "$(realpath "$program")" ] ||
    fail "the window does not belong to the viewer that ${start[*]} started"
echo "run-check: ${start[*]} started the viewer (pid $viewer_pid, window $window on $DISPLAY)"
kill "$viewer_pid"
wait "$viewer_pid" 2>/dev/null || true
viewer_pid=
