#!/usr/bin/env bash
# Checks the cross-built Windows deliverables (scripts/build-windows.sh) under Wine:
#   host          the host test (tests/host), built for Windows, loads the Windows VST3
#   standalone    Puffotron.exe opens its "Puffotron" window with the editor and quits when closed
#   dependencies  both deliverables import only Windows system DLLs; the VST3 exports its entry points
#   icon          Puffotron.exe carries the program's icon group, 16 to 256 pixels; the VST3 bundle
#                 has the same icon for Explorer (Plugin.ico, desktop.ini)
#   all           every check above (the default)
#
# Environment: PUFFOTRON_WINDOWS_BUILD_DIR (default build-win); PUFFOTRON_SCREENSHOT, where the
# standalone check saves its screenshot (default <build>/windows-standalone.png).
# Each Wine run gets a temporary WINEPREFIX and, for windows, a private Xvfb display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build_dir=${PUFFOTRON_WINDOWS_BUILD_DIR:-$root/build-win}
artefacts=$build_dir/Puffotron_artefacts/Release
standalone=$artefacts/Standalone/Puffotron.exe
vst3_bundle=$artefacts/VST3/Puffotron.vst3
vst3_binary=$vst3_bundle/Contents/x86_64-win/Puffotron.vst3
host_test=$build_dir/tests/PuffotronHostTest_artefacts/Release/PuffotronHostTest.exe
screenshot=${PUFFOTRON_SCREENSHOT:-$build_dir/windows-standalone.png}

# The editor's design size (editor_width, editor_height): the window around it is at least that big.
# shellcheck source=scripts/editor-geometry.sh
. "$root/scripts/editor-geometry.sh"
# shellcheck source=scripts/virtual-display.sh
. "$root/scripts/virtual-display.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

require_file() {
    [ -f "$1" ] || fail "$1 is missing: run scripts/build-windows.sh first"
}

cleanup_actions=()
cleanup() {
    local action
    for action in "${cleanup_actions[@]}"; do eval "$action" || true; done
}
trap cleanup EXIT

# A throw-away Wine prefix; Mono and Gecko installers are switched off.
start_wine() {
    require_package wine wine wineboot wineserver winepath
    require_package wine64 /usr/lib/wine/wine64
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/puffotron-wine.XXXXXX")
    export WINEPREFIX WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml="
    cleanup_actions+=("wineserver -k; rm -rf '$WINEPREFIX'")
    timeout 300 wineboot --init >/dev/null 2>&1 || fail "wineboot could not set up $WINEPREFIX"
    wineserver -w
}

# A private X display, so no other window (or test) shares the screen we photograph.
start_private_display() {
    start_xvfb
    cleanup_actions+=("kill $xvfb_pid")
}

check_host() {
    require_file "$host_test"
    require_file "$vst3_binary"
    start_wine
    # The editor tests open the plug-in's view in a window.
    start_private_display

    # The bundle, as a DAW finds it in the VST3 folder.
    local plugin log
    plugin=$(winepath -w "$vst3_bundle" 2>/dev/null)
    log=$(mktemp)
    cleanup_actions+=("rm -f '$log'")
    echo "Host test under Wine, plug-in $plugin"
    local status=0
    timeout 900 wine "$host_test" "--plugin=$plugin" 2>&1 | tee "$log" || status=$?
    [ "$status" -eq 0 ] || fail "the host test failed under Wine (exit $status)"
    grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$log" || fail "the host test ran no test"
    echo "PASS: host test under Wine"
}

check_standalone() {
    require_file "$standalone"
    require_package imagemagick import identify
    start_wine
    start_private_display

    wine "$standalone" >/dev/null 2>&1 &
    local pid=$! window
    cleanup_actions+=("kill $pid 2>/dev/null")

    window=$(wait_for_program_window "$pid" 90) || fail "Puffotron.exe showed no window"

    # Let the editor paint, then photograph the window from the screen.
    sleep 3
    local x y width height geometry
    geometry=$(xdotool getwindowgeometry --shell "$window")
    x=$(sed -n 's/^X=//p' <<<"$geometry")
    y=$(sed -n 's/^Y=//p' <<<"$geometry")
    width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    echo "Window \"Puffotron\": ${width}x${height} at $x,$y"
    [ "$width" -ge "$editor_width" ] && [ "$height" -ge "$editor_height" ] \
        || fail "the window (${width}x${height}) is smaller than the editor (${editor_width}x${editor_height})"

    mkdir -p "$(dirname "$screenshot")"
    timeout 30 import -window root -crop "${width}x${height}+${x}+${y}" +repage "$screenshot" \
        || fail "could not take a screenshot"
    local colours
    colours=$(identify -format '%k' "$screenshot")
    echo "Screenshot $screenshot: $colours colours"
    [ "$colours" -ge 64 ] || fail "the window looks empty ($colours colours)"

    # Close it as a user would; the program saves its state and ends.
    xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
    xdotool key --window "$window" alt+F4
    for _ in $(seq 1 60); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -0 "$pid" 2>/dev/null && fail "Puffotron.exe is still running 30 s after its window was closed"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "Puffotron.exe ended with exit code $status"

    local settings
    settings=$(find "$WINEPREFIX/drive_c/users" -name 'Puffotron.settings' | head -n 1)
    [ -n "$settings" ] && grep -q 'filterState' "$settings" \
        || fail "Puffotron.exe did not save its state on closing"
    echo "PASS: standalone program under Wine"
}

