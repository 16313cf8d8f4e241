#!/usr/bin/env bash
# Set-up, build and run for Lindavo on Debian 12 (bookworm) and Debian 13 (trixie).
#   ./dev.sh run    install what is missing, build, start the viewer
#   ./dev.sh test   install what is missing, build, run the whole test suite
#   ./dev.sh package   install what is missing, build, make build/lindavo_<version>-<revision>_<arch>.deb
#                  (LINDAVO_MAINTAINER="Name <address>" names its maintainer)
#   ./dev.sh sanitize  the same as test, built with AddressSanitizer and UBSan into build-asan
#   ./dev.sh bench [--quick] --out FILE   build optimised into build-release, print every
#                  speed and memory figure against its goal, write them as JSON lines to FILE
#   ./dev.sh walk [STEPS] [SEED]   build, run a longer random walk (50000 steps by default)
# LINDAVO_JOBS limits the parallel build and test jobs (default: the number of cores).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="${LINDAVO_BUILD_DIR:-$here/build}"
jobs="${LINDAVO_JOBS:-$(nproc)}"

# The packages of tools/debian-packages.txt for this release: a line's first word is the
# package, the words after it the releases it is for (every release when there are none).
wanted_packages() {
    local release
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    awk -v release="$release" '
        /^[[:space:]]*(#|$)/ { next }
        NF == 1 { print $1; next }
        { for (i = 2; i <= NF; i++) if ($i == release) { print $1; next } }
    ' "$here/tools/debian-packages.txt"
}

install_missing() {
    local wanted missing=()
    mapfile -t wanted < <(wanted_packages)
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q \
        --no-install-recommends \
        "${missing[@]}"
}

build() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$build" -j"$jobs"
}

case "${1:-}" in
run)
    install_missing
    build
    exec "$build/src/lindavo"
    ;;
test)
    install_missing
    build
    cd "$build"
    # The tests of the real program on X servers of their own run after the others, one at a
    # time: started all at once on a loaded machine, their windows were seen to come late.
    status=0
    ctest --output-on-failure -j"$jobs" --timeout 900 -LE 'e2e|x11' || status=$?
    ctest --output-on-failure --timeout 900 -L 'e2e|x11' || status=$?
    exit "$status"
    ;;
sanitize)
    install_missing
    build="$here/build-asan"
    build -DLINDAVO_SANITIZE=ON -DLINDAVO_BUILD_BENCH=OFF
    cd "$build"
    # Sanitized programs run several times slower: the tests of the real program on an X
    # server run after the others, one at a time, to stay within their time bounds.
    ctest --output-on-failure -j"$jobs" --timeout 900 -LE 'e2e|x11'
    ctest --output-on-failure --timeout 900 -L 'e2e|x11'
    ;;
bench)
    install_missing
    build="$here/build-release"
    build -DCMAKE_BUILD_TYPE=Release -DLINDAVO_BUILD_TESTS=OFF
    exec "$build/bench/lindavo_bench" "${@:2}"
    ;;
walk)
    install_missing
    build
    steps="${2:-50000}"
    export LINDAVO_WALK_STEPS="$steps" QT_QPA_PLATFORM=offscreen
    export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTEST_FUNCTION_TIMEOUT=$((steps * 100 + 60000))
    [ -n "${3:-}" ] && export LINDAVO_WALK_SEED="$3"
    exec "$build/tests/random_walk" -maxwarnings 0
    ;;
package)
    install_missing
    build
    cd "$build"
    cpack -G DEB
    ;;
*)
    sed -n '2,10s/^# \{0,1\}//p' "$0"
    exit 2
    ;;
esac
