#!/usr/bin/env bash
# Starts the standalone program on a display of its own, checks that it shows its window titled
# "Puffotron" with the editor at its design size, optionally takes screenshots, then closes the
# window with its close button the way a user does and checks that the program exits cleanly.
#
#   scripts/check-standalone.sh <program> [screenshot.png [screenshot-with-a-note.png]]
set -euo pipefail

program=${1:?usage: check-standalone.sh <program> [screenshot.png [screenshot-with-a-note.png]]}
screenshot=${2:-}
noteScreenshot=${3:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=scripts/editor-geometry.sh
. "$(dirname "$0")/editor-geometry.sh"
# shellcheck source=scripts/virtual-display.sh
. "$(dirname "$0")/virtual-display.sh"

require_package imagemagick import
require_package x11-utils xprop
[ -x "$program" ] || fail "no program at $program"

work=$(mktemp -d)
programPid=""

cleanup() {
    [ -n "$programPid" ] && kill -9 "$programPid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: no other test's window can cover ours or take our clicks.
start_xvfb

# The program keeps its settings in ~/.config: give it an empty home.
export HOME="$work/home"
mkdir -p "$HOME"

"$program" > "$work/program.log" 2>&1 &
programPid=$!

window=$(wait_for_program_window "$programPid" 30 --all --pid "$programPid") \
    || fail "no window: $(cat "$work/program.log")"

title=$(xdotool getwindowname "$window")
[ "$title" = "Puffotron" ] || fail "window title is '$title'"

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window '$title' at $X,$Y, $WIDTH x $HEIGHT"

# The frame holds the editor at its design size plus its border (up to 10 pixels a side) and
# title bar (up to 60).
[ "$WIDTH" -ge "$editor_width" ] && [ "$WIDTH" -le $((editor_width + 20)) ] \
    || fail "window width $WIDTH does not fit an editor $editor_width wide"
[ "$HEIGHT" -ge "$editor_height" ] && [ "$HEIGHT" -le $((editor_height + 60)) ] \
    || fail "window height $HEIGHT does not fit an editor $editor_height high"

# The window carries the program's icon for task bars and window lists: _NET_WM_ICON holds width,
# height and then width x height pixels, for one image or more.
iconWords=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p' | tr -d ' ' | tr ',' '\n')
[ -n "$iconWords" ] || fail "the window has no icon (_NET_WM_ICON)"
iconWidth=$(echo "$iconWords" | sed -n 1p)
iconHeight=$(echo "$iconWords" | sed -n 2p)
iconCount=$(echo "$iconWords" | wc -l)
[ "$iconWidth" -ge 16 ] && [ "$iconHeight" -ge 16 ] || fail "the window icon is only $iconWidth x $iconHeight"
[ "$iconCount" -ge $((2 + iconWidth * iconHeight)) ] || fail "the window icon holds $iconCount words, too few for $iconWidth x $iconHeight"
# Not a blank image: the badge has opaque pixels of several colours.
iconColours=$(echo "$iconWords" | tail -n +3 | head -n $((iconWidth * iconHeight)) | sort -u | wc -l)
[ "$iconColours" -ge 16 ] || fail "the window icon shows only $iconColours colours"
echo "window icon: $iconWidth x $iconHeight, $iconColours colours"

# Let the first paints and the bench's animation settle.
sleep 2

if [ -n "$screenshot" ]; then
    import -window "$window" "$screenshot"
    echo "screenshot: $screenshot"
fi

if [ -n "$noteScreenshot" ]; then
    # Hold middle C on the on-screen keyboard: 21 white keys from C1, near the bottom of the key.
    border=$(((WIDTH - editor_width) / 2))
    titleBar=$((HEIGHT - editor_height - 2 * border))
    keyX=$((border + keyboard_x + 21 * keyboard_width / keyboard_white_keys + 11))
    keyY=$((border + titleBar + keyboard_y + 160))
    xdotool mousemove --window "$window" "$keyX" "$keyY" mousedown 1
    sleep 0.6
    import -window "$window" "$noteScreenshot"
    xdotool mouseup 1
    echo "screenshot with a note: $noteScreenshot"
fi

# The close button sits at the right end of the title bar.
xdotool mousemove --window "$window" $((WIDTH - 20)) 17 click 1

for _ in $(seq 1 150); do
    kill -0 "$programPid" 2> /dev/null || break
    sleep 0.1
done

if kill -0 "$programPid" 2> /dev/null; then
    fail "the program still runs 15 s after its window was closed"
fi

status=0
wait "$programPid" || status=$?
programPid=""
[ "$status" -eq 0 ] || fail "the program exited with status $status: $(cat "$work/program.log")"

# On closing the program saves its state into its settings file.
[ -s "$HOME/.config/Puffotron.settings" ] || fail "no settings file written on close"

echo "PASS: the standalone program showed its editor and closed cleanly"
