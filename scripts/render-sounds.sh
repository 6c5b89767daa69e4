#!/usr/bin/env bash
# Renders one short WAV file per sound type through the processor and prints level statistics.
# Usage: scripts/render-sounds.sh [build-directory] [output-directory]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-sounds"}
out=${2:-"$build/sounds"}

bash "$here/scripts/setup-debian.sh" test sox

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUFFOTRON_BUILD_BENCH=ON >/dev/null
ninja -C "$build" PuffotronRender >/dev/null

mkdir -p "$out"
(cd "$out" && "$build/bench/PuffotronRender" .)

if command -v sox >/dev/null 2>&1; then
    for f in "$out"/*.wav; do
        echo "== $(basename "$f")"
        sox "$f" -n stat 2>&1 | grep -E "Length|Maximum amplitude|Minimum amplitude|RMS +amplitude"
    done
else
    echo "sox is not installed: no statistics" >&2
fi
