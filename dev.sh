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
# Each command installs what is missing of the packages it needs (tools/debian-packages.txt):
# run the build's, test, sanitize and walk the tests' too, package the packaging tools, bench
# the benchmarks'.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="${LINDAVO_BUILD_DIR:-$here/build}"
jobs="${LINDAVO_JOBS:-$(nproc)}"

# Installs what is missing of the packages that tools/debian-packages.txt lists for these uses.
install_missing() {
    "$here/tools/packages.sh" install "$@"
}

# build [CMAKE_OPTION...] [--target TARGET]
build() {
    local options=() target=()
    while [ $# -gt 0 ]; do
        case "$1" in
        --target) target=(--target "$2") && shift 2 ;;
        *) options+=("$1") && shift ;;
        esac
    done
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
    cmake --build "$build" -j"$jobs" "${target[@]}"
}

case "${1:-}" in
run)
    install_missing build
    build -DLINDAVO_BUILD_TESTS=OFF --target lindavo
    exec "$build/src/lindavo"
    ;;
test)
    install_missing build test
    build -DLINDAVO_BUILD_TESTS=ON
    cd "$build"
    # One run: the tests on X servers of their own hold the lock "xserver" (tests/CMakeLists.txt),
    # so they run one at a time, beside the others.
    exec ctest --output-on-failure -j"$jobs" --timeout 900
    ;;
sanitize)
    install_missing build test
    build="$here/build-asan"
    build -DLINDAVO_BUILD_TESTS=ON -DLINDAVO_SANITIZE=ON -DLINDAVO_BUILD_BENCH=OFF
    cd "$build"
    # Sanitized programs run several times slower: the tests of the real program on an X
    # server run after the others, alone, to stay within their time bounds. Both halves run
    # whatever the first gives.
    status=0
    ctest --output-on-failure -j"$jobs" --timeout 900 -LE 'e2e|x11' || status=$?
    ctest --output-on-failure --timeout 900 -L 'e2e|x11' || status=$?
    exit "$status"
    ;;
bench)
    install_missing build bench
    build="$here/build-release"
    build -DCMAKE_BUILD_TYPE=Release -DLINDAVO_BUILD_TESTS=OFF
    exec "$build/bench/lindavo_bench" "${@:2}"
    ;;
walk)
    install_missing build test
    build -DLINDAVO_BUILD_TESTS=ON
    steps="${2:-50000}"
    export LINDAVO_WALK_STEPS="$steps" QT_QPA_PLATFORM=offscreen
    export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTEST_FUNCTION_TIMEOUT=$((steps * 100 + 60000))
    [ -n "${3:-}" ] && export LINDAVO_WALK_SEED="$3"
    exec "$build/tests/random_walk" -maxwarnings 0
    ;;
package)
    install_missing build package
    build -DLINDAVO_BUILD_TESTS=OFF
    cd "$build"
    cpack -G DEB
    ;;
*)
    sed -n '2,14s/^# \{0,1\}//p' "$0"
    exit 2
    ;;
esac
