#!/usr/bin/env bash
# Proves the README's two set-up commands on a fresh Debian 12 system, where nothing was installed
# by hand: builds a minimal bookworm system (debootstrap --variant=minbase) from this machine's apt
# sources, clones a committed version of the project into it and runs there, as root,
#
#   1. bash scripts/run.sh    it has no display there, so it must install, build, copy the VST3 to
#                             ~/.vst3 and then end with the program's "needs a graphical display"
#                             message and status 1;
#   2. bash scripts/test.sh   every test must pass.
#
# For each step it prints the wall time (and how much of it the package set-up took), the packages
# installed, their download and installed sizes, and the result.
#
# It runs in a private mount namespace of its own: what it mounts inside the system (/proc, /sys,
# /dev, /dev/pts, /dev/shm) never reaches this machine's mounts and goes when it ends. On this
# machine it installs debootstrap alone.
#
#   sudo bash scripts/prove-fresh-debian.sh [--test-only] [ref]
#
# ref: the branch, tag or commit to prove (default main). --test-only runs only the test command,
# to measure its set-up on a fresh system. PUFFOTRON_FRESH_DIR sets the work folder (default
# /var/tmp/puffotron-fresh-debian; a relative one is taken from the current folder, and it must not
# hold white space): the system goes to <folder>/system and is removed after a successful run, the
# logs stay in <folder>/logs.

# Bash reads a script while it runs it: the braces make it read all of it first, so that editing or
# checking out the project while this runs cannot change the run.
{
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arguments=("$@")

run_command=yes
if [ "${1:-}" = --test-only ]; then
    run_command=no
    shift
fi
ref=${1:-main}
suite=bookworm

[ "$(id -u)" -eq 0 ] || { echo "debootstrap, chroot and mount need root: sudo bash $0 $*" >&2; exit 1; }
commit=$(git -C "$root" rev-parse --verify --quiet "$ref^{commit}") \
    || { echo "no commit named '$ref' in $root" >&2; exit 1; }

# The folder as the kernel names its mounts: absolute, without links. The kernel writes white space
# in mount points as escapes, so a folder with any would never match its own mounts.
work=$(realpath --canonicalize-missing -- "${PUFFOTRON_FRESH_DIR:-/var/tmp/puffotron-fresh-debian}")
case "$work" in
    /) echo "PUFFOTRON_FRESH_DIR must not be /" >&2; exit 1 ;;
    *[[:space:]\\]*) echo "PUFFOTRON_FRESH_DIR must not hold white space or backslashes: '$work'" >&2; exit 1 ;;
esac
system=$work/system
logs=$work/logs

# Everything below runs in a mount namespace of its own whose mounts propagate nowhere: the system's
# /dev, /proc and the rest can never reach this machine's mounts, and they go with the namespace.
if [ "${PUFFOTRON_FRESH_NAMESPACE:-}" != "$$" ]; then
    # shellcheck source=scripts/debian-apt.sh
    . "$root/scripts/debian-apt.sh"
    install_missing_packages debootstrap
    exec env PUFFOTRON_FRESH_NAMESPACE=$$ PUFFOTRON_FRESH_DIR="$work" \
        unshare --mount --propagation private bash "$0" "${arguments[@]}"
fi

