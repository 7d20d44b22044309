#!/usr/bin/env bash
# Builds the whole of Vesper for 64-bit Windows with the kit that
# scripts/windows-kit.sh builds (once; later runs find it), and with
# --tests runs the test suite's Windows programs under Wine through CTest.
#
#   scripts/windows-build.sh [--build-dir DIR] [--no-tests] [--tests [CTEST_OPTION...]]
#   scripts/windows-build.sh --can-test
#
# --can-test builds nothing and says only by its exit status whether
# --tests would build and run here: 0 when the kit is built and every tool
# is there. The tests that check parts of the Windows build on their own
# skip themselves then (the whole build covers them).
#
# DIR defaults to build/windows. The programs land in DIR/bin (vesper.exe,
# with its DLLs, plugins and data files beside it) and DIR/packaged (the
# build the installer ships, whose files live in %APPDATA%\Vesper).
# VESPER_WINDOWS_JOBS sets how many compilers run at once (default 6).
#
# Exit status: that of the build or of the tests; 77 with one line when
# Wine or the cross compiler is missing, which CTest counts as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=${VESPER_BUILD_DIR:-$root/build}/windows
with_tests=ON
run_tests=0
can_test=0
while [ $# -gt 0 ]; do
  case "$1" in
    --can-test) can_test=1; run_tests=1; shift ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    --no-tests) with_tests=OFF; shift ;;
    --tests) run_tests=1; shift; break ;;
    *) echo "windows-build.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=("x86_64-w64-mingw32-g++-posix (package g++-mingw-w64-x86-64-posix)")
command -v ninja >/dev/null 2>&1 || missing+=("ninja (package ninja-build)")
if [ "$run_tests" = 1 ]; then
  command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || missing+=("wine64 (package wine64)")
  [ -f /usr/src/googletest/googletest/src/gtest-all.cc ] || missing+=("GoogleTest's sources (package googletest)")
fi
if [ "$can_test" = 1 ]; then
  [ ${#missing[@]} -eq 0 ] || exit 1
  kit=$("$root/scripts/windows-kit.sh" --print-dir) || exit 1
  # The mark the kit's script writes last, once the kit is whole.
  [ -f "$kit/.finished" ] || exit 1
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  list=$(printf '%s, ' "${missing[@]}")
  echo "Windows build skipped, missing: ${list%, }. scripts/install-deps.sh installs them."
  exit 77
fi

kit=$("$root/scripts/windows-kit.sh")
mkdir -p "$build"
build=$(cd "$build" && pwd)

# A kit of other versions or another script leaves the build's cache
# pointing at the old one: the folder is then configured afresh.
mkdir -p "$build"
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^Qt6_DIR:.*=$kit/lib/cmake/Qt6\$" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
log="$build/build.log"
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "Configuring the Windows build in $build"
  if ! "$kit/bin/qt-cmake" -S "$root" -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release \
      -DVESPER_BUILD_TESTS="$with_tests" \
      "-DCMAKE_CROSSCOMPILING_EMULATOR=$root/scripts/wine-run.sh;--prefix;$build/wineprefix" >"$log" 2>&1; then
    cat "$log"
    echo "Configuring the Windows build failed." >&2
    exit 1
  fi
else
  cmake "$build" -DVESPER_BUILD_TESTS="$with_tests" >"$log" 2>&1 || { cat "$log"; exit 1; }
fi
echo "Building Vesper for Windows in $build"
if ! cmake --build "$build" --parallel "${VESPER_WINDOWS_JOBS:-6}" >"$log" 2>&1; then
  grep -E "error|Error|FAILED" "$log" | head -n 60
  tail -n 30 "$log"
  echo "Building Vesper for Windows failed; the whole log is $log" >&2
  exit 1
fi
echo "Built $build/bin/vesper.exe"

if [ "$run_tests" = 1 ]; then
  cd "$build"
  ctest --output-on-failure -j "${VESPER_WINDOWS_TEST_JOBS:-6}" "$@"
fi
