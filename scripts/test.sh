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
# The whole-program Windows build the Windows tests run and package, built
# here, since building is not testing: the tests find it up to date.
# Without the tools for it (77) those tests say so themselves.
status=0
"$root/scripts/windows-build.sh" --build-dir "$build/windows" || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
