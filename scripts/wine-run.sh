#!/usr/bin/env bash
# Runs a Windows program of the Vesper build under Wine, in a prefix of the
# build's own: CMake starts the Windows test programs through it.
#
#   scripts/wine-run.sh [--prefix DIR] PROGRAM.exe [ARGUMENT...]
#   scripts/wine-run.sh [--prefix DIR] --init    make the prefix, start its server
#   scripts/wine-run.sh [--prefix DIR] --stop    stop the prefix's server
#
# DIR defaults to $WINEPREFIX, else ~/.cache/vesper/wineprefix. No display
# is needed: programs run with QT_QPA_PLATFORM=offscreen, which the tests
# set. The server is started on its own with --init and kept until --stop,
# so that no test's output pipe is held open by a server that outlives it.
#
# Exit status: the program's; 77 with one line when Wine is missing.
set -euo pipefail

prefix=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vesper/wineprefix}
if [ "${1:-}" = "--prefix" ]; then
  prefix=${2:?--prefix needs a folder}
  shift 2
fi

# shellcheck source=find-wine.sh
source "$(dirname "$0")/find-wine.sh"
if [ -z "$wine" ] || [ -z "$wineserver" ]; then
  echo "Skipped: wine64 is missing (package wine64; scripts/install-deps.sh installs it)."
  exit 77
fi

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer on the first start, and no menu builder writing
# launchers into this machine's own ~/.local/share.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
# Wine makes one zone for the whole system from TZ, as Windows has one.
export TZ=${TZ:-Europe/Berlin}

case "${1:-}" in
  --init)
    if [ ! -f "$prefix/system.reg" ]; then
      echo "Making the Wine prefix $prefix"
      DISPLAY= "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
      "$wineserver" -w || true
    fi
    [ -f "$prefix/system.reg" ] || { echo "Wine could not make the prefix $prefix" >&2; exit 1; }
    # A server of its own, and Wine's services started here with no pipe of
    # the caller's: a test's output would otherwise stay open in them, and
    # CTest wait for it. They stay until --stop.
    "$wineserver" -p </dev/null >/dev/null 2>&1 || true
    "$wine" wineboot </dev/null >/dev/null 2>&1 || true
    exit 0 ;;
  --stop)
    "$wineserver" -k 2>/dev/null || true
    exit 0 ;;
  "")
    echo "usage: wine-run.sh [--prefix DIR] (PROGRAM.exe [ARGUMENT...] | --init | --stop)" >&2
    exit 2 ;;
esac

# Without a display of its own, no test reaches the desktop's.
[ "${QT_QPA_PLATFORM:-}" = offscreen ] && unset DISPLAY WAYLAND_DISPLAY
exec "$wine" "$@" </dev/null
