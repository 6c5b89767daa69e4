# shellcheck shell=bash disable=SC2034
# A virtual X display for the scripts that show the program's window or run the tests without a
# screen. Sourced, not run.
#
#   xvfb-run "${xvfb_run_args[@]}" <command>   <command> on a display of its own
#   start_xvfb                                 starts a private Xvfb and exports its DISPLAY; the
#                                              caller stops it (kill "$xvfb_pid")
#   wait_for_program_window <pid> <seconds> [more xdotool search options]
#                                              prints the first visible window titled "Puffotron";
#                                              fails when none appears in time or <pid> ends first

# shellcheck source=scripts/require-package.sh
. "$(dirname "${BASH_SOURCE[0]}")/require-package.sh"

# Room for the editor's window at its design size, and a depth for true-colour screenshots.
xvfb_screen=1280x800x24
xvfb_run_args=(-a -s "-screen 0 $xvfb_screen")
xvfb_pid=""

start_xvfb() {
    require_package xvfb Xvfb
    local display_file
    display_file=$(mktemp)
    # Xvfb writes the number of the display it chose once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "$xvfb_screen" -nolisten tcp 3> "$display_file" > "$display_file.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "FAIL: Xvfb did not start: $(cat "$display_file.log")" >&2
        kill "$xvfb_pid" 2> /dev/null || true
        rm -f "$display_file" "$display_file.log"
        return 1
    fi
    DISPLAY=":$(head -n 1 "$display_file")"
    export DISPLAY
    rm -f "$display_file" "$display_file.log"
}

wait_for_program_window() {
    require_package xdotool xdotool
    local pid=$1 seconds=$2 window=""
    shift 2
    for _ in $(seq 1 $((seconds * 5))); do
        window=$(xdotool search --onlyvisible "$@" --name '^Puffotron$' 2> /dev/null | head -n 1) || true
        [ -n "$window" ] && { echo "$window"; return 0; }
        kill -0 "$pid" 2> /dev/null || { echo "the program ended before showing its window" >&2; return 1; }
        sleep 0.2
    done
    echo "no visible window titled Puffotron within $seconds s" >&2
    return 1
}
