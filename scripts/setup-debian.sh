#!/usr/bin/env bash
# Installs the Debian packages that are missing for one use of the project:
#
#   scripts/setup-debian.sh run  [more packages...]   building and running the plug-in and the program
#   scripts/setup-debian.sh test [more packages...]   the above plus everything the tests need (default)
#
# Package figures on a fresh Debian 12 are in the README.
set -euo pipefail

# Building and running: JUCE's modules pull in the -dev libraries of its Linux back-ends.
run_packages=(
    juce-modules-source juce-tools cmake ninja-build g++ pkg-config
    # applies the fix to the framework's VST3 client (cmake/patches)
    patch
    # the voice's vector code (header-only)
    libxsimd-dev
)

# The tests: GoogleTest and Google Benchmark, an X display for the editor and standalone checks,
# for the Windows deliverables the cross compiler and binutils, zlib for MinGW, Wine to run them
# and the sources of GoogleTest, libjpeg and libpng to build for Windows, and the cross compiler
# for 64-bit ARM. Every tool a test calls comes from here: no test installs anything.
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth imagemagick xdotool
    # the window icon and the Windows program's icon resource checks (xprop, wrestool)
    x11-utils icoutils
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64
    googletest dpkg-dev
    g++-aarch64-linux-gnu binutils-aarch64-linux-gnu
)

use=${1:-test}
[ $# -eq 0 ] || shift

case "$use" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    --print-run) printf '%s\n' "${run_packages[@]}"; exit 0 ;;
    --print-test) printf '%s\n' "${run_packages[@]}" "${test_packages[@]}"; exit 0 ;;
    *) echo "usage: setup-debian.sh run|test [more packages...]" >&2; exit 2 ;;
esac
packages+=("$@")

# shellcheck source=scripts/debian-apt.sh
. "$(dirname "$0")/debian-apt.sh"

# apt-get source needs deb-src entries: mirror the Debian repositories already configured.
ensure_deb_src() {
    have_debian_sources && return 0

    local list=/etc/apt/sources.list.d/puffotron-deb-src
    if [ ! -e "$list.sources" ] && [ ! -e "$list.list" ]; then
        echo "Adding deb-src entries for the configured Debian repositories"
        local stanzas lines
        stanzas=$(debian_repository_stanzas deb-src)
        lines=$(debian_repository_lines deb-src)
        [ -z "$stanzas" ] || printf '%s\n' "$stanzas" | "${apt_sudo[@]}" tee "$list.sources" > /dev/null
        [ -z "$lines" ] || printf '%s\n' "$lines" | "${apt_sudo[@]}" tee "$list.list" > /dev/null
    fi

    "${apt_sudo[@]}" apt-get update -qq
    have_debian_sources || { echo "No Debian source packages available (deb-src)" >&2; exit 1; }
}

install_missing_packages "${packages[@]}"

# The Windows cross build builds libjpeg, libpng and GoogleTest from Debian's source packages.
[ "$use" != test ] || ensure_deb_src
