#!/usr/bin/env bash
# Set-up, build and run for Lindavo on Debian 12 (bookworm) and Debian 13 (trixie).
#   ./dev.sh run    install what is missing, build, start the viewer
#   ./dev.sh test   install what is missing, build, run the whole test suite
#   ./dev.sh package   install what is missing, build build/lindavo_<version>_<arch>.deb
#                  with dpkg-buildpackage from debian/
#   ./dev.sh sanitize  the same as test, built with AddressSanitizer and UBSan into build-asan
#   ./dev.sh bench [--quick] --out FILE   build optimised into build-release, print every
#                  speed and memory figure against its goal, write them as JSON lines to FILE
#   ./dev.sh walk [STEPS] [SEED]   build, run a longer random walk (50000 steps by default)
# LINDAVO_JOBS limits the parallel build and test jobs (default: the number of cores).
# Each command installs what is missing of debian/control's Build-Depends: run, package and
# bench without the test suite's packages (the nocheck profile), test, sanitize and walk with
# them; bench also installs xvfb.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="${LINDAVO_BUILD_DIR:-$here/build}"
jobs="${LINDAVO_JOBS:-$(nproc)}"
hardened=1

source "$here/tools/install.sh"

# Debian's hardening flags, from dpkg-buildflags with the options debian/rules gives it, so that
# the suite tests the program as the package builds it. The paths in a build's debug data and
# messages stay those of the sources, for debuggers and the sanitizers' reports. The sanitizers
# bring checks of their own, which _FORTIFY_SOURCE would get in the way of.
debian_flags() {
    DEB_BUILD_MAINT_OPTIONS="$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS *= *//p' "$here/debian/rules") reproducible=-all"
    export DEB_BUILD_MAINT_OPTIONS
    echo "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    echo "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
}

# build [CMAKE_OPTION...] [--target TARGET]
build() {
    local options=() target=() flags
    while [ $# -gt 0 ]; do
        case "$1" in
        --target) target=(--target "$2") && shift 2 ;;
        *) options+=("$1") && shift ;;
        esac
    done
    if [ "$hardened" = 1 ]; then
        mapfile -t flags < <(debian_flags)
        options+=("${flags[@]}")
    fi
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
    cmake --build "$build" -j"$jobs" "${target[@]}"
}

# Builds the package from a copy of the sources in $build/package-source, so that its
# artefacts, which dpkg-buildpackage writes beside the sources, land in $build. The copy leaves
# out what .gitignore does.
package() {
    local source="$build/package-source"
    rm -rf "$source"
    mkdir -p "$source"
    tar -C "$here" --exclude-vcs --exclude='./build*' --exclude=./out --exclude=__pycache__ \
        --exclude="./${build#"$here"/}" -cf - . | tar -C "$source" -xf -
    rm -f "$build"/lindavo{,-dbgsym}_*.{deb,buildinfo,changes}
    (cd "$source" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b --build-profiles=nocheck)
}

case "${1:-}" in
run)
    install_build_deps nocheck
    build -DLINDAVO_BUILD_TESTS=OFF --target lindavo
    exec "$build/src/lindavo"
    ;;
test)
    install_build_deps
    build -DLINDAVO_BUILD_TESTS=ON
    cd "$build"
    # One run: the tests on X servers of their own hold the lock "xserver" (tests/CMakeLists.txt),
    # so they run one at a time, beside the others.
    exec ctest --output-on-failure -j"$jobs" --timeout 900
    ;;
sanitize)
    install_build_deps
    build="$here/build-asan"
    hardened=0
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
    install_build_deps nocheck
    install_packages xvfb
    build="$here/build-release"
    build -DCMAKE_BUILD_TYPE=Release -DLINDAVO_BUILD_TESTS=OFF
    exec "$build/bench/lindavo_bench" "${@:2}"
    ;;
walk)
    install_build_deps
    build -DLINDAVO_BUILD_TESTS=ON
    steps="${2:-50000}"
    export LINDAVO_WALK_STEPS="$steps" QT_QPA_PLATFORM=offscreen
    export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTEST_FUNCTION_TIMEOUT=$((steps * 100 + 60000))
    [ -n "${3:-}" ] && export LINDAVO_WALK_SEED="$3"
    exec "$build/tests/random_walk" -maxwarnings 0
    ;;
package)
    install_build_deps nocheck
    package
    ;;
*)
    sed -n '2,15s/^# \{0,1\}//p' "$0"
    exit 2
    ;;
esac
