#!/usr/bin/env bash
# Sets up, builds everything with the tests and runs every test; the exit code is the result.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
norvata_install_packages "${NORVATA_BUILD_PACKAGES[@]}" "${NORVATA_TEST_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNORVATA_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
