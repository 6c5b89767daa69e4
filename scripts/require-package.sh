# shellcheck shell=bash
# For the scripts that the tests run: a missing tool fails the script with one line that names its
# Debian package and the command that installs every package the tests need. Sourced, not run.
#
#   require_package <package> <command or absolute path>...

require_package() {
    local package=$1 tool
    shift
    for tool in "$@"; do
        if [[ $tool == /* ]]; then [ -e "$tool" ]; else command -v "$tool" > /dev/null; fi || {
            echo "FAIL: $tool is missing (Debian package $package); install the test packages with: bash scripts/setup-debian.sh test" >&2
            exit 1
        }
    done
}
