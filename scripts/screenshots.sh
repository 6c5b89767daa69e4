#!/usr/bin/env bash
# Screenshots of the standalone program under a virtual X display: the editor idle, and with notes
# held in three octaves (G6 by mouse on the on-screen keyboard, C3 and D4 by the computer keyboard).
#
#   scripts/screenshots.sh [build directory] [output directory]
#
# Needs xvfb, imagemagick and xdotool. Writes bench-idle.png and bench-playing.png.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
out=${2:-"$root/docs"}
program="$build/Puffotron_artefacts/Release/Standalone/Puffotron"

[ -x "$program" ] || { echo "no standalone program at $program" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# shellcheck source=scripts/editor-geometry.sh
. "$root/scripts/editor-geometry.sh"
# shellcheck source=scripts/virtual-display.sh
. "$root/scripts/virtual-display.sh"
require_package imagemagick import convert

# The standalone program writes its settings below HOME: keep the user's own out of it.
home=$(mktemp -d)
pid=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2> /dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

start_xvfb
HOME="$home" "$program" > /dev/null 2>&1 &
pid=$!

window=$(wait_for_program_window "$pid" 30)
sleep 4

eval "$(xdotool getwindowgeometry --shell "$window")"
crop="${WIDTH}x${HEIGHT}+${X}+${Y}"

# The editor's canvas sits at the bottom of the window, inside a 4-pixel border.
left=$((X + (WIDTH - editor_width) / 2))
top=$((Y + HEIGHT - 4 - editor_height))

shoot() {
    import -window root "$out/.shot.png"
    convert "$out/.shot.png" -crop "$crop" +repage "$out/$1"
    rm -f "$out/.shot.png"
}

shoot bench-idle.png

# The middle of white key k of the on-screen keyboard, low on the key.
key_x() { echo $((left + keyboard_x + (2 * $1 + 1) * keyboard_width / (2 * keyboard_white_keys))); }
key_y=$((top + keyboard_y + 160))

# G6 (white key 39) by mouse: the click also gives the keyboard the keyboard focus.
xdotool mousemove "$(key_x 39)" "$key_y" mousedown 1
sleep 0.3
# C3 and D4 from the computer keyboard (base octave 4 maps "a" to note 48 and "l" to 62).
xdotool keydown a keydown l
sleep 1.2
shoot bench-playing.png

xdotool keyup l keyup a mouseup 1

echo "wrote $out/bench-idle.png and $out/bench-playing.png"
