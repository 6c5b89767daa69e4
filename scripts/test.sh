#!/usr/bin/env bash
# Builds the plug-in, the standalone program and every test, then runs them all with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh test

build_dir=${PUFFOTRON_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUFFOTRON_BUILD_TESTS=ON -DPUFFOTRON_WINDOWS_TESTS=ON
cmake --build "$build_dir"

# The editor tests and the standalone checks need an X display; Xvfb provides one.
cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j "$(nproc)"
