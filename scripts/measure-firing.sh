#!/usr/bin/env bash
# Measures how far from its deadline a one-minute countdown powers off: once
# undisturbed, once with the program frozen (SIGSTOP) for 10 seconds in the
# middle, as a stalled desktop or a debugger would freeze it.
#
#   ./scripts/measure-firing.sh [path/to/vesper]
#
# The real program runs on a virtual X display from a temporary folder, with
# private message buses on which python-dbusmock plays logind, so the
# power-off request is only recorded. The deadline is one minute after the
# click on Start; the arrival is when the PowerOff call crosses the bus.
# Needs xvfb (xvfb-run), xdotool, dbus (dbus-daemon, dbus-monitor, dbus-send)
# and python3-dbusmock; ./scripts/install-deps.sh installs them all.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$(realpath "${1:-$root/build/bin/vesper}")"
countdown_s=60
freeze_s=10

if [ -z "${VESPER_MEASURE_ON_XVFB:-}" ]; then
  for tool in xvfb-run xdotool dbus-daemon dbus-monitor dbus-send; do
    command -v "$tool" >/dev/null || { echo "measure-firing.sh needs $tool; run ./scripts/install-deps.sh" >&2; exit 1; }
  done
  /usr/bin/python3 -c 'import dbusmock' 2>/dev/null || { echo "measure-firing.sh needs python3-dbusmock" >&2; exit 1; }
  [ -x "$exe" ] || { echo "no program at $exe; build it first (./scripts/build.sh)" >&2; exit 1; }
  export VESPER_MEASURE_ON_XVFB=1
  exec timeout --kill-after=10 600 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$exe"
fi

folder="$(mktemp -d "${TMPDIR:-/tmp}/vesper-firing-XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    kill -CONT "$p" 2>/dev/null || true
    kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

now_ns() { date +%s%N; }

# Two private buses: one stands in for the system bus, where the mocked
# logind lives; on the other no desktop answers, so Vesper goes to logind.
bus() {
  local name=$1
  dbus-daemon --session --nofork --address="unix:path=$folder/$name" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -S "$folder/$name" ] && return 0
    sleep 0.05
  done
  echo "the $name bus did not start" >&2
  return 1
}
bus system
bus session
system_bus="unix:path=$folder/system"
session_bus="unix:path=$folder/session"

DBUS_SYSTEM_BUS_ADDRESS="$system_bus" /usr/bin/python3 -m dbusmock --system --template logind \
  >"$folder/logind.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  if dbus-send --address="$system_bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null | grep -q "boolean true"; then
    break
  fi
  sleep 0.05
done

exedir="$(dirname "$exe")"
cp "$exe" "$folder/vesper"
cp "$exedir/d.db3" "$exedir/monthly.db3" "$folder/"

# One run: arms a one-minute power-off, clicks Start, optionally freezes
# the program, and prints the milliseconds between the deadline and the
# PowerOff call (negative when early).
run() {
  local freeze=$1 pid window start_ns deadline_ns arrival
  awk '{ print } /^\[Global\]/ && !done { print "isCountdown=1\nCountdownTimeH=0\nCountdownTimeM=1\nCountdownTimeS=0\nCurrentAction=0\nIsForceClose=0\nWarnSeconds=0"; done = 1 }' \
    "$root/resources/config.ini" >"$folder/config.ini"
  : >"$folder/monitor.log"
  dbus-monitor --address "$system_bus" \
    "type='method_call',interface='org.freedesktop.login1.Manager',member='PowerOff'" >"$folder/monitor.log" 2>&1 &
  local monitor=$!
  pids+=($monitor)
  sleep 0.5

  DBUS_SYSTEM_BUS_ADDRESS="$system_bus" DBUS_SESSION_BUS_ADDRESS="$session_bus" \
    "$folder/vesper" >/dev/null 2>"$folder/stderr" &
  pid=$!
  pids+=($pid)
  window=""
  for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --pid "$pid" --name '^Vesper$' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "no window; the program said:" >&2; cat "$folder/stderr" >&2; return 1; }
  sleep 1
  # Start sits at 9,182 (50 x 14) of the window's 297 x 203 dialog units.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  start_ns=$(now_ns)
  xdotool mousemove --window "$window" $((WIDTH * 34 / 297)) $((HEIGHT * 189 / 203)) click 1
  deadline_ns=$((start_ns + countdown_s * 1000000000))

  if [ "$freeze" -gt 0 ]; then
    sleep 20
    kill -STOP "$pid"
    sleep "$freeze"
    kill -CONT "$pid"
  fi

  arrival=""
  for _ in $(seq 1200); do
    arrival="$(grep -o 'method call time=[0-9.]*' "$folder/monitor.log" | head -n1 | sed 's/.*time=//' || true)"
    [ -n "$arrival" ] && break
    sleep 0.1
  done
  kill "$pid" "$monitor" 2>/dev/null || true
  wait "$pid" "$monitor" 2>/dev/null || true
  [ -n "$arrival" ] || { echo "no PowerOff within two minutes" >&2; return 1; }
  awk -v a="$arrival" -v d="$deadline_ns" 'BEGIN { printf "%+.0f", (a * 1e9 - d) / 1e6 }'
}

undisturbed=$(run 0)
frozen=$(run "$freeze_s")
echo "program:                        $exe"
echo "1-minute countdown, undisturbed: PowerOff ${undisturbed} ms from the deadline"
echo "1-minute countdown, frozen ${freeze_s} s: PowerOff ${frozen} ms from the deadline"