# Everything mounted below the system, deepest first.
mounts_below() {
    awk -v top="$system" '$5 == top || index($5, top "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Processes left running inside the system (an X server, a Wine server) hold its mounts.
stop_processes_inside() {
    local proc pids=()
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$system" ] && pids+=("${proc#/proc/}")
    done
    [ ${#pids[@]} -eq 0 ] && return 0
    kill -TERM "${pids[@]}" 2>/dev/null || true
    sleep 2
    kill -KILL "${pids[@]}" 2>/dev/null || true
}

unmount_all() {
    stop_processes_inside
    local mount
    for mount in $(mounts_below); do
        umount "$mount" 2>/dev/null || umount --lazy "$mount"
    done
    [ -z "$(mounts_below)" ] || { echo "still mounted below $system: $(mounts_below | tr '\n' ' ')" >&2; return 1; }
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

# A system left from an earlier run goes first (without crossing into anything still mounted).
unmount_all
rm -rf --one-file-system "$system" "$logs"
mkdir -p "$system" "$logs"

# This machine's Debian repositories for binary packages, in deb822 and one-line form. Source
# entries are left out: the test command adds them itself, as it must on any fresh machine.
sources=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
    /(^|\n)Types:[^\n]*[ \t]deb([ \t\n]|$)/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
        sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb"); sub(/^\n/, ""); print
    }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
lines=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | grep -E '^deb[[:space:]].*debian' || true)
mirror=$( { awk 'BEGIN { RS = "" } /(^|\n)Suites:[^\n]*[ \t]'"$suite"'([ \t\n]|$)/ {
                match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/); uri = substr($0, RSTART, RLENGTH)
                sub(/^\n?URIs:[ \t]*/, "", uri); print uri }' <<< "${sources#$'\n'}"
            sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//' <<< "$lines" | awk -v s="$suite" '$2 == s { print $1 }'
        } | head -n 1)
[ -n "$mirror" ] || { echo "this machine's apt sources name no Debian $suite repository" >&2; exit 1; }

step_time() { printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); }

echo "== debootstrap --variant=minbase $suite from $mirror"
begun=$(date +%s)
started=$begun
debootstrap --variant=minbase "$suite" "$system" "$mirror" > "$logs/debootstrap.log" 2>&1 \
    || { tail -n 20 "$logs/debootstrap.log" >&2; exit 1; }
