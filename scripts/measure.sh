#!/usr/bin/env bash
# Measures the real program on a virtual X display, or with --wayland as a
# client of a private headless Wayland compositor (weston): how long it takes
# from exec until its window is on screen, and, while a 10-minute countdown
# runs, its CPU use and wake-ups with the window on screen and then out of
# sight (vesper --hide: in the notification area, or minimised where there
# is none), and its peak resident memory.
#
#   ./scripts/measure.sh [--wayland] [path/to/vesper] [seconds to sample, default 60]
#
# The program runs from a temporary folder with copies of the executable and
# its data files, so the installed settings are never touched; the folder
# and every process started here are gone when the script ends.
# Needs xvfb (xvfb-run) and xdotool to press Start under X11; weston and
# qt6-wayland under Wayland, where a program cannot be clicked by position:
# there Start is pressed through the program's command line (--start).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=x11
if [ "${1:-}" = "--wayland" ]; then
  display=wayland
  shift
fi
exe="$(realpath "${1:-$root/build/bin/vesper}")"
seconds="${2:-60}"
launches=5  # start-up is timed over several launches: one can be unlucky

if [ -z "${VESPER_MEASURE_INSIDE:-}" ]; then
  if [ "$display" = x11 ]; then
    tools=(xvfb-run xdotool)
  else
    tools=(weston)
  fi
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "measure.sh needs $tool (apt-get install ${tool/xvfb-run/xvfb})" >&2; exit 1; }
  done
  [ -x "$exe" ] || { echo "no program at $exe; build it first (./scripts/build.sh)" >&2; exit 1; }
  export VESPER_MEASURE_INSIDE=1
  # A desktop always has a session bus; without one, the first use of it
  # (Qt's tray icon asks it for a status notifier) would have libdbus
  # launch a bus daemon, a cost no user ever pays.
  session=()
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    session=(dbus-run-session --)
  fi
  if [ "$display" = x11 ]; then
    exec timeout --kill-after=10 $((seconds + 120)) \
      xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${session[@]}" "$0" "$exe" "$seconds"
  fi
  # The compositor logs every request of its clients (WAYLAND_DEBUG=server):
  # the window is on screen once its first picture is committed.
  VESPER_MEASURE_LOG="$(mktemp "${TMPDIR:-/tmp}/vesper-measure-weston-XXXXXX.log")"
  export VESPER_MEASURE_LOG
  WAYLAND_DEBUG=server exec timeout --kill-after=10 $((seconds + 120)) \
    "$root/scripts/with-weston.sh" --log "$VESPER_MEASURE_LOG" "${session[@]}" "$0" --wayland "$exe" "$seconds"
fi

# shellcheck source=scripts/wayland-window.sh
. "$root/scripts/wayland-window.sh"

folder="$(mktemp -d "${TMPDIR:-/tmp}/vesper-measure-XXXXXX")"
pid=""
tray_pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if [ -n "$tray_pid" ]; then
    kill "$tray_pid" 2>/dev/null || true
    wait "$tray_pid" 2>/dev/null || true
  fi
  rm -rf "$folder"
  [ -z "${VESPER_MEASURE_LOG:-}" ] || rm -f "$VESPER_MEASURE_LOG"
}
trap cleanup EXIT

