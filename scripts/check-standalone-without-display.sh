#!/usr/bin/env bash
# Starts the standalone program where it cannot open a window: with DISPLAY unset and with a
# display that does not answer. Each time it must say in one line on standard error that it needs
# a graphical display, name the display (or that none is set), point to xvfb-run, and exit with
# status 1: no crash, no core dump, no hang.
#
#   scripts/check-standalone-without-display.sh <program>
set -euo pipefail

[ -x "${1:?usage: check-standalone-without-display.sh <program>}" ] || { echo "FAIL: no program at $1" >&2; exit 1; }
program=$(realpath "$1")

# shellcheck source=scripts/require-package.sh
. "$(dirname "$0")/require-package.sh"

work=$(mktemp -d)
zero_pid=""
cleanup() {
    [ -z "$zero_pid" ] || kill "$zero_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Without DISPLAY the framework would try ":0": where nothing answers there, an X server of our own
# does while the cases run, so that DISPLAY alone must decide. (Best effort: tests running beside
# this one start and stop their own servers, and one of them may hold ":0" for a while.)
require_package x11-utils xprop
if ! DISPLAY=:0 xprop -root > /dev/null 2>&1; then
    require_package xvfb Xvfb
    Xvfb :0 -nolisten tcp > /dev/null 2>&1 &
    zero_pid=$!
    for _ in $(seq 1 50); do
        DISPLAY=:0 xprop -root > /dev/null 2>&1 && break
        sleep 0.1
    done
fi

# A display number that no X server on this machine holds.
silent=4000
while [ -e "/tmp/.X11-unix/X$silent" ] || [ -e "/tmp/.X$silent-lock" ]; do
    silent=$((silent + 1))
done

failed=0
# case | environment | what the message must name
while IFS='|' read -r name environment expected; do
    # A core dump, if the program crashed, would land in its working folder.
    mkdir -p "$work/$name/home"
    status=0
    (cd "$work/$name" && { ulimit -c unlimited 2> /dev/null || true; } \
        && env -u DISPLAY HOME="$work/$name/home" ${environment:+"$environment"} \
            timeout 60 "$program" > stdout.txt 2> stderr.txt) || status=$?
    stderr=$(cat "$work/$name/stderr.txt")
    problems=()
    [ "$status" -eq 1 ] || problems+=("exit status $status, not 1")
    [ "$(wc -l < "$work/$name/stderr.txt")" -eq 1 ] || problems+=("not one line on standard error")
    grep -qF 'needs a graphical display' <<< "$stderr" || problems+=("does not say that it needs a graphical display")
    grep -qF "$expected" <<< "$stderr" || problems+=("does not say: $expected")
    grep -qF 'xvfb-run' <<< "$stderr" || problems+=("does not mention xvfb-run")
    ! compgen -G "$work/$name/core*" > /dev/null || problems+=("left a core dump")
    if [ ${#problems[@]} -eq 0 ]; then
        echo "PASS: $name: $stderr"
    else
        failed=1
        echo "FAIL: $name: $(printf '%s; ' "${problems[@]}")standard error: ${stderr:-(nothing)}" >&2
    fi
done << CASES
no-display-set||DISPLAY is not set
display-not-answering|DISPLAY=:$silent|":$silent"
CASES

exit "$failed"
