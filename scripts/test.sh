#!/usr/bin/env bash
# Installs what is missing, builds Vesper with its tests and runs them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVESPER_BUILD_TESTS=ON
# The Windows kit the Windows tests build with, made here the first time so
# that its progress shows (later runs find it in the cache at once).
"$root/scripts/windows-kit.sh" >/dev/null
build=${VESPER_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