allowed_dlls=(
    kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 comctl32 winmm ws2_32 wsock32
    version imm32 shlwapi wininet dwmapi dxgi d2d1 dwrite msvcrt rpcrt4 uuid setupapi winspool.drv
    uxtheme crypt32 secur32 bcrypt userenv opengl32 hid
)

is_allowed_dll() {
    local name=${1,,}
    name=${name%.dll}
    [[ $name == api-ms-win-* ]] && return 0
    local allowed
    for allowed in "${allowed_dlls[@]}"; do
        [ "$name" = "$allowed" ] && return 0
    done
    return 1
}

check_dependencies() {
    require_package binutils-mingw-w64-x86-64 x86_64-w64-mingw32-objdump
    require_file "$standalone"
    require_file "$vst3_binary"
    local binary dll bad=0

    for binary in "$standalone" "$vst3_binary"; do
        local dlls
        dlls=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
        [ -n "$dlls" ] || fail "no imports found in $binary"
        echo "$(basename "$binary") imports: ${dlls//$'\n'/ }"
        for dll in $dlls; do
            is_allowed_dll "$dll" || { echo "  not a Windows system DLL: $dll" >&2; bad=1; }
        done
    done
    [ "$bad" -eq 0 ] || fail "a deliverable needs DLLs that Windows doesn't have"

    x86_64-w64-mingw32-objdump -f "$vst3_binary" | grep -q 'file format pei-x86-64' \
        || fail "$vst3_binary is not a 64-bit Windows binary"
    local exports entry
    exports=$(x86_64-w64-mingw32-objdump -p "$vst3_binary" \
        | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^[[:space:]]+\[/ { print $NF }')
    for entry in GetPluginFactory InitDll ExitDll; do
        grep -qx "$entry" <<<"$exports" || fail "the VST3 does not export $entry"
    done
    echo "Puffotron.vst3 exports: ${exports//$'\n'/ }"
    echo "PASS: dependencies and exports"
}

check_icon() {
    require_package icoutils wrestool icotool
    require_package imagemagick identify
    require_file "$standalone"

    # Resource type 14 is an icon group: what Explorer, the task bar and the window show.
    local groups
    groups=$(wrestool --list --type=14 "$standalone")
    [ -n "$groups" ] || fail "Puffotron.exe has no icon group resource"
    echo "icon groups: $groups"

    local ico sizes
    ico=$(mktemp --suffix=.ico)
    cleanup_actions+=("rm -f '$ico'")
    wrestool --extract --type=14 "$standalone" > "$ico"
    sizes=$(icotool --list "$ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -un | tr '\n' ' ')
    echo "icon images: $sizes"
    local size
    for size in 16x16 32x32 48x48 256x256; do
        grep -qw "$size" <<<"$sizes" || fail "the icon group has no $size image"
    done

    # Our badge, not a framework default: its 32-pixel image shows many colours.
    local png colours
    png=$(mktemp --suffix=.png)
    cleanup_actions+=("rm -f '$png'")
    icotool --extract --width=32 --height=32 --output="$png" "$ico" 2>/dev/null \
        || icotool --extract --index=1 --output="$png" "$ico"
    colours=$(identify -format '%k' "$png")
    [ "$colours" -ge 32 ] || fail "the 32-pixel icon shows only $colours colours"

    local bundle_ico=$vst3_bundle/Plugin.ico
    require_file "$bundle_ico"
    [ "$(icotool --list "$bundle_ico")" = "$(icotool --list "$ico")" ] \
        || fail "the VST3 bundle's Plugin.ico holds other images than the program's icon"
    grep -q 'IconResource=Plugin.ico' "$vst3_bundle/desktop.ini" 2>/dev/null \
        || fail "the VST3 bundle has no desktop.ini naming Plugin.ico"
    echo "PASS: program and bundle icon ($colours colours at 32 pixels)"
}

check=${1:-all}
case "$check" in
    host) check_host ;;
    standalone) check_standalone ;;
    dependencies) check_dependencies ;;
    icon) check_icon ;;
    all)
        failed=0
        for check in dependencies icon host standalone; do
            bash "$0" "$check" || failed=1
        done
        exit "$failed"
        ;;
    *) fail "unknown check '$check' (host, standalone, dependencies, icon or all)" ;;
esac
