#!/usr/bin/env bash
# Runs a command as a client of a private, headless Wayland compositor
# (weston), the way a desktop in a Wayland session would run Vesper:
#
#   ./scripts/with-weston.sh [--log FILE] [--pictures] command [arguments...]
#
# The compositor draws in memory only (no screen, no GPU), gets a runtime
# folder and socket of its own, so it never meets a desktop the user has
# running, and is stopped when the command ends. The command sees
# WAYLAND_DISPLAY, XDG_RUNTIME_DIR and QT_QPA_PLATFORM=wayland.
#
# --log FILE keeps the compositor's output there (with WAYLAND_DEBUG=server
# in the environment it holds every request its clients send).
# --pictures lets clients take pictures of the screen (weston-screenshooter)
# and shows windows on plain black, with no panel, so that a window can be
# cut out of a picture by its colours alone.
#
# Exits with the command's status, or with 77 when the compositor cannot
# start here (not installed, or it fails): test drivers count that as
# skipped, and the reason is on standard error.
set -euo pipefail

log=""
pictures=""
while [ $# -gt 0 ]; do
  case "$1" in
    --log) log="$2"; shift 2 ;;
    --pictures) pictures=1; shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--log FILE] [--pictures] command [arguments...]" >&2; exit 2; }

cannot_start=77
if ! command -v weston >/dev/null; then
  echo "weston is not installed (apt-get install weston qt6-wayland); nothing run under Wayland" >&2
  exit "$cannot_start"
fi

# The runtime folder must belong to this user alone: libwayland refuses one
# that others can enter.
runtime="$(mktemp -d "${TMPDIR:-/tmp}/vesper-weston-XXXXXX")"
chmod 700 "$runtime"
[ -n "$log" ] || log="$runtime/weston.log"
socket="wayland-vesper"
weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ] && kill -0 "$weston_pid" 2>/dev/null; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Never the user's weston.ini: it must not change what is measured or
# tested. Never idle: a locked or blanked output would stop frame callbacks.
config=(--no-config)
if [ -n "$pictures" ]; then
  printf '[shell]\nbackground-color=0xff000000\npanel-position=none\n' >"$runtime/weston.ini"
  config=(--config="$runtime/weston.ini" --debug)
fi
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman "${config[@]}" \
  --idle-time=0 --socket="$socket" --width=1280 --height=1024 >"$log" 2>&1 </dev/null &
weston_pid=$!

for _ in $(seq 100); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if ! [ -S "$runtime/$socket" ] || ! kill -0 "$weston_pid" 2>/dev/null; then
  echo "weston could not start here; nothing run under Wayland. Its last words:" >&2
  tail -n 15 "$log" >&2 || true
  exit "$cannot_start"
fi

status=0
XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@" || status=$?
exit "$status"
