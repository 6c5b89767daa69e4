#!/usr/bin/env bash
# Compiles the engine's sources for 64-bit ARM (Linux, NEON lanes) with Debian's cross compiler,
# with the plug-in's own definitions and include folders, to show that nothing in them needs x86
# or one particular compiler. Nothing is linked or run.
#
#   scripts/check-aarch64.sh [flags file]
#
# The flags file lists one flag a line: the plug-in target's -D and -I flags and the floating-point
# flags of the engine sources. The build writes it as <build>/aarch64-engine-flags-<config>.txt
# (default: build/aarch64-engine-flags-Release.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flags_file=${1:-$root/build/aarch64-engine-flags-Release.txt}
compiler=aarch64-linux-gnu-g++

# shellcheck source=scripts/require-package.sh
. "$root/scripts/require-package.sh"
require_package g++-aarch64-linux-gnu "$compiler"
require_package binutils-aarch64-linux-gnu aarch64-linux-gnu-nm aarch64-linux-gnu-objdump
[ -f "$flags_file" ] || { echo "No flags file $flags_file: configure the build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The host's /usr/include would come before the cross compiler's own C library headers: xsimd,
# which is header-only, gets a folder of its own instead.
mkdir -p "$work/xsimd-include"
ln -s /usr/include/xsimd "$work/xsimd-include/xsimd"
flags=()
while IFS= read -r flag; do
    case "$flag" in
        "" | -D | -I | -I/usr/include | -I/usr/include/) ;;
        *) flags+=("$flag") ;;
    esac
done < "$flags_file"

status=0
for source in "$root"/engine/*.cpp; do
    name=$(basename "$source" .cpp)
    if "$compiler" -std=c++17 -O2 -Wall -Wextra "${flags[@]}" \
        -isystem "$work/xsimd-include" -c "$source" -o "$work/$name.o" 2> "$work/$name.log"; then
        echo "aarch64: $name.cpp compiles"
    else
        echo "aarch64: $name.cpp FAILS" >&2
        cat "$work/$name.log" >&2
        status=1
    fi
done

[ $status -eq 0 ] || exit $status

# The baseline path was built with NEON lanes, and no object multiplies and adds in one rounding
# or divides by an estimate: the voice's samples stay those of the plain model.
symbols=$(aarch64-linux-gnu-nm -C "$work/VoiceStretch.o")
grep -q "Passes<xsimd::batch<float, xsimd::neon64> >::renderStretch" <<< "$symbols" \
    || { echo "aarch64: the NEON path was not compiled" >&2; status=1; }

for object in "$work"/*.o; do
    fused=$(aarch64-linux-gnu-objdump -d "$object" | grep -cE '[[:space:]](fmla|fmls|fmadd|fmsub|fnmadd|fnmsub|frecpe|frecps|frsqrte|frsqrts)[[:space:]]' || true)
    if [ "$fused" -ne 0 ]; then
        echo "aarch64: $(basename "$object" .o).cpp has $fused fused or estimated floating-point instructions" >&2
        status=1
    fi
done

[ $status -ne 0 ] || echo "aarch64: every engine source compiles, the NEON path with exact arithmetic"
exit $status
