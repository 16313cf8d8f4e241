#!/usr/bin/env bash
# CI: builds the Debian package with ./dev.sh package (dpkg-buildpackage from debian/), checks
# its contents and metadata, extracts it into a scratch root, and runs the end-to-end test on
# the extracted program: on an X server of its own with openbox, keys only, from the first
# page to "&Esci".
#   tools/ci-package.sh [BUILD_DIR]    default: $LINDAVO_BUILD_DIR, else build/
# It installs what is missing of the build's and the test suite's packages (debian/control)
# and of the checks' own tools; LINDAVO_JOBS limits the build's jobs (default: the number of
# cores).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-${LINDAVO_BUILD_DIR:-$here/build}}")
app_id=io.github.lindavo.Lindavo

step() { echo "== ci-package: $*"; }
fail() {
    echo "ci-package: FAILED: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

source "$here/tools/install.sh"
# The end-to-end run needs the test suite's X tools; the checks need lintian and the validators of
# desktop entries and AppStream data.
{ install_build_deps && install_packages lintian desktop-file-utils appstream file; } ||
    fail "the tools could not be installed"

step "dpkg-buildpackage into $build"
LINDAVO_BUILD_DIR="$build" "$here/dev.sh" package || fail "dpkg-buildpackage could not build the package"

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
upstream=$(sed -n 's/^set(LINDAVO_VERSION "\(.*\)")$/\1/p' "$here/CMakeLists.txt")
[ "$version" = "$upstream" ] ||
    fail "debian/changelog's version $version is not the program's $upstream (CMakeLists.txt)"
arch=$(dpkg --print-architecture)
deb="$build/lindavo_${version}_$arch.deb"
changes="$build/lindavo_${version}_$arch.changes"
[ -f "$deb" ] && [ -f "$changes" ] || fail "dpkg-buildpackage made no $(basename "$deb") and .changes"

step "metadata of $(basename "$deb")"
dpkg-deb -I "$deb" || fail "dpkg-deb cannot read $deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lindavo ] || fail "package name is '$(field Package)', not lindavo"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)', not $version"
for name in Maintainer Section Description; do
    [ -n "$(field "$name")" ] || fail "the package has no $name"
done
# Found by dh_shlibdeps from the binary, not written by hand (Debian 13 names some t64).
for lib in libc6 libqt6core6 libqt6widgets6 libqt6webenginewidgets6; do
    field Depends | grep -Eq "(^|, )$lib(t64)?( |,|$)" || fail "Depends lacks $lib: $(field Depends)"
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
    ./usr/share/doc/lindavo/changelog.gz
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
    # The program has no web site: appstream 1.0 (Debian 13) asks for one, which is advice to
    # it here; Debian 12's knows no such check.
    advice=()
    [ "$(appstreamcli --version | sed -n 's/^AppStream version: \([0-9]*\)\..*/\1/p')" -lt 1 ] ||
        advice=(--override=url-homepage-missing=info)
    appstreamcli validate --no-net "${advice[@]}" "$metainfo" ||
        fail "appstreamcli rejects $app_id.metainfo.xml"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "$app_id.metainfo.xml names no release $version"
else
    echo "appstreamcli not installed: AppStream check skipped"
fi

step "copyright: the usage agreement of LICENSE as its licence text"
# The text of the stand-alone License paragraph (the second field of that name), each line's
# one leading blank and the "." of empty lines taken away.
awk 'text; /^License: Lindavo-usage-agreement$/ && ++seen == 2 { text = 1 }' "$root/usr/share/doc/lindavo/copyright" |
    sed -e 's/^ //' -e 's/^\.$//' >"$scratch/licence"
cmp -s "$scratch/licence" "$here/LICENSE" ||
    fail "debian/copyright's licence text is not LICENSE: $(diff "$here/LICENSE" "$scratch/licence" | head -n 5)"

step "lintian: no error, no warning"
lintian --allow-root "$changes" >"$scratch/lintian.log" 2>&1 || {
    cat "$scratch/lintian.log" >&2
    fail "lintian failed on $(basename "$changes")"
}
if [ -s "$scratch/lintian.log" ]; then
    cat "$scratch/lintian.log" >&2
    fail "lintian reports on $(basename "$changes")"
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
