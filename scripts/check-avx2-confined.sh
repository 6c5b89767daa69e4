#!/usr/bin/env bash
# Reads the machine code of built binaries and fails when a function outside the AVX2 path holds an
# AVX instruction: a VEX- or EVEX-encoded one (its mnemonic starts with "v") or one on ymm or zmm
# registers. Only engine/VoiceStretchAvx2.cpp is compiled for AVX2, and the program calls into it
# only after asking the processor. A function from a shared header that the compiler emitted in
# that file, and the linker then took for every caller, would run on any processor and crash one
# without AVX2.
#
#   scripts/check-avx2-confined.sh <binary>...
#
# A function is of the AVX2 path when its name holds that path's lane type, xsimd::avx2: no other
# file can compile it. The path itself must show AVX instructions, so a disassembly that was not
# read as expected fails too.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: check-avx2-confined.sh <binary>..." >&2; exit 2; }
command -v objdump > /dev/null \
    || { echo "objdump is missing: install binutils (bash scripts/setup-debian.sh test)" >&2; exit 1; }

# One line per function that holds AVX instructions: the function, a tab, its first such instruction.
avx_functions() {
    objdump -d -C --no-show-raw-insn "$1" | awk '
        /^[0-9a-f]+ <.*>:$/ {
            name = substr($0, index($0, "<") + 1)
            name = substr(name, 1, length(name) - 2)
            next
        }
        name != "" && !(name in seen) && split($0, field, "\t") >= 2 {
            instruction = field[2]
            sub(/[#<].*/, "", instruction)
            split(instruction, word, " ")
            mnemonic = word[1] ~ /^\{/ ? word[2] : word[1]
            # The v-named instructions of VMX and segment checks are not AVX.
            vex = mnemonic ~ /^v/ && mnemonic !~ /^(verr|verw|vm(call|clear|func|launch|load|mcall|ptrld|ptrst|read|resume|run|save|write|xoff|xon))$/
            if (vex || instruction ~ /%[yz]mm[0-9]/) {
                seen[name] = 1
                print name "\t" instruction
            }
        }'
}

status=0
for binary in "$@"; do
    label=$(basename "$binary")
    [ -f "$binary" ] || { echo "$label: no file at $binary" >&2; status=1; continue; }

    found=$(avx_functions "$binary")
    inside=$(grep -F 'xsimd::avx2' <<< "$found" | cut -f1 || true)
    outside=$(grep -vF 'xsimd::avx2' <<< "$found" || true)

    if [ -z "$inside" ]; then
        echo "$label: no function of the AVX2 path holds AVX instructions; was the disassembly read?" >&2
        status=1
    fi

    if [ -n "$outside" ]; then
        echo "$label: functions outside the AVX2 path that hold AVX instructions ($(wc -l <<< "$outside")):" >&2
        awk -F '\t' '{ print "  " $1 "\n      " $2 }' <<< "$outside" >&2
        status=1
    else
        echo "$label: AVX instructions only in the AVX2 path:"
        sed 's/^/  /' <<< "$inside"
    fi
done

exit $status
