#!/usr/bin/env bash
# Cross-builds the Windows deliverables with mingw-w64 from the same build definition as Linux:
#   <build>/Puffotron_artefacts/Release/Standalone/Puffotron.exe
#   <build>/Puffotron_artefacts/Release/VST3/Puffotron.vst3   (bundle: Contents/x86_64-win/Puffotron.vst3)
#   <build>/tests/PuffotronHostTest_artefacts/Release/PuffotronHostTest.exe
# Both deliverables are linked statically and need only Windows' own DLLs.
#
# Debian has no MinGW builds of libjpeg, libpng and GoogleTest, so they are built once from
# Debian's own source packages into a cache outside the source tree.
#
# Environment: PUFFOTRON_WINDOWS_BUILD_DIR (default build-win), PUFFOTRON_DEPS_DIR (default
# ~/.cache/puffotron-mingw), PUFFOTRON_JOBS (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build_dir=${PUFFOTRON_WINDOWS_BUILD_DIR:-$root/build-win}
deps_dir=${PUFFOTRON_DEPS_DIR:-$HOME/.cache/puffotron-mingw}
jobs=${PUFFOTRON_JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64.cmake

# Bump when the way the libraries are built changes, so caches from older runs are rebuilt.
deps_recipe=1

# The newest source may be a security update whose files the mirror lacks; the release's own
# version is the fallback.
fetch_source() {
    local package=$1 dir=$2 codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    (cd "$dir" && apt-get source -qq "$package" >/dev/null 2>&1) && return 0
    rm -rf "${dir:?}/${package}"[-_]*
    echo "Newest source of $package not available; using the $codename release's"
    (cd "$dir" && apt-get source -qq "$package/$codename" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    find "$dir" -maxdepth 1 -type d -name "$package-*" | grep -q . \
        || { echo "Could not fetch the source of $package" >&2; exit 1; }
}

cmake_deps() {
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps_dir" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        "$@" >/dev/null
}

build_deps() {
    local stamp=$deps_dir/.recipe-$deps_recipe
    [ -e "$stamp" ] && return 0

    require_package dpkg-dev dpkg-source
    require_package googletest /usr/src/googletest

    echo "Building libjpeg, libpng and GoogleTest for MinGW into $deps_dir"
    have_debian_sources || {
        echo "FAIL: apt has no Debian source packages (deb-src entries); add them with: bash scripts/setup-debian.sh test" >&2
        exit 1
    }
    rm -rf "$deps_dir"
    mkdir -p "$deps_dir/src" "$deps_dir/include" "$deps_dir/lib"
    local src=$deps_dir/src
    fetch_source libjpeg-turbo "$src"
    fetch_source libpng1.6 "$src"

    # libjpeg: no SIMD (needs nasm), no TurboJPEG API. JUCE defines JPEG_INTERNALS, so jpegint.h
    # is installed too, and Windows headers must always see jconfig.h's own boolean type.
    local jpeg_src
    jpeg_src=$(find "$src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
    cmake_deps "$jpeg_src" "$src/build-jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    ninja -C "$src/build-jpeg" -j "$jobs" jpeg-static >/dev/null
    cp "$src/build-jpeg/libjpeg.a" "$deps_dir/lib/"
    cp "$jpeg_src"/{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} "$src/build-jpeg/jconfig.h" "$deps_dir/include/"
    sed -i -e 's/^#ifndef __RPCNDR_H__.*$/#if 1/' "$deps_dir/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$deps_dir/include/jconfig.h"

    local png_src
    png_src=$(find "$src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
    cmake_deps "$png_src" "$src/build-png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
    ninja -C "$src/build-png" -j "$jobs" png_static >/dev/null
    cp "$src/build-png/libpng16.a" "$deps_dir/lib/"
    cp "$png_src"/{png.h,pngconf.h} "$src/build-png/pnglibconf.h" "$deps_dir/include/"

    cmake_deps /usr/src/googletest "$src/build-gtest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    ninja -C "$src/build-gtest" -j "$jobs" install >/dev/null

    rm -rf "$src"
    touch "$stamp"
}

# shellcheck source=scripts/require-package.sh
. "$root/scripts/require-package.sh"
# shellcheck source=scripts/debian-apt.sh
. "$root/scripts/debian-apt.sh"
require_package g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix
require_package binutils-mingw-w64-x86-64 x86_64-w64-mingw32-windres
require_package libz-mingw-w64-dev /usr/x86_64-w64-mingw32/lib/libz.a
build_deps

# The framework marks the VST3 bundle folder for Explorer (its icon) with Windows' attrib command,
# which a Linux host lacks; the bundle's Plugin.ico and desktop.ini are written all the same.
if ! command -v attrib >/dev/null; then
    mkdir -p "$build_dir/host-tools"
    printf '#!/bin/sh\n# Stands in for Windows'"'"' attrib in the cross build: no such attribute here.\nexit 0\n' \
        > "$build_dir/host-tools/attrib"
    chmod +x "$build_dir/host-tools/attrib"
    export PATH="$build_dir/host-tools:$PATH"
fi

cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPUFFOTRON_DEPS_DIR="$deps_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DPUFFOTRON_BUILD_TESTS=ON \
    -DPUFFOTRON_BUILD_BENCH=OFF
ninja -C "$build_dir" -j "$jobs" Puffotron_Standalone Puffotron_VST3 PuffotronHostTest