# A notification area on the session bus (a StatusNotifierWatcher, as KDE's
# and GNOME's AppIndicator extension provide), so that --hide hides the
# window to the icon as on a desktop, under X11 and Wayland alike. It needs
# python3-dbusmock, which the tests install; without it the window is
# minimised instead.
tray="none: the window is minimised"
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && /usr/bin/python3 -c 'import dbusmock' 2>/dev/null; then
  /usr/bin/python3 -m dbusmock --session org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.kde.StatusNotifierWatcher >/dev/null 2>&1 &
  tray_pid=$!
  watcher=(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher)
  for _ in $(seq 50); do
    "${watcher[@]}" org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  if "${watcher[@]}" org.freedesktop.DBus.Mock.AddMethod string:org.kde.StatusNotifierWatcher \
       string:RegisterStatusNotifierItem string:s string: string: >/dev/null 2>&1 &&
     "${watcher[@]}" org.freedesktop.DBus.Mock.AddMethod string:org.kde.StatusNotifierWatcher \
       string:RegisterStatusNotifierHost string:s string: string: >/dev/null 2>&1 &&
     "${watcher[@]}" org.freedesktop.DBus.Mock.AddProperty string:org.kde.StatusNotifierWatcher \
       string:IsStatusNotifierHostRegistered variant:boolean:true >/dev/null 2>&1 &&
     "${watcher[@]}" org.freedesktop.DBus.Mock.AddProperty string:org.kde.StatusNotifierWatcher \
       string:ProtocolVersion variant:int32:0 >/dev/null 2>&1; then
    tray="StatusNotifierWatcher (python3-dbusmock): the window is hidden to its icon"
  fi
fi

exedir="$(dirname "$exe")"
cp "$exe" "$folder/vesper"
for data in d.db3 monthly.db3; do
  if [ -f "$exedir/$data" ]; then
    cp "$exedir/$data" "$folder/"
  else
    echo "no $data beside $exe" >&2
    exit 1
  fi
done
# Countdown mode, 10 minutes, and the action that does nothing, in case the
# countdown ever ran out.
awk '{ print } /^\[Global\]/ && !done { print "isCountdown=1\nCountdownTimeH=0\nCountdownTimeM=10\nCountdownTimeS=0\nCurrentAction=5"; done = 1 }' \
  "$root/resources/config.ini" >"$folder/config.ini"

now_ns() { date +%s%N; }

# Whether the window is on screen yet; leaves the moment in $shown_ns.
window_shown() {
  if [ "$display" = x11 ]; then
    window="$(xdotool search --onlyvisible --pid "$pid" --name '^Vesper$' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] || return 1
    shown_ns=$(now_ns)
  else
    local stamp
    stamp="$(wayland_window_shown "$VESPER_MEASURE_LOG" "$log_from")"
    [ -n "$stamp" ] || return 1
    shown_ns=$(wayland_stamp_to_ns "$stamp")
  fi
}

# Starts the program with the given arguments and prints the milliseconds
# until its window is on screen, or fails after 10 seconds. Leaves the
# process id in $pid and, under X11, the window in $window.
launch() {
  local start
  [ "$display" = x11 ] || log_from=$(wc -l <"$VESPER_MEASURE_LOG")
  start=$(now_ns)
  "$folder/vesper" "$@" >/dev/null 2>"$folder/stderr" &
  pid=$!
  window=""
  until window_shown; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended before showing its window:" >&2
      cat "$folder/stderr" >&2
      return 1
    fi
    if [ $(( ($(now_ns) - start) / 1000000 )) -gt 10000 ]; then
      echo "no window after 10 s" >&2
      return 1
    fi
  done
  shown_ms=$(( (shown_ns - start) / 1000000 ))
  shown_cpu_ms=$(awk -v clk="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / clk) }' "/proc/$pid/stat")
}

stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# Warm the file cache once, so every timed launch starts alike.
launch; stop
times=()
cpu_times=()
for _ in $(seq "$launches"); do
  launch
  times+=("$shown_ms")
  cpu_times+=("$shown_cpu_ms")
  stop
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$(( launches / 2 ))]}
sorted=($(printf '%s\n' "${cpu_times[@]}" | sort -n))
cpu_median=${sorted[$(( launches / 2 ))]}

clk=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches() { awk '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 } END { print v + n }' "/proc/$pid/status"; }

launch
# A short look at the idle window first: the wake-ups it adds once counting
# tell that Start was really pressed.
sleep 1
idle_sw0=$(switches); idle_t0=$(now_ns)
sleep 3
idle_sw1=$(switches); idle_t1=$(now_ns)

