#!/usr/bin/env bash
# Builds the engine and editor tests, the VST3 and the host test with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs them: the host test loads the sanitized VST3.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

build_dir=${PUFFOTRON_SANITIZER_BUILD_DIR:-build-asan}
# UndefinedBehaviorSanitizer stays recoverable so that its suppressions work; halt_on_error
# below still stops at the first report that is not suppressed.
sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer"

# Line tables only, and the framework without optimisation (cmake/sanitizer-run.cmake keeps -O1
# for our own code): the build is the slow part of this run.
cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g1" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1" \
    -DCMAKE_PROJECT_INCLUDE="$PWD/cmake/sanitizer-run.cmake" \
    -DCMAKE_C_FLAGS="$sanitizers" \
    -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitizers" \
    -DPUFFOTRON_BUILD_TESTS=ON \
    -DPUFFOTRON_WINDOWS_TESTS=OFF

# Only what the tests below run: no standalone program, no Windows deliverables.
cmake --build "$build_dir" --target PuffotronTests Puffotron_VST3 PuffotronHostTest

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan-suppressions.txt"

# The standalone program is not built here. The cushion bench window tests count animation frames
# within fixed stretches of wall-clock time, which the sanitizers' slowdown makes meaningless: they
# run in the ordinary test run only, and so does the compile for 64-bit ARM, which runs no code.
# The editor tests need an X display, which Xvfb provides.
cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j "$(nproc)" -E '^(Standalone|CushionBenchWindow)\.|^Engine\.CompilesForAarch64$'
