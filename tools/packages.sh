#!/usr/bin/env bash
# The Debian packages of tools/debian-packages.txt that some uses need on this release.
#   tools/packages.sh list USE...      prints them, one a line
#   tools/packages.sh install USE...   installs those that are missing (as root, or with sudo)
# USE: build, test, bench, package, fresh-root (the list's second column).
set -euo pipefail

list="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/debian-packages.txt"

wanted() {
    local release
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    awk -v release="$release" -v uses="$*" '
        BEGIN { n = split(uses, want, " ") }
        /^[[:space:]]*(#|$)/ { next }
        {
            if (NF > 2) {
                here = 0
                for (i = 3; i <= NF; i++) if ($i == release) here = 1
                if (!here) next
            }
            m = split($2, has, ",")
            for (i = 1; i <= m; i++) for (j = 1; j <= n; j++) if (has[i] == want[j]) { print $1; next }
        }
    ' "$list"
}

install_missing() {
    local wanted missing=() pkg
    mapfile -t wanted < <(wanted "$@")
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
        --no-install-recommends "${missing[@]}"
}

case "${1:-}" in
list) wanted "${@:2}" ;;
install) install_missing "${@:2}" ;;
*)
    sed -n '2,5s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
