#!/usr/bin/env bash
# Checks that the README's `./dev.sh run` starts the viewer: runs it under an Xvfb of its own,
# waits for the viewer's main window to show, then ends the viewer and the Xvfb.
#   tools/run-check.sh
# The check itself needs Xvfb and xdotool: where they are missing it installs them first (as
# root, only those two), and leaves everything the viewer needs to ./dev.sh.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
window_timeout=900 # seconds: ./dev.sh run may install and build first

fail() {
    echo "run-check: FAILED: $*" >&2
    exit 1
}

xvfb_pid=
viewer_pid=
scratch=$(mktemp -d)
cleanup() {
    [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    apt-get -o DPkg::Lock::Timeout=900 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
        --no-install-recommends xvfb xdotool
fi
mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/displayfd" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
read -r -t 30 display <"$scratch/displayfd" || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$display"

# dev.sh execs the viewer, so this process becomes the viewer.
"$here/dev.sh" run &
viewer_pid=$!
deadline=$((SECONDS + window_timeout))
window=
while [ -z "$window" ]; do
    kill -0 "$viewer_pid" 2>/dev/null || {
        wait "$viewer_pid" && status=0 || status=$?
        viewer_pid=
        fail "./dev.sh run ended with status $status before a window showed"
    }
    [ $SECONDS -lt $deadline ] || fail "no window of the viewer within $window_timeout s"
    sleep 1
    window=$(xdotool search --onlyvisible --classname '^lindavo$' 2>/dev/null | head -n1 || true)
done
[ "$(readlink "/proc/$viewer_pid/exe")" = "$(realpath "${LINDAVO_BUILD_DIR:-$here/build}/src/lindavo")" ] ||
    fail "the window does not belong to the viewer that ./dev.sh run started"
echo "run-check: ./dev.sh run started the viewer (pid $viewer_pid, window $window on $DISPLAY)"
kill "$viewer_pid"
wait "$viewer_pid" 2>/dev/null || true
viewer_pid=
