#!/usr/bin/env bash
# CI: builds the Debian package, checks its contents and metadata, extracts it into a scratch
# root, and runs the end-to-end test on the extracted program: on an X server of its own with
# openbox, keys only, from the first page to "&Esci".
#   tools/ci-package.sh [BUILD_DIR]    default: $LINDAVO_BUILD_DIR, else build/
# It installs what is missing of the packaging and test tools (tools/debian-packages.txt);
# LINDAVO_JOBS limits the build's jobs (default: the number of cores).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-${LINDAVO_BUILD_DIR:-$here/build}}")
jobs="${LINDAVO_JOBS:-$(nproc)}"
app_id=io.github.lindavo.Lindavo

step() { echo "== ci-package: $*"; }
fail() {
    echo "ci-package: FAILED: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Whoever ships the package names its maintainer; this check names one that is plainly no one's
# (the reserved .invalid domain), unless one is given.
export LINDAVO_MAINTAINER="${LINDAVO_MAINTAINER:-Lindavo package check <ci-package@lindavo.invalid>}"

"$here/tools/packages.sh" install build package test || fail "the tools could not be installed"

step "build in $build"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake "$build" >/dev/null || fail "cmake could not configure $build"
else
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ||
        fail "cmake could not configure $build"
fi
cmake --build "$build" -j"$jobs" || fail "the program did not build"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)

step "cpack"
rm -f "$build"/lindavo_*_"$arch".deb
(cd "$build" && cpack -G DEB) || fail "cpack could not build the package"
debs=("$build"/lindavo_"$version"-*_"$arch".deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || fail "cpack made no single lindavo_$version-*_$arch.deb"
deb=${debs[0]}

step "metadata of $(basename "$deb")"
dpkg-deb -I "$deb" || fail "dpkg-deb cannot read $deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lindavo ] || fail "package name is '$(field Package)', not lindavo"
[[ "$(field Version)" == "$version"-* ]] ||
    fail "package version is '$(field Version)', not $version with a Debian revision"
[ "$(field Maintainer)" = "$LINDAVO_MAINTAINER" ] ||
    fail "the maintainer is '$(field Maintainer)', not the one set: $LINDAVO_MAINTAINER"
for name in Section Description; do
    [ -n "$(field "$name")" ] || fail "the package has no $name"
done
# Found by shlibdeps from the binary, not written by hand.
for lib in libc6 libqt6core6 libqt6widgets6 libqt6webenginewidgets6; do
    field Depends | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends lacks $lib: $(field Depends)"
done

step "contents"
dpkg-deb -c "$deb" || fail "dpkg-deb cannot list $deb"
expected=(
    ./usr/bin/lindavo
    "./usr/share/applications/$app_id.desktop"
    "./usr/share/icons/hicolor/32x32/apps/$app_id.png"
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "./usr/share/metainfo/$app_id.metainfo.xml"
    ./usr/share/doc/lindavo/copyright
    ./usr/share/doc/lindavo/changelog.Debian.gz
    ./usr/share/man/man1/lindavo.1.gz
)
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$listing" || fail "the package lacks $file"
done

step "extract into a scratch root"
root="$scratch/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot extract $deb"
desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"

step "desktop entry"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
for line in Name=Lindavo Exec=lindavo "Icon=$app_id"; do
    grep -qxF "$line" "$desktop" || fail "$app_id.desktop lacks the line $line"
done
grep -Eq '^Categories=(.*;)?Viewer;' "$desktop" || fail "$app_id.desktop is not in the Viewer category"
grep -q '^Comment=.' "$desktop" || fail "$app_id.desktop has no Comment"
file -b "$root/usr/share/icons/hicolor/32x32/apps/$app_id.png" | grep -q 'PNG image data, 32 x 32' ||
    fail "the 32x32 icon is not a 32 x 32 PNG"

step "AppStream data"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $app_id.metainfo.xml"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "$app_id.metainfo.xml names no release $version"
else
    echo "appstreamcli not installed: AppStream check skipped"
fi

step "lintian: no error, no warning"
lintian --allow-root "$deb" >"$scratch/lintian.log" 2>&1 || {
    cat "$scratch/lintian.log" >&2
    fail "lintian failed on $(basename "$deb")"
}
if [ -s "$scratch/lintian.log" ]; then
    cat "$scratch/lintian.log" >&2
    fail "lintian reports on $(basename "$deb")"
fi

step "apt can resolve what the package depends on"
apt-get install --simulate --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 || {
    cat "$scratch/apt.log" >&2
    fail "apt-get cannot install $deb"
}
grep -E '^(Inst|Conf) lindavo ' "$scratch/apt.log" || fail "apt-get would not install lindavo"

step "the extracted program, by the keyboard alone, on an X server with openbox"
/usr/bin/python3 "$here/tests/e2e/tst_e2e.py" --binary "$root/usr/bin/lindavo" --artefacts "$scratch/e2e" ||
    fail "the extracted program failed the end-to-end run"

step "passed: $(basename "$deb") installs, opens a page, and ends through \"&Esci\""
