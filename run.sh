#!/usr/bin/env bash
# Sets up, builds and starts Norvata from build/bin.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
norvata_install_packages "${NORVATA_BUILD_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target norvata norvata-cli program_dir

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Brak ekranu (DISPLAY) - nie mogę otworzyć okna. / No display: cannot open the window." >&2
    exit 1
fi
exec build/bin/norvata "$@"
