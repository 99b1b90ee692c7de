#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; sourced by run.sh and test.sh.
# As root it runs apt-get; otherwise it prints the exact command and stops.

norvata_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Brakuje pakietów / missing packages. Run as root:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
        { apt-get update >/dev/null && apt-get install -y --no-install-recommends "${missing[@]}"; } || exit 1
}

NORVATA_BUILD_PACKAGES=(build-essential cmake pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
                        libbenchmark-dev fonts-dejavu-core fonts-liberation2 libqrencode-dev)
NORVATA_TEST_PACKAGES=(python3 python3-dbf python3-dbfread libdbd-xbase-perl libtime-parsedate-perl libxml2-utils
                       poppler-utils)
