#!/usr/bin/env bash
# Installs what the program needs, builds the program alone (no tests) and
# starts it. scripts/test.sh installs and builds everything else.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --program
"$root/scripts/build.sh" -DVESPER_BUILD_TESTS=OFF
build=${VESPER_BUILD_DIR:-$root/build}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
Vesper is a desktop program and needs a graphical session, but none was found
(neither DISPLAY nor WAYLAND_DISPLAY is set). Built: $build/bin/vesper

To try it without a desktop, run it on a virtual X display:
  xvfb-run -a -s '-screen 0 1024x768x24' $build/bin/vesper
MSG
  exit 1
fi
exec "$build/bin/vesper"
