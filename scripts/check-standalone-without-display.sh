#!/usr/bin/env bash
# Starts the standalone program where it cannot open a window: with DISPLAY unset and with a
# display that does not answer. Each time it must say in one line on standard error that it needs
# a graphical display, name the display (or that none is set), point to xvfb-run, and exit with
# status 1: no crash, no core dump, no hang. With DISPLAY unset it must not try ":0" either, so the
# message decides that case wherever a display answers there or not.
#
#   scripts/check-standalone-without-display.sh <program>
set -euo pipefail

[ -x "${1:?usage: check-standalone-without-display.sh <program>}" ] || { echo "FAIL: no program at $1" >&2; exit 1; }
program=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A display that nothing answers: a number no X server on this machine holds or listens for, by
# any of the ways an X client tries (socket file, abstract socket, lock file, TCP port 6000 + n).
# Nothing is started for it, so no real display is taken and no lock file is left.
display_is_free() {
    local number=$1 port
    port=$(printf '%04X' $((6000 + number)))
    [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ] \
        && ! awk -v socket="@/tmp/.X11-unix/X$number" '$NF == socket { found = 1 } END { exit !found }' /proc/net/unix \
        && ! cat /proc/net/tcp /proc/net/tcp6 2> /dev/null \
            | awk -v port="$port" '$4 == "0A" && $2 ~ (":" port "$") { found = 1 } END { exit !found }'
}
silent=4000
until display_is_free "$silent"; do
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
