#!/bin/sh
# deadshare-as-user.sh TEST...
# A share that never answers (slowshare.py, an hour for each look-up of a name), served by root,
# for a test run as a normal user (tests/support/as-user.sh), which finds it in
# LINDAVO_SILENT_SHARE. A user's own FUSE mount needs a /dev/fuse that the user may open, which
# a container may not give. Without root, or without FUSE here, the test runs as it is and makes
# its own share when it can.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" != 0 ]; then
    exec "$@"
fi
work=$(mktemp -d /tmp/lindavo-condivisione-XXXXXX)
chmod 755 "$work"
mkdir "$work/punto"
printf 'x' >"$work/punto.png"

/usr/bin/python3 "$here/slowshare.py" "$work/punto" "$work/punto.png" 3600 >"$work/said" &
share=$!
end() {
    # A server with look-ups under way does not end on SIGTERM; its end ends every wait on it.
    kill -9 "$share" 2>/dev/null || true
    wait "$share" 2>/dev/null || true
    fusermount3 -u -z "$work/punto" 2>/dev/null || true
    rm -rf "$work"
}
trap end EXIT
for _ in $(seq 100); do
    [ -s "$work/said" ] && break
    kill -0 "$share" 2>/dev/null || break
    sleep 0.1
done
status=0
if [ "$(head -n1 "$work/said" 2>/dev/null)" = ready ]; then
    LINDAVO_SILENT_SHARE="$work/punto" "$here/../support/as-user.sh" "$@" || status=$?
else
    "$here/../support/as-user.sh" "$@" || status=$?
fi
exit "$status"