if [ "$display" = x11 ]; then
  # Press Start: the window has no window manager around it here, so its
  # geometry is its client area, laid out in the main window's dialog units
  # (297 x 203, Start at 9,182 size 50 x 14).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  start_x=$(( WIDTH * 34 / 297 ))
  start_y=$(( HEIGHT * 189 / 203 ))
  xdotool mousemove --window "$window" "$start_x" "$start_y" click 1
else
  # As a script would: a second start hands its command line to the running
  # window. A program without one would open a second window instead.
  if ! timeout 10 "$folder/vesper" --help 2>/dev/null | grep -q -- '--start'; then
    echo "this program has no --start option, which is how Start is pressed under Wayland" >&2
    exit 1
  fi
  if ! timeout 10 "$folder/vesper" --start >/dev/null 2>"$folder/stderr-start"; then
    echo "vesper --start failed:" >&2
    cat "$folder/stderr-start" >&2
    exit 1
  fi
fi
sleep 1

cpu0=$(cpu_ticks); sw0=$(switches); t0=$(now_ns)
sleep "$seconds"
cpu1=$(cpu_ticks); sw1=$(switches); t1=$(now_ns)

# Out of sight, as a Vesper waiting all day is. The second start hands
# --hide over to the running one under both displays.
if ! timeout 10 "$folder/vesper" --hide >/dev/null 2>"$folder/stderr-hide"; then
  echo "vesper --hide failed:" >&2
  cat "$folder/stderr-hide" >&2
  exit 1
fi
sleep 2
hidden_cpu0=$(cpu_ticks); hidden_sw0=$(switches); hidden_t0=$(now_ns)
sleep "$seconds"
hidden_cpu1=$(cpu_ticks); hidden_sw1=$(switches); hidden_t1=$(now_ns)
hidden_ms=$(( (hidden_t1 - hidden_t0) / 1000000 ))
if timeout 10 "$folder/vesper" --status 2>/dev/null | grep -q countdown; then
  still_counting=yes
else
  still_counting=no
fi

hwm_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")

elapsed_ms=$(( (t1 - t0) / 1000000 ))
awk -v c="$((cpu1 - cpu0))" -v clk="$clk" -v ms="$elapsed_ms" -v sw="$((sw1 - sw0))" \
    -v hc="$((hidden_cpu1 - hidden_cpu0))" -v hms="$hidden_ms" -v hsw="$((hidden_sw1 - hidden_sw0))" \
    -v counting="$still_counting" -v tray="$tray" \
    -v idle_sw="$((idle_sw1 - idle_sw0))" -v idle_ms="$(( (idle_t1 - idle_t0) / 1000000 ))" \
    -v hwm="$hwm_kb" -v rss="$rss_kb" -v med="$median" -v all="${times[*]}" -v cmed="$cpu_median" -v exe="$exe" \
    -v shown_on="$([ "$display" = x11 ] && echo "X11 (Xvfb)" || echo "Wayland (headless weston)")" '
BEGIN {
  secs = ms / 1000
  printf "program:                 %s\n", exe
  printf "display:                 %s\n", shown_on
  printf "window shown after exec: %d ms median (launches: %s ms)\n", med, all
  printf "CPU used until shown:    %d ms median (a busy machine stretches the wall time, not this)\n", cmed
  printf "CPU while counting:      %.3f%% of one core (%d ticks of 1/%d s in %.1f s)\n", 100 * c / clk / secs, c, clk, secs
  printf "wake-ups:                %.1f per second idle, %.1f per second counting (Start pressed if about 10 more)\n", idle_sw / (idle_ms / 1000), sw / secs
  hsecs = hms / 1000
  printf "notification area:       %s\n", tray
  printf "CPU while counting hidden: %.3f%% of one core (%d ticks in %.1f s)\n", 100 * hc / clk / hsecs, hc, hsecs
  printf "wake-ups hidden:         %.1f per second (still counting: %s)\n", hsw / hsecs, counting
  printf "peak resident memory:    %.1f MB (resident now %.1f MB)\n", hwm / 1024, rss / 1024
}'
