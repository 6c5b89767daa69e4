#!/usr/bin/env bash
# Builds the engine and editor tests and the VST3 with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs them: the host test of the ordinary build (built here when
# scripts/test.sh has not built it) loads the sanitized VST3 with the sanitizers' run-time
# preloaded, so the framework's hosting side need not be built a second time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh test
# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh

build_dir=${PUFFOTRON_SANITIZER_BUILD_DIR:-build-asan}
# UndefinedBehaviorSanitizer stays recoverable so that its suppressions work; halt_on_error
# below still stops at the first report that is not suppressed.
sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer"

# Line tables only, and the framework without optimisation (cmake/sanitizer-run.cmake keeps -O2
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
cmake --build "$build_dir" --target PuffotronTests Puffotron_VST3

host_build_dir=${PUFFOTRON_BUILD_DIR:-build}
host_test=$host_build_dir/tests/PuffotronHostTest_artefacts/Release/PuffotronHostTest
if [ ! -x "$host_test" ]; then
    cmake -S . -B "$host_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUFFOTRON_BUILD_TESTS=ON
    cmake --build "$host_build_dir" --target PuffotronHostTest
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan-suppressions.txt"

# The host test first: the sanitized VST3 in an ordinary host, the address sanitizer's run-time
# preloaded into the host alone (not into Xvfb).
vst3=$(cd "$build_dir" && pwd)/Puffotron_artefacts/RelWithDebInfo/VST3/Puffotron.vst3
xvfb-run "${xvfb_run_args[@]}" \
    env LD_PRELOAD="$(g++ -print-file-name=libasan.so)" "$host_test" --plugin="$vst3"

# Then the unit and editor tests. The cushion bench window tests count animation frames against the
# clock, which the sanitizers' slowdown makes meaningless: they run in the ordinary test run only,
# and so does the compile for 64-bit ARM, which runs no code. The host test ran above and is not
# built here (its entry is a placeholder), the standalone program neither. The editor tests need an
# X display, which Xvfb provides.
cd "$build_dir"
xvfb-run "${xvfb_run_args[@]}" ctest --output-on-failure -j "$(nproc)" \
    -E '^(Standalone|CushionBenchWindow)\.|^Engine\.CompilesForAarch64$|^PuffotronHostTest_NOT_BUILT$|^VST3Host'
