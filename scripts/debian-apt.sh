# shellcheck shell=bash
# This machine's apt, for the set-up scripts. Sourced, not run.
#
#   install_missing_packages <package>...      installs those not installed yet (through sudo
#                                              when not root)
#   have_debian_sources                        whether apt knows Debian's source packages (deb-src)
#   debian_repository_stanzas <type>           the configured Debian repositories in deb822 form
#   debian_repository_lines <type>             and in one-line form, each with its type set to
#                                              <type> (deb or deb-src); disabled ones left out

apt_sudo=()
[ "$(id -u)" -eq 0 ] || apt_sudo=(sudo)

install_missing_packages() {
    local package missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing: ${missing[*]}"
    "${apt_sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${apt_sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# libjpeg-turbo stands for every source package: the Windows cross build fetches it first.
have_debian_sources() {
    apt-cache showsrc libjpeg-turbo 2> /dev/null | grep -q '^Package:'
}

debian_repository_stanzas() {
    awk -v type="$1" '
        BEGIN { RS = ""; ORS = "\n\n" }
        /(^|\n)Types:[^\n]*[ \t]deb([ \t\n]|$)/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
            sub(/(^|\n)Types:[^\n]*/, "\nTypes: " type); sub(/^\n/, ""); print
        }' /etc/apt/sources.list.d/*.sources 2> /dev/null || true
}

debian_repository_lines() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2> /dev/null \
        | grep -E '^deb[[:space:]].*debian' | sed -E "s/^deb([[:space:]])/$1\1/" || true
}
