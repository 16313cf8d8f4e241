# Installs Debian packages for the project's commands, as root or with sudo; sourced by
# dev.sh and the tools. apt's lists are brought up to date only when something is missing.
#   install_build_deps [PROFILE]   what debian/control's Build-Depends lists; with the build
#                                  profile nocheck, without the test suite's packages
#   install_packages PACKAGE...    the named packages

apt_as_root() {
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -q "$@"
}

# apt's own answer: nothing is missing when a simulated run installs and upgrades nothing.
apt_has_all() {
    apt-get -s "$@" 2>/dev/null | grep -q '^0 upgraded, 0 newly installed'
}

install_build_deps() {
    local source options=(--no-install-recommends)
    source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    [ -z "${1:-}" ] || options+=(--build-profiles "$1")
    apt_has_all build-dep "${options[@]}" "$source" && return 0
    apt_as_root update
    apt_as_root build-dep -y "${options[@]}" "$source"
}

install_packages() {
    apt_has_all install --no-install-recommends "$@" && return 0
    apt_as_root update
    apt_as_root install -y --no-install-recommends "$@"
}
