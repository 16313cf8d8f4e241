#!/usr/bin/env bash
# Runs a command as root in a fresh, minimal Debian root of a release, on a clone of this
# checkout's HEAD (committed work only, as CI sees it), with no display; exits with the
# command's status.
#   tools/fresh-root.sh SUITE 'COMMAND'     SUITE: bookworm or trixie
#   e.g. tools/fresh-root.sh trixie './dev.sh test'
# The command runs in /srv/lindavo inside the root, a folder every user may read, as a checkout
# on a build machine is: the tests that run as a normal user reach the build there. Its
# environment holds HOME, PATH, LANG and whatever LINDAVO_* and CI variables are set here
# (LINDAVO_JOBS limits the build and the tests).
# The root is made by mmdebstrap (--variant=minbase, with the release's updates and security
# sources) and kept as a tarball in $LINDAVO_ROOT_CACHE (default /var/cache/lindavo/fresh-root),
# made again when older than $LINDAVO_ROOT_MAX_AGE days (default 7). Downloaded .deb files are
# kept there too, in debs-SUITE/; the root still installs every package itself. Needs root.
# LINDAVO_ROOT_PLAIN=1 makes it a plain chroot, whose / is no mount point of its own, as in
# many containers.
set -euo pipefail

usage() {
    sed -n '5,6s/^# \{0,1\}//p' "$0" >&2
    exit 2
}
[ $# -eq 2 ] || usage
suite=$1
command=$2
case "$suite" in bookworm | trixie) ;; *) usage ;; esac
[ "$(id -u)" -eq 0 ] || {
    echo "fresh-root: must run as root" >&2
    exit 2
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache="${LINDAVO_ROOT_CACHE:-/var/cache/lindavo/fresh-root}"
max_age="${LINDAVO_ROOT_MAX_AGE:-7}"
tarball="$cache/$suite.tar"
debs="$cache/debs-$suite"

say() { echo "== fresh-root $suite: $*" >&2; }

root=
mounts=()
cleanup() {
    local status=$?
    set +e
    if [ -n "$root" ]; then
        kill_root_processes
        local i
        for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
            umount "${mounts[i]}" || umount -l "${mounts[i]}" || say "could not unmount ${mounts[i]}"
        done
        if grep -q " $root[/ ]" /proc/self/mountinfo; then
            say "mounts are left under $root; it is not removed"
        else
            rm -rf --one-file-system "$root"
        fi
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Every process whose root is the chroot: asked to end, then killed.
root_processes() {
    local link pid
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/}
        pid=${pid%/root}
        [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && echo "$pid"
    done
    return 0
}
kill_root_processes() {
    local pids signal
    for signal in TERM TERM KILL KILL; do
        mapfile -t pids < <(root_processes)
        [ ${#pids[@]} -eq 0 ] && return 0
        say "ending ${#pids[@]} processes left in the root (SIG$signal)"
        kill -s "$signal" "${pids[@]}" 2>/dev/null
        sleep 1
    done
}

mount_in_root() {
    local target="$root$1"
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
}

# Runs in a subshell of its own: mmdebstrap writes the tarball beside the cached one, which it
# replaces only when whole, and the subshell's trap removes an unfinished one.
make_base() {
    source "$here/tools/install.sh"
    install_packages mmdebstrap >&2
    say "mmdebstrap"
    trap 'rm -f "$tarball.new"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    mmdebstrap --quiet --variant=minbase --mode=root --format=tar "$suite" "$tarball.new"
    mv "$tarball.new" "$tarball"
}

mkdir -p "$cache" "$debs"
(
    flock 9
    if [ ! -f "$tarball" ] || [ -n "$(find "$tarball" -mtime +"$max_age")" ]; then
        make_base
    fi
) 9>"$cache/$suite.lock"

root=$(mktemp -d /var/tmp/lindavo-root-$suite.XXXXXX)
tar -C "$root" -xf "$tarball"
# As on a real system, where a normal user's programs run: mktemp made it for root alone.
chmod 755 "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The root is a mount point of its own, as / is on a real system, and private: a program in it
# that makes a mount namespace of its own (unshare) needs one, and nothing mounted below it
# shows on the host.
if [ "${LINDAVO_ROOT_PLAIN:-}" = 1 ]; then
    say "a plain chroot: its / is no mount point of its own"
else
    mount_in_root / --bind "$root"
    mount --make-private "$root"
fi
mount_in_root /proc -t proc proc
mount_in_root /sys -t sysfs sysfs
# Private, so that nothing mounted below them shows on the host's /dev.
mount_in_root /dev --bind /dev
mount --make-private "$root/dev"
mount_in_root /dev/pts --bind /dev/pts
mount --make-private "$root/dev/pts"
mount_in_root /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in_root /tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs
# Another run holding the .deb cache: this one downloads into the root's own archive.
exec 8>"$debs.lock"
if flock -n 8; then
    mount_in_root /var/cache/apt/archives --bind "$debs"
    mount --make-private "$root/var/cache/apt/archives"
else
    say "the .deb cache is in use by another run; downloading without it"
fi

if [ -n "$(git -C "$here" status --porcelain)" ]; then
    say "uncommitted changes are not in the root: it holds HEAD only"
fi
checkout="$root/srv/lindavo"
git init -q "$checkout"
chmod 755 "$checkout"
git -C "$checkout" fetch -q "$here" HEAD
git -C "$checkout" checkout -q --detach FETCH_HEAD
say "$(git -C "$checkout" log -1 --format='%h %s')"

environment=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
while IFS='=' read -r name _; do
    environment+=("$name=${!name}")
done < <(env | grep -E '^(LINDAVO_[A-Z0-9_]*|CI)=' || true)

say "running: $command"
# In the background, so that a signal to this script is handled at once: the clean-up then
# ends the command with everything else in the root.
env -i "${environment[@]}" chroot "$root" /bin/bash -c "cd /srv/lindavo && $command" &
wait $! && status=0 || status=$?
say "exit status $status"
exit "$status"
