#!/bin/bash
# Installs what a fresh Debian 12 machine needs to build and test the setup
# program: the mingw-w64 i686 toolchain, Wine (32-bit), Xvfb, the Debian
# packages of the libraries that exist for mingw, the tools the tests use, and
# what resources/make_skin.py draws the skin with (imaging library, fonts).
# Idempotent: a second run only checks.
set -euo pipefail

need_root() {
    if [ "$(id -u)" != 0 ]; then
        echo "setup-machine.sh: run as root (apt packages, i386 architecture)" >&2
        exit 1
    fi
}

PACKAGES=(
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
    mingw-w64-i686-dev libz-mingw-w64-dev libutfcpp-dev googletest
    wine wine32:i386 wine64 xvfb xauth
    cmake make pkg-config perl bison xz-utils bzip2 dpkg-dev
    7zip nsis unzip locales
    python3 python3-pytest python3-cryptography
    python3-pil fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# Source entries for the libraries Debian ships no mingw build of: the same
# hosts as the machine's own binary entries, so no package host is named here.
SRC_LIST=/etc/apt/sources.list.d/setup-deb-src.sources
have_src=0
if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    have_src=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $have_src = 1 ]; then
    exit 0
fi
need_root

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
if [ $have_src = 0 ]; then
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        # Only Debian's own entries (those signed by the archive keyring).
        grep -q 'debian-archive-keyring' "$f" || continue
        sed 's/^Types: deb$/Types: deb-src/' "$f" >> "$tmp"
        echo >> "$tmp"
    done
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "${tmp}.list" || true
        [ -s "${tmp}.list" ] && mv "${tmp}.list" /etc/apt/sources.list.d/setup-deb-src.list
        rm -f "${tmp}.list"
    fi
    [ -s "$tmp" ] && mv "$tmp" "$SRC_LIST"
    rm -f "$tmp"
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
