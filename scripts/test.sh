#!/usr/bin/env bash
# Builds the plug-in, the standalone program, every test and the benchmarks (which it does not run),
# then runs the tests with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh test
# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh

build_dir=${PUFFOTRON_BUILD_DIR:-build}
# A warning in our own code fails the build (the framework's code compiles without warnings).
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUFFOTRON_BUILD_TESTS=ON -DPUFFOTRON_WINDOWS_TESTS=ON \
    -DPUFFOTRON_BUILD_BENCH=ON -DPUFFOTRON_WARNINGS_AS_ERRORS=ON
cmake --build "$build_dir"

# The editor tests and the standalone checks need an X display; Xvfb provides one.
cd "$build_dir"
xvfb-run "${xvfb_run_args[@]}" ctest --output-on-failure -j "$(nproc)"
