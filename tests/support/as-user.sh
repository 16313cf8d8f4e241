#!/bin/sh
# as-user.sh COMMAND...
# Runs the command as a normal user, so that the web engine runs with its sandbox on: as root,
# as the system user lindavo-prova (made when missing), with a home, runtime and temporary
# folder of its own that go with the command; as any other user, as that user. Exits with 77
# (skipped) where that user cannot run the command.
set -eu
if [ "$(id -u)" != 0 ]; then
    exec "$@"
fi
user=lindavo-prova
if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$user"
fi
home=$(mktemp -d /tmp/lindavo-prova-XXXXXX)
trap 'rm -rf "$home"' EXIT
chown "$user:$user" "$home"
# Where the user cannot reach what the command names (a build under root's own home), the
# test is skipped.
for path in "$@"; do
    case "$path" in
    --binary=*) path=${path#--binary=} ;;
    esac
    if [ -e "$path" ] && ! setpriv --reuid="$user" --regid="$user" --init-groups test -r "$path"; then
        echo "as-user: $user cannot reach $path here: skipped" >&2
        exit 77
    fi
done
status=0
setpriv --reuid="$user" --regid="$user" --init-groups --reset-env \
    env HOME="$home" XDG_RUNTIME_DIR="$home" TMPDIR="$home" PATH="$PATH" \
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-}" \
    LINDAVO_SILENT_SHARE="${LINDAVO_SILENT_SHARE:-}" \
    LINDAVO_STALLED_SHARE="${LINDAVO_STALLED_SHARE:-}" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@" || status=$?
exit "$status"
