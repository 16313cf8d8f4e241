#!/bin/sh
# deadshare-as-user.sh TEST...
# A share that never answers (slowshare.py, an hour for each look-up of a name), served by root,
# for a test run as a normal user (tests/support/as-user.sh), which finds it in
# LINDAVO_SILENT_SHARE; and one whose reads never answer, in LINDAVO_STALLED_SHARE. A user's own
# FUSE mount needs a /dev/fuse that the user may open, which a container may not give. Without root, or without FUSE here, the test runs as it is and makes
# its own share when it can.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" != 0 ]; then
    exec "$@"
fi
work=$(mktemp -d /tmp/lindavo-condivisione-XXXXXX)
chmod 755 "$work"
mkdir "$work/punto" "$work/lettura"
printf 'x' >"$work/punto.png"

/usr/bin/python3 "$here/slowshare.py" "$work/punto" "$work/punto.png" 3600 >"$work/said" &
share=$!
# A second one whose look-ups answer at once and whose reads never do; what it says, a line for
# each read as it begins to wait, goes to lettura.said beside it, for the test to read.
/usr/bin/python3 "$here/slowshare.py" "$work/lettura" "$work/punto.png" 3600 reads \
    >"$work/lettura.said" &
reads=$!
end() {
    # A server with look-ups under way does not end on SIGTERM; its end ends every wait on it.
    kill -9 "$share" "$reads" 2>/dev/null || true
    wait "$share" "$reads" 2>/dev/null || true
    fusermount3 -u -z "$work/punto" 2>/dev/null || true
    fusermount3 -u -z "$work/lettura" 2>/dev/null || true
    rm -rf "$work"
}
trap end EXIT
ready() {
    [ "$(head -n1 "$1" 2>/dev/null)" = ready ]
}
for _ in $(seq 100); do
    ready "$work/said" && ready "$work/lettura.said" && break
    kill -0 "$share" 2>/dev/null && kill -0 "$reads" 2>/dev/null || break
    sleep 0.1
done
silent=
stalled=
ready "$work/said" && silent="$work/punto"
ready "$work/lettura.said" && stalled="$work/lettura"
chmod a+r "$work/lettura.said"
status=0
LINDAVO_SILENT_SHARE="$silent" LINDAVO_STALLED_SHARE="$stalled" \
    "$here/../support/as-user.sh" "$@" || status=$?
exit "$status"
