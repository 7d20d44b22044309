#!/usr/bin/env bash
# Builds the parts of Vesper that need neither Qt nor SQLite for Windows,
# with their tests, using the MinGW-w64 cross compiler and GoogleTest's
# sources, and runs the tests under Wine: the settings file with its Windows
# file access, the clock, the instance lock, time values, the firing plan and
# the warning schedule.
#
#   scripts/windows-tests.sh [--skip-when-covered] [--build-dir DIR] [GTEST_OPTION...]
#
# DIR defaults to build/windows-core. Wine gets a prefix of its own in
# DIR/wineprefix, made on the first run. No display, no terminal and no
# input are needed. Options such as --gtest_filter=InstanceLocks.* go to the
# test program.
#
# With --skip-when-covered (the test suite's way) nothing is built or run
# where the whole Windows build runs with its tests (scripts/windows-build.sh
# --can-test): those tests include every one of these, built the same way.
#
# Exit status: that of the tests; 77 (one line on standard output) when the
# cross compiler, GoogleTest's sources or Wine are missing, or the tests are
# covered as above, which CTest counts as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--skip-when-covered" ]; then
  shift
  if "$root/scripts/windows-build.sh" --can-test; then
    echo "Skipped: windows.WholeProgramUnderWine runs every one of these tests in the whole Windows build."
    exit 77
  fi
fi
build=""
if [ "${1:-}" = "--build-dir" ]; then
  build=${2:?--build-dir needs a folder}
  shift 2
fi
build=${build:-${VESPER_BUILD_DIR:-$root/build}/windows-core}

cxx=${VESPER_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
gtest_dir=${VESPER_GTEST_SOURCE_DIR:-/usr/src/googletest/googletest}

# shellcheck source=find-wine.sh
source "$root/scripts/find-wine.sh"

missing=()
command -v "$cxx" >/dev/null 2>&1 || missing+=("$cxx (package g++-mingw-w64-x86-64-posix)")
[ -f "$gtest_dir/src/gtest-all.cc" ] || missing+=("GoogleTest's sources in $gtest_dir (package googletest)")
[ -n "$wine" ] || missing+=("wine64 (package wine64)")
if [ ${#missing[@]} -gt 0 ]; then
  list=$(printf '%s, ' "${missing[@]}")
  echo "Windows tests skipped, missing: ${list%, }. scripts/install-deps.sh installs them."
  exit 77
fi

# Configured once and then only built, so that a second run compiles only
# what changed. The build log is shown only when the build fails.
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
mkdir -p "$build"
log="$build/build.log"
if [ ! -f "$build/CMakeCache.txt" ]; then
  if ! cmake -S "$root/tests/windows/cross" -B "$build" "${generator[@]}" \
      -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
      -DVESPER_SOURCE_DIR="$root" -DGTEST_SOURCE_DIR="$gtest_dir" >"$log" 2>&1; then
    cat "$log"
    echo "Configuring the Windows build in $build failed." >&2
    exit 1
  fi
fi
if ! cmake --build "$build" --parallel "${VESPER_WINDOWS_JOBS:-2}" >"$log" 2>&1; then
  cat "$log"
  echo "Building the Windows tests failed." >&2
  exit 1
fi

# A private Wine: its own prefix, no display to connect to (the tests open
# no window), no Mono or Gecko installer on the first start, no debug noise.
# Central European time, so that the summer-time cases run: Windows has one
# zone for the whole system, and Wine takes it from TZ.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export TZ=Europe/Berlin
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
fi

# The server of this prefix lingers a few seconds after its last program;
# waiting for it keeps it from outliving the run (and the pipes of CTest).
stop_wine() {
  if [ -n "$wineserver" ]; then
    timeout 60 "$wineserver" -w 2>/dev/null || "$wineserver" -k 2>/dev/null || true
  fi
}
trap stop_wine EXIT

cd "$build"
status=0
timeout --kill-after=10 "${VESPER_WINDOWS_TIMEOUT:-900}" \
  "$wine" ./vesper_core_tests.exe --gtest_color=no "$@" </dev/null || status=$?
exit "$status"
