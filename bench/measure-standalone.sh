#!/usr/bin/env bash
# What the standalone program costs with its editor open, run as a musician runs it: on a private X
# display, with audio through ALSA's JACK plug-in into a dummy JACK server at 48 kHz and 128-sample
# periods. For each program given, one after the other and round after round, it measures the CPU
# of the message thread and of the whole process at rest and with eight keys held (C3 to C4, on the
# computer keyboard), with the editor at 980 x 680 and at 1960 x 1360, and the resident set at
# 1960 x 1360 with the keys held. Prints one line per measurement, CPU in percent of one core.
#
#   bench/measure-standalone.sh [-s seconds] [-r rounds] <program> [<program> ...]
#
# Not part of the test run: it needs jackd2 and libasound2-plugins besides the test packages, and
# its figures depend on the machine's load.
set -euo pipefail

seconds=20
rounds=2
while getopts "s:r:" option; do
    case $option in
        s) seconds=$OPTARG ;;
        r) rounds=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-s seconds] [-r rounds] <program> [<program> ...]" >&2; exit 2; }

# shellcheck source=scripts/editor-geometry.sh
. "$(dirname "$0")/../scripts/editor-geometry.sh"
# shellcheck source=scripts/virtual-display.sh
. "$(dirname "$0")/../scripts/virtual-display.sh"

for tool in jackd Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "needs $tool (apt-get install jackd2 libasound2-plugins xvfb xdotool)" >&2; exit 1; }
done
[ -e /usr/share/alsa/alsa.conf.d/50-jack.conf ] || { echo "needs ALSA's JACK plug-in (libasound2-plugins)" >&2; exit 1; }

work=$(mktemp -d)
jackdPid=""
programPid=""

cleanup() {
    [ -n "$programPid" ] && kill -9 "$programPid" 2> /dev/null || true
    [ -n "$jackdPid" ] && kill "$jackdPid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Room for the window at twice the design size. Key repeat far beyond a measurement, so that a
# held key stays one key press.
xvfb_screen=2200x1600x24
Xvfb -displayfd 3 -screen 0 "$xvfb_screen" -nolisten tcp -ardelay 3600000 -arinterval 3600000 \
    3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# A JACK server of our own, which ALSA's default device plays into.
export JACK_DEFAULT_SERVER="puffotron-measure-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 > "$work/jackd.log" 2>&1 &
jackdPid=$!
sleep 2

export HOME="$work/home"
mkdir -p "$HOME"
printf 'pcm.!default {\n    type plug\n    slave.pcm "jack"\n}\n' > "$HOME/.asoundrc"

keys=(a s d f g h j k) # C3 to C4 with the keyboard's base octave 4

# CPU ticks of the message thread and of the whole process.
ticks() {
    local thread process
    thread=$(awk '{ print $14 + $15 }' "/proc/$programPid/task/$programPid/stat")
    process=$(awk '{ print $14 + $15 }' "/proc/$programPid/stat")
    echo "$thread $process"
}

# Prints "<message thread %> <process %>" over the measuring time.
measure() {
    local before after hz
    hz=$(getconf CLK_TCK)
    read -r -a before <<< "$(ticks)"
    sleep "$seconds"
    read -r -a after <<< "$(ticks)"
    awk -v t="$(( after[0] - before[0] ))" -v p="$(( after[1] - before[1] ))" -v s="$seconds" -v hz="$hz" \
        'BEGIN { printf "%.2f %.2f", 100 * t / hz / s, 100 * p / hz / s }'
}

run() {
    local program=$1 name=$2 round=$3 window frameWidth frameHeight scale
    rm -rf "${HOME:?}/.config"
    "$program" > "$work/program.log" 2>&1 &
    programPid=$!
    window=$(wait_for_program_window "$programPid" 30 --all --pid "$programPid")
    sleep 2
    jack_lsp -c 2> /dev/null | grep -q "system:playback_1" || { echo "no audio reached JACK" >&2; exit 1; }

    eval "$(xdotool getwindowgeometry --shell "$window")"
    frameWidth=$((WIDTH - editor_width))
    frameHeight=$((HEIGHT - editor_height))
    xdotool windowmove "$window" 0 0

    for scale in 1 2; do
        xdotool windowsize "$window" $((editor_width * scale + frameWidth)) $((editor_height * scale + frameHeight))
        sleep 2

        # A click on the lowest key gives the keyboard the focus; then the mouse rests on the header.
        xdotool mousemove $((frameWidth / 2 + (keyboard_x + 4) * scale)) $((frameHeight - frameWidth / 2 + (keyboard_y + keyboard_height - 20) * scale)) click 1
        xdotool mousemove $((frameWidth / 2 + 200 * scale)) $((frameHeight + 40 * scale))
        sleep 2
        echo "$name round $round $((editor_width * scale)) rest $(measure)"

        xdotool keydown "${keys[@]}"
        sleep 2
        echo "$name round $round $((editor_width * scale)) keys $(measure)"
        [ "$scale" = 2 ] && echo "$name round $round $((editor_width * scale)) rss_kb $(awk '/VmRSS/ { print $2 }' "/proc/$programPid/status")"
        xdotool keyup "${keys[@]}"
        sleep 1
    done

    kill "$programPid"
    wait "$programPid" 2> /dev/null || true
    programPid=""
}

echo "program round width state message-thread% process% (or rss_kb)"
for round in $(seq 1 "$rounds"); do
    index=0
    for program in "$@"; do
        index=$((index + 1))
        run "$program" "program$index" "$round"
    done
done