rm -f "$system/etc/apt/sources.list"
[ -z "${sources//[[:space:]]/}" ] || printf '%s\n' "${sources#$'\n'}" > "$system/etc/apt/sources.list.d/debian.sources"
[ -z "$lines" ] || printf '%s\n' "$lines" > "$system/etc/apt/sources.list.d/debian.list"
echo "   $(step_time $(($(date +%s) - started))), $(chroot "$system" dpkg-query -W | wc -l) packages, $(du -sh --one-file-system "$system" | cut -f1)"
echo "   apt sources:"
cat "$system"/etc/apt/sources.list.d/* | grep -E '^(Types|URIs|Suites|deb)' | sed 's/^/     /'

mount -t proc proc "$system/proc"
mount -t sysfs sysfs "$system/sys"
mount --bind /dev "$system/dev"
mount --bind /dev/pts "$system/dev/pts"
mount -t tmpfs -o mode=1777 shm "$system/dev/shm"

echo "== the project at $ref ($commit) cloned into /root/puffotron"
git clone --quiet --no-hardlinks --no-checkout "$(git -C "$root" rev-parse --path-format=absolute --git-common-dir)" \
    "$system/root/puffotron"
git -C "$system/root/puffotron" -c advice.detachedHead=false checkout --quiet "$commit"

# Installed packages with their versions and sizes, and the downloaded package files.
# shellcheck disable=SC2016 # the fields are dpkg-query's, not the shell's
package_list() { chroot "$system" dpkg-query -W -f '${Package} ${Version} ${Installed-Size}\n' | sort; }
archive_list() { find "$system/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -printf '%f %s\n' | sort; }
megabytes() { awk -v b="$1" 'BEGIN { if (b >= 1e9) printf "%.2f GB", b / 1e9; else printf "%.0f MB", b / 1e6 }'; }

# The end of the last package installation recorded since <seconds>, in seconds since the epoch.
last_install_end() {
    local since=$1 end latest=0
    while read -r end; do
        end=$(TZ=UTC date -d "$end" +%s)
        [ "$end" -ge "$since" ] && latest=$end
    done < <(sed -n 's/^End-Date: //p' "$system/var/log/apt/history.log" 2>/dev/null)
    echo "$latest"
}

# Runs <command> in the system's copy of the project with a login's bare environment (no DISPLAY).
run_step() {
    local name=$1 command=$2 log=$logs/$1.log status=0
    package_list > "$logs/$name.packages-before"
    archive_list > "$logs/$name.archives-before"
    echo "== $command"
    started=$(date +%s)
    chroot "$system" /usr/bin/env -i HOME=/root TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/puffotron && $command" > "$log" 2>&1 || status=$?
    local ended setup_end
    ended=$(date +%s)
    stop_processes_inside
    package_list > "$logs/$name.packages-after"
    archive_list > "$logs/$name.archives-after"

    local new updated download installed
    new=$(join -v 1 <(cut -d' ' -f1 "$logs/$name.packages-after") <(cut -d' ' -f1 "$logs/$name.packages-before") | wc -l)
    updated=$(join <(cut -d' ' -f1,2 "$logs/$name.packages-after") <(cut -d' ' -f1,2 "$logs/$name.packages-before") \
        | awk '$2 != $3' | wc -l)
    download=$(comm -13 "$logs/$name.archives-before" "$logs/$name.archives-after" | awk '{ s += $2 } END { print s + 0 }')
    installed=$(awk 'NR == FNR { before += $3; next } { after += $3 } END { print (after - before) * 1024 }' \
        "$logs/$name.packages-before" "$logs/$name.packages-after")
    setup_end=$(last_install_end "$started")
    [ "$setup_end" -gt 0 ] || setup_end=$started

    echo "   time $(step_time $((ended - started))) (package set-up $(step_time $((setup_end - started))))"
    echo "   packages $((new + updated)) ($new new, $updated updated), download $(megabytes "$download"), installed $(megabytes "$installed")"
    echo "   exit status $status; log $log"
    return "$status"
}

failures=()

if [ "$run_command" = yes ]; then
    # No display there: the program must say so and exit with status 1 after the install, the build
    # and the copy of the VST3.
    status=0
    run_step run "bash scripts/run.sh" || status=$?
    message=$(tail -n 1 "$logs/run.log")
    echo "   last line: $message"
    [ "$status" -eq 1 ] || failures+=("the run command ended with status $status, not 1")
    grep -q 'needs a graphical display' <<< "$message" \
        || failures+=("the run command did not end with the program's message about the display")
    [ -f "$system/root/.vst3/Puffotron.vst3/Contents/x86_64-linux/Puffotron.so" ] \
        || failures+=("the run command did not copy the VST3 to ~/.vst3")
    [ -x "$system/root/puffotron/build/Puffotron_artefacts/Release/Standalone/Puffotron" ] \
        || failures+=("the run command did not build the standalone program")
fi

status=0
run_step test "bash scripts/test.sh" || status=$?
summary=$(grep -E '^[0-9]+% tests passed' "$logs/test.log" || true)
echo "   ctest: ${summary:-no summary}"
[ "$status" -eq 0 ] || failures+=("the test command ended with status $status")
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' <<< "$summary" || failures+=("not every test passed")
grep -qE '^[[:space:]]*[0-9]+/[0-9]+ Test +#[0-9]+: Engine\.CompilesForAarch64 .*Passed' "$logs/test.log" \
    || failures+=("Engine.CompilesForAarch64 did not pass")

if [ ${#failures[@]} -gt 0 ]; then
    printf 'FAILED: %s\n' "${failures[@]}" >&2
    echo "The system stays in $system for a look (unmounted)." >&2
    exit 1
fi

unmount_all
echo "   the system took $(du -sh --one-file-system "$system" | cut -f1) in $work"
rm -rf --one-file-system "$system"
echo "PASS: the README's commands work on a fresh Debian 12 system ($ref, $commit)"
echo "   $(step_time $(($(date +%s) - begun))) in all; logs in $logs"
exit
}
